// The /auth routes: local profiles, sessions and passwords, served from an
// AuthDouble kept per double (EngineDouble::data<AuthDouble>()).
#include "auth_store.h"
#include "engine_double.h"
#include "event_store.h"

#include <QTimer>

namespace tsy::enginedouble {

namespace {

void answer(const Responder &responder, const AuthAnswer &a)
{
    Response response;
    if (a.bytes) {
        response = Response{a.status, *a.bytes, "application/octet-stream", {}};
    } else {
        response = Response::json(a.json, a.status);
    }
    if (a.delayMs < 0)
        return; // never answered: the request stays open until the client gives up
    if (a.delayMs > 0)
        QTimer::singleShot(a.delayMs, [responder, response] { responder.send(response); });
    else
        responder.send(response);
}

AuthRequest toAuthRequest(const Request &r)
{
    AuthRequest a;
    a.method = r.method;
    a.path = r.path.mid(int(qstrlen(kApiPrefix)));
    a.query = r.query;
    a.authorization = r.header("authorization");
    a.contentType = r.header("content-type");
    a.body = r.body;
    return a;
}

const RouteSet auth{"auth", [](EngineDouble &d) {
    AuthDouble &state = d.data<AuthDouble>();
    state.setEventSink([&d](const QString &type, const boost::json::object &data) { eventHub(d).push(type, data); });
    static const std::pair<const char *, const char *> paths[] = {
        {"GET", "/auth/status"},          {"GET", "/auth/profiles"},      {"POST", "/auth/login"},
        {"POST", "/auth/unlock"},         {"POST", "/auth/register"},     {"POST", "/auth/recover"},
        {"POST", "/auth/lock"},           {"POST", "/auth/logout"},       {"POST", "/auth/account/delete"},
        {"GET", "/auth/me"},              {"PATCH", "/auth/me"},          {"PUT", "/auth/password"},
        {"POST", "/auth/password-strength"}, {"POST", "/auth/profiles/import"},
    };
    // For a person trying the application: TSY_DOUBLE_AUTO_LOCK_SECONDS locks the open
    // profile for inactivity after that many seconds without a sign-in request.
    QTimer *autoLock = nullptr;
    if (const int seconds = qEnvironmentVariableIntValue("TSY_DOUBLE_AUTO_LOCK_SECONDS"); seconds > 0) {
        autoLock = new QTimer(&d);
        autoLock->setSingleShot(true);
        autoLock->setInterval(seconds * 1000);
        QObject::connect(autoLock, &QTimer::timeout, &d, [&state] { state.lockOpenProfile(QStringLiteral("inactivity")); });
    }
    for (const auto &[method, path] : paths) {
        const bool activity = qstrcmp(path, "/auth/status") != 0 && qstrcmp(path, "/auth/profiles") != 0;
        d.routeLater(method, QString::fromLatin1(kApiPrefix) + QLatin1String(path),
                     [&state, autoLock, activity](const Request &request, Responder responder) {
                         answer(responder, state.handle(toAuthRequest(request)));
                         if (autoLock && activity)
                             autoLock->start();
                     });
    }
    // POST /__control/auth-<action> with a JSON body: lock {"reason"}, delete, delay-status {"ms"},
    // add-profile {"email", "display_name", "password", "id"}, export {"profile_id"}.
    for (const char *action : {"lock", "delete", "delay-status", "add-profile", "export"}) {
        d.control(QStringLiteral("auth-") + QLatin1String(action), [&state, action](const Request &request) {
            const auto body = request.json();
            const AuthAnswer a = state.control(QLatin1String(action), body.is_object() ? body.get_object() : boost::json::object{});
            if (a.bytes)
                return Response{a.status, *a.bytes, "application/octet-stream", {}};
            return Response::json(a.json, a.status);
        });
    }
}};

} // namespace

} // namespace tsy::enginedouble
