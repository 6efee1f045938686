// /api/v1/ai: settings, providers in fallback order, routing, consents and usage, over
// the in-memory AiStore (EngineDouble::data<AiStore>()).
#include "ai_store.h"
#include "engine_double.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

Response problem(int status, const char *code, const QString &detail)
{
    return Response::json(json::object{{"status", status}, {"code", code}, {"detail", detail.toStdString()}}, status);
}

Response notFound() { return problem(404, "not_found", QStringLiteral("no such AI provider")); }

json::object bodyObject(const Request &r)
{
    const auto body = r.json();
    return body.is_object() ? body.as_object() : json::object{};
}

QStringList texts(const json::object &o, const char *key)
{
    QStringList list;
    if (const auto *a = o.if_contains(key); a && a->is_array())
        for (const auto &v : a->get_array())
            if (v.is_string())
                list << QString::fromStdString(std::string(v.get_string()));
    return list;
}

const RouteSet aiRoutes{"ai", [](EngineDouble &d) {
    auto &store = d.data<AiStore>();
    const QString base = QStringLiteral("/api/v1/ai");

    d.route("GET", base + "/settings", [&store](const Request &) { return Response::json(store.settings()); });
    d.route("PUT", base + "/settings", [&store](const Request &r) {
        const auto body = bodyObject(r);
        const auto *enabled = body.if_contains("enabled");
        if (!enabled || !enabled->is_bool())
            return problem(422, "validation_error", QStringLiteral("a boolean \"enabled\" is required"));
        store.setEnabled(enabled->get_bool());
        store.setEnabledValue(json::value(enabled->get_bool()));
        return Response::json(store.settings());
    });
    d.route("PUT", base + "/routing/{task}", [&store](const Request &r) {
        const auto body = bodyObject(r);
        const auto *id = body.if_contains("provider_id");
        store.setRouting(r.param(QStringLiteral("task")),
                         id && id->is_string() ? std::optional(QString::fromStdString(std::string(id->get_string())))
                                               : std::nullopt);
        return Response::json(store.settings());
    });

    d.route("GET", base + "/providers", [&store](const Request &) { return Response::json(store.providers()); });
    d.route("POST", base + "/providers", [&store](const Request &r) {
        const auto id = store.addProvider(bodyObject(r));
        if (!id)
            return problem(422, "validation_error", QStringLiteral("a text \"kind\" is required"));
        return Response::json(json::object{{"id", id->toStdString()}}, 201);
    });
    d.route("PUT", base + "/providers/order", [&store](const Request &r) {
        if (!store.reorder(texts(bodyObject(r), "ids")))
            return notFound();
        return Response::json(store.providers());
    });
    d.route("PATCH", base + "/providers/{id}", [&store](const Request &r) {
        if (!store.updateProvider(r.param(QStringLiteral("id")), bodyObject(r)))
            return notFound();
        return Response::noContent();
    });
    d.route("DELETE", base + "/providers/{id}", [&store](const Request &r) {
        if (!store.deleteProvider(r.param(QStringLiteral("id"))))
            return notFound();
        return Response::noContent();
    });
    d.route("POST", base + "/providers/{id}/test", [&store](const Request &r) {
        if (!store.updateProvider(r.param(QStringLiteral("id")), json::object{{"last_test_ok", true}}))
            return notFound();
        return Response::json(json::object{{"ok", true}, {"latency_ms", 120}});
    });
    d.route("POST", base + "/providers/{id}/consents", [&store](const Request &r) {
        const QStringList purposes = texts(bodyObject(r), "purposes");
        if (purposes.isEmpty())
            return problem(422, "validation_error", QStringLiteral("a list \"purposes\" is required"));
        if (!store.grantConsent(r.param(QStringLiteral("id")), purposes))
            return notFound();
        return Response::noContent();
    });
    d.route("GET", base + "/usage", [&store](const Request &) { return Response::json(store.usage()); });

    // {"provider": {…}}: adds it as it is; {"enabled": value}: the switch as the engine sends it.
    d.control(QStringLiteral("ai/seed"), [&store](const Request &r) {
        const auto body = bodyObject(r);
        if (const auto *p = body.if_contains("provider"); p && p->is_object())
            store.seedProvider(p->get_object());
        if (const auto *e = body.if_contains("enabled"))
            store.setEnabledValue(*e);
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
