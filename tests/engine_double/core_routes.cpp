// The routes every engine has: /health, /system/shutdown, and the test controls
// that change how a running double answers.
#include "engine_double.h"

namespace tsy::enginedouble {

namespace {

std::string text(const QString &s) { return s.toStdString(); }

QString textField(const boost::json::object &object, const char *key)
{
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? QString::fromStdString(std::string(value->get_string())) : QString();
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
