// The event WebSocket at /api/v1/events and the controls a test uses on it.
#include "engine_double.h"
#include "event_store.h"

#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace tsy::enginedouble {
namespace {

QString textOf(const boost::json::value &body, const char *key)
{
    if (!body.is_object())
        return {};
    const auto *value = body.as_object().if_contains(key);
    if (!value || !value->is_string())
        return {};
    return QString::fromStdString(std::string(value->get_string()));
}

const RouteSet eventRoutes{"events", [](EngineDouble &d) {
    auto *hub = new EventSocketHub(&d);
    d.data<EventSocketHub *>() = hub;
    const QString token = d.token();

    // The double answers an upgrade without the right X-Engine-Token with 401 itself. While
    // the hub refuses, the handshake is answered 403 before it completes, so the client
    // never sees the socket open.
    if (auto *server = d.findChild<QWebSocketServer *>()) {
        QObject::connect(server, &QWebSocketServer::originAuthenticationRequired, hub,
                         [hub](QWebSocketCorsAuthenticator *authenticator) { authenticator->setAllowed(hub->admit()); },
                         Qt::DirectConnection);
    }
    d.webSocket(QStringLiteral("/api/v1/events"), [hub, token](QWebSocket *socket, const Request &request) {
        if (QString::fromUtf8(request.header("X-Engine-Token")) != token) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid token"));
            return;
        }
        hub->adopt(socket);
    });

    // {"type": …, "data": {…}}
    d.control(QStringLiteral("events/push"), [hub](const Request &r) {
        const auto body = r.json();
        boost::json::object data;
        if (body.is_object())
            if (const auto *v = body.as_object().if_contains("data"); v && v->is_object())
                data = v->as_object();
        hub->push(textOf(body, "type"), data);
        return Response::json(boost::json::object{{"sockets", hub->openCount()}});
    });
    // {"message": "<sent as it is>"}
    d.control(QStringLiteral("events/raw"), [hub](const Request &r) {
        hub->sendRaw(textOf(r.json(), "message"));
        return Response::json(boost::json::object{{"sockets", hub->openCount()}});
    });
    d.control(QStringLiteral("events/drop"), [hub](const Request &) {
        hub->dropAll();
        return Response::noContent();
    });
    // {"count": n}: refuse the next n sockets (-1: until {"count": 0}).
    d.control(QStringLiteral("events/refuse"), [hub](const Request &r) {
        const auto body = r.json();
        int count = 0;
        if (body.is_object())
            if (const auto *v = body.as_object().if_contains("count"); v && v->is_int64())
                count = int(v->get_int64());
        hub->refuseNext(count);
        return Response::noContent();
    });
    d.control(QStringLiteral("events/state"), [hub](const Request &) {
        return Response::json(boost::json::object{{"sockets", hub->openCount()}, {"attempts", hub->attempts()}});
    });
}};

} // namespace

EventSocketHub &eventHub(EngineDouble &d) { return *d.data<EventSocketHub *>(); }

} // namespace tsy::enginedouble
