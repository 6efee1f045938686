// The routes every engine has: /health, /system/shutdown, and the test controls
// that change how a running double answers.
#include "engine_double.h"

#include <algorithm>
#include <iterator>

namespace tsy::enginedouble {

namespace {

std::string text(const QString &s) { return s.toStdString(); }

// The keys that give a fault an answer of its own.
constexpr const char *kAnswerKeys[] = {"status", "code", "detail", "extra", "raw_body"};

QString textField(const boost::json::object &object, const char *key)
{
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? QString::fromStdString(std::string(value->get_string())) : QString();
}

// A control about one route: its body is an object with a method and a path.
struct RouteControl {
    const boost::json::object *object = nullptr;
    QString method;
    QString path;
    std::optional<Response> refusal; // the 400 answer when the body is not such an object
};

RouteControl routeControl(const boost::json::value &body)
{
    RouteControl control;
    control.object = body.if_object();
    if (!control.object) {
        control.refusal = Response::error(400, QStringLiteral("expected an object"));
        return control;
    }
    control.method = textField(*control.object, "method");
    control.path = textField(*control.object, "path");
    if (control.method.isEmpty() || !control.path.startsWith(QLatin1Char('/')))
        control.refusal = Response::error(400, QStringLiteral("expected a method and a path"));
    return control;
}

const RouteSet core{"core", [](EngineDouble &d) {
    d.routeLater("GET", QStringLiteral("/api/v1/health"), [&d](const Request &, Responder responder) {
        const HealthBehaviour &health = d.data<HealthBehaviour>();
        if (health.neverAnswer)
            return; // the responder is dropped: the client waits until it gives up
        Response answer = health.rawBody ? Response{200, *health.rawBody, "application/json", {}}
                                         : Response::json({{"status", text(health.status)},
                                                           {"engine_version", text(health.version)},
                                                           {"instance_id", text(health.instanceId.value_or(health.nonce))}});
        answer.chunked = health.chunked;
        responder.send(answer);
    });

    d.route("POST", QStringLiteral("/api/v1/system/shutdown"), [&d](const Request &) {
        if (!d.data<HealthBehaviour>().ignoreShutdown)
            QMetaObject::invokeMethod(&d, &EngineDouble::shutdownRequested, Qt::QueuedConnection);
        return Response::json({{"status", "shutting_down"}});
    });

    // {"method": "GET", "path": "/api/v1/auth/status", "ms": 3000}; ms 0 removes the delay.
    d.control(QStringLiteral("delay"), [&d](const Request &request) {
        const auto body = request.json();
        const auto *object = body.if_object();
        if (!object || !object->contains("ms"))
            return Response::error(400, QStringLiteral("expected {method, path, ms}"));
        const auto ms = object->at("ms").to_number<std::int64_t>();
        d.setDelay(textField(*object, "method").toUtf8(), textField(*object, "path"), std::chrono::milliseconds(ms));
        return Response::noContent();
    });

    // {"method": "GET", "path": "/api/v1/search/runs/{id}", "status": 500, "code": "internal_error",
    //  "detail": "…", "extra": {…}, "count": 3}; the route's next `count` answers (1 when left out)
    // are that error; count 0 removes it. Instead of an error: "raw_body": "<text>" (sent as it
    // is, as application/json, with "status", 200 when left out); "after_ms": n alone makes the
    // route's own answer late, with an answer of the fault that answer; "never": true leaves the
    // request unanswered; "kill": true ends the process with SIGKILL when the request arrives.
    d.control(QStringLiteral("fault"), [&d](const Request &request) {
        const auto body = request.json();
        const RouteControl control = routeControl(body);
        if (control.refusal)
            return *control.refusal;
        const auto *object = control.object;
        const QString &method = control.method;
        const QString &path = control.path;
        Fault fault;
        FaultPlay play;
        const auto flag = [object](const char *key, bool &out) {
            const auto *v = object->if_contains(key);
            if (v && !v->is_bool())
                return false;
            out = v && v->get_bool();
            return true;
        };
        if (!flag("never", play.never) || !flag("kill", play.kill))
            return Response::error(400, QStringLiteral("never, kill: true or false"));
        if (const auto *raw = object->if_contains("raw_body")) {
            if (!raw->is_string())
                return Response::error(400, QStringLiteral("raw_body: a text"));
            play.rawBody = QByteArray(raw->get_string().data(), qsizetype(raw->get_string().size()));
            fault.status = 200;
        }
        if (const auto *status = object->if_contains("status")) {
            // Any answer may come as a raw body; an error body is an error.
            const std::int64_t lowest = play.rawBody ? 200 : 400;
            if (!status->is_int64() || status->get_int64() < lowest || status->get_int64() > 599)
                return Response::error(400, play.rawBody ? QStringLiteral("status: an integer from 200 to 599")
                                                          : QStringLiteral("status: an integer from 400 to 599"));
            fault.status = int(status->get_int64());
        }
        if (const auto *after = object->if_contains("after_ms")) {
            if (!after->is_int64() || after->get_int64() < 0)
                return Response::error(400, QStringLiteral("after_ms: an integer from 0"));
            play.after = std::chrono::milliseconds(std::min<std::int64_t>(after->get_int64(), 3'600'000));
        }
        if (const auto *count = object->if_contains("count")) {
            if (!count->is_int64() || count->get_int64() < 0)
                return Response::error(400, QStringLiteral("count: an integer from 0"));
            fault.count = int(std::min<std::int64_t>(count->get_int64(), 1'000'000));
        }
        if (const auto *extra = object->if_contains("extra")) {
            if (!extra->is_object())
                return Response::error(400, QStringLiteral("extra: an object"));
            fault.extra = extra->get_object();
        }
        fault.code = textField(*object, "code");
        fault.detail = textField(*object, "detail");
        // A delay alone leaves the answer to the route.
        const bool answerGiven = std::any_of(std::begin(kAnswerKeys), std::end(kAnswerKeys),
                                             [object](const char *key) { return object->contains(key); });
        play.routeAnswers = object->contains("after_ms") && !answerGiven;
        d.setFault(method.toUtf8(), path, std::move(fault), std::move(play));
        return Response::noContent();
    });

    // {"method": "GET", "path": "/api/v1/sources", "list": "/items", "index": 1,
    //  "set": {"reliability_score": "NaN"}, "count": 2}: in the route's next `count` answers
    // (1 when left out), "insert" is put into the list at the index, or the item there gets the
    // keys of "set", or it becomes "replace" (a text when left out); count 0 removes it.
    d.control(QStringLiteral("spoil"), [&d](const Request &request) {
        const auto body = request.json();
        const RouteControl control = routeControl(body);
        if (control.refusal)
            return *control.refusal;
        const auto *object = control.object;
        Spoil spoil;
        if (const auto *list = object->if_contains("list"); list && list->is_string())
            spoil.list = std::string(list->get_string());
        if (const auto *index = object->if_contains("index"); index && index->is_int64() && index->get_int64() >= 0)
            spoil.index = std::size_t(index->get_int64());
        if (const auto *set = object->if_contains("set"); set && set->is_object())
            spoil.set = set->get_object();
        if (const auto *insert = object->if_contains("insert"))
            spoil.insert = *insert;
        if (const auto *replace = object->if_contains("replace"))
            spoil.replace = *replace;
        if (const auto *count = object->if_contains("count"); count && count->is_int64() && count->get_int64() >= 0)
            spoil.count = int(std::min<std::int64_t>(count->get_int64(), 1'000'000));
        d.setSpoil(control.method.toUtf8(), control.path, std::move(spoil));
        return Response::noContent();
    });

    // {"status": "starting", "engine_version": "…", "instance_id": "…", "ignore_shutdown": true}
    d.control(QStringLiteral("health"), [&d](const Request &request) {
        const auto body = request.json();
        const auto *object = body.if_object();
        if (!object)
            return Response::error(400, QStringLiteral("expected an object"));
        HealthBehaviour &health = d.data<HealthBehaviour>();
        if (object->contains("status"))
            health.status = textField(*object, "status");
        if (object->contains("engine_version"))
            health.version = textField(*object, "engine_version");
        if (object->contains("instance_id"))
            health.instanceId = textField(*object, "instance_id");
        if (const auto *ignore = object->if_contains("ignore_shutdown"); ignore && ignore->is_bool())
            health.ignoreShutdown = ignore->get_bool();
        return Response::noContent();
    });
}};

} // namespace

} // namespace tsy::enginedouble
