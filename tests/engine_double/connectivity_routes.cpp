// /system/connectivity and its recheck, the events that announce a change, and a path
// that refuses work for want of a connection the way the engine does. While the answer says
// "offline", the calls of kNetworkCalls answer 503 "connection_required" (connectivity_store.h).
//
// Controls (POST /__control/<action>, JSON body):
//   connectivity/set      {"answer": {…}, "recheck": {…}, "push": true}: the next answers of
//                         GET and of the recheck ("recheck" defaults to "answer"); "push" also
//                         sends "connectivity.changed" with the answer as data
//   connectivity/offline  {"offline": bool}: the answer becomes that of a machine without the
//                         Internet (or the usual online one), pushed as "connectivity.changed"
//   connectivity/refuse   {"code": "connection_required", "extra": {…}}: how POST
//                         /api/v1/connectivity/refused-action answers (503 with code and extra)
//   notification/push     {…}: a "notification" event with this data
#include "ai_store.h"
#include "answer_json.h"
#include "auth_store.h"
#include "connectivity_store.h"
#include "engine_double.h"
#include "event_store.h"

#include <boost/json.hpp>

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

// The calls that reach out to the network, and what their refusal says. Those that need the
// open session answer its 401 first, as the engine checks the session before anything else.
struct NetworkCall {
    const char *method;
    const char *path;
    NetworkFeature feature;
    bool sessionFirst;
    // Whether this request reaches out (none: every request of the path does).
    bool (*reachesOut)(EngineDouble &, const Request &) = nullptr;
};
// A provider test reaches the provider's service; one on this computer needs no network.
bool onlineProvider(EngineDouble &d, const Request &r) { return !d.data<AiStore>().isLocal(r.param(QStringLiteral("id"))); }
// Switching the built-in cloud AI on asks its service; switching it off is local.
bool switchesOn(EngineDouble &, const Request &r)
{
    const auto body = bodyOf(r);
    const auto *enabled = body.if_contains("enabled");
    return enabled && enabled->is_bool() && enabled->get_bool();
}
constexpr NetworkFeature kSync{"sync", nullptr, false};
constexpr NetworkCall kNetworkCalls[] = {
    {"POST", "/search/runs", {"opportunity_search_live", "saved_results", true}, true},
    {"POST", "/search/runs/{id}/resume", {"opportunity_search_live", "saved_results", true}, true},
    {"POST", "/search/queries/{id}/rerun", {"opportunity_search_live", "saved_results", true}, true},
    {"POST", "/monitors/{id}/run", {"opportunity_search_live", nullptr, true}, true},
    {"POST", "/opportunities/{id}/recheck", {"source_verification", "cached_copy", true}, true},
    {"POST", "/opportunities/{id}/analyze", {"ai_inference_cloud", "local_ollama", false}, true},
    {"POST", "/opportunities/{id}/translate", {"ai_inference_cloud", "local_ollama", false}, true},
    {"POST", "/sources", {"source_detection", nullptr, false}, true},
    {"POST", "/support/requests/{id}/send", {"smtp_send", nullptr, false}, false},
    {"POST", "/updates/check", {"update_check", "installed_version", false}, true},
    {"POST", "/updates/download", {"update_download", "installed_version", false}, true},
    {"POST", "/ai/providers/{id}/test", {"ai_inference_cloud", "local_ollama", false}, true, onlineProvider},
    {"PUT", "/ai/builtin", {"ai_inference_cloud", "local_ollama", false}, true, switchesOn},
    {"POST", "/ai/local/pull", {"local_model_download", nullptr, false}, true},
    {"POST", "/smtp/test", {"smtp_send", nullptr, false}, true},
    {"POST", "/automation/run-now", {"autonomous_submission", "assisted_mode", false}, true},
    {"POST", "/sync/run", {"sync", nullptr, true}, true},
    {"POST", "/sync/account/link", kSync, true},
    {"POST", "/sync/account/register", kSync, true},
    {"POST", "/sync/account/verify", kSync, true},
    {"POST", "/sync/account/verification", kSync, true},
    {"POST", "/sync/account/password-reset/request", kSync, true},
    {"POST", "/sync/account/password-reset", kSync, true},
    {"POST", "/sync/account/totp/setup", kSync, true},
    {"POST", "/sync/account/totp/enable", kSync, true},
    {"POST", "/sync/account/totp/disable", kSync, true},
    {"POST", "/sync/account/delete", kSync, true},
    {"POST", "/sync/devices/{id}/approve", kSync, true},
    {"POST", "/sync/devices/{id}/revoke", kSync, true},
    {"POST", "/sync/conflicts/{id}/resolve", kSync, true},
    {"POST", "/orgs", kSync, true},
    {"POST", "/orgs/join", kSync, true},
    {"POST", "/orgs/share", kSync, true},
    {"POST", "/orgs/{id}/invites", kSync, true},
    {"PATCH", "/orgs/{id}/members/{account}", kSync, true},
    {"DELETE", "/orgs/{id}/members/{account}", kSync, true},
    {"POST", "/orgs/{id}/leave", kSync, true},
};

void setAnswer(EngineDouble &d, json::object answer, bool push)
{
    auto &c = d.data<ConnectivityDouble>();
    c.answer = std::move(answer);
    if (push)
        eventHub(d).push(QStringLiteral("connectivity.changed"), c.answer);
}

const RouteSet connectivity{"connectivity", [](EngineDouble &d) {
    auto *double_ = &d;
    d.route("GET", QStringLiteral("/api/v1/system/connectivity"),
            [double_](const Request &) { return Response::json(double_->data<ConnectivityDouble>().answer); });
    d.route("POST", QStringLiteral("/api/v1/system/connectivity/recheck"), [double_](const Request &) {
        auto &c = double_->data<ConnectivityDouble>();
        if (c.recheck)
            c.answer = *c.recheck;
        return Response::json(c.answer);
    });
    d.route("POST", QStringLiteral("/api/v1/connectivity/refused-action"), [double_](const Request &) {
        const auto &c = double_->data<ConnectivityDouble>();
        json::object body = c.refusalExtra;
        body["code"] = c.refusalCode.toStdString();
        body["detail"] = "this action needs a connection";
        return Response::json(body, 503);
    });
    d.control(QStringLiteral("connectivity/set"), [double_](const Request &r) {
        auto &c = double_->data<ConnectivityDouble>();
        const auto body = bodyOf(r);
        if (const auto *a = body.if_contains("answer"); a && a->is_object())
            c.answer = a->as_object();
        if (const auto *a = body.if_contains("recheck"); a && a->is_object())
            c.recheck = a->as_object();
        if (const auto *p = body.if_contains("push"); p && p->is_bool() && p->get_bool())
            eventHub(*double_).push(QStringLiteral("connectivity.changed"), c.answer);
        return Response::json(json::object{{"ok", true}});
    });
    d.control(QStringLiteral("connectivity/offline"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        const auto *v = body.if_contains("offline");
        const bool offline = v && v->is_bool() && v->get_bool();
        setAnswer(*double_, offline ? ConnectivityDouble::offlineAnswer() : ConnectivityDouble::onlineAnswer(), true);
        return Response::json(json::object{{"ok", true}});
    });
    for (const NetworkCall &call : kNetworkCalls) {
        d.guard(call.method, QString::fromLatin1(kApiPrefix) + QLatin1String(call.path), [double_, call](const Request &r) -> std::optional<Response> {
            if (!double_->data<ConnectivityDouble>().offline() || (call.reachesOut && !call.reachesOut(*double_, r)))
                return std::nullopt;
            if (call.sessionFirst && double_->data<AuthDouble>().sessionRefusal(r.header("authorization")))
                return std::nullopt; // the route answers the session's 401
            return Response::json(connectionRequired(call.feature), 503);
        });
    }
    d.control(QStringLiteral("connectivity/refuse"), [double_](const Request &r) {
        auto &c = double_->data<ConnectivityDouble>();
        const auto body = bodyOf(r);
        if (const auto *code = body.if_contains("code"); code && code->is_string())
            c.refusalCode = QString::fromUtf8(code->get_string().data(), qsizetype(code->get_string().size()));
        if (const auto *extra = body.if_contains("extra"); extra && extra->is_object())
            c.refusalExtra = extra->as_object();
        return Response::json(json::object{{"ok", true}});
    });
    d.control(QStringLiteral("notification/push"), [double_](const Request &r) {
        eventHub(*double_).push(QStringLiteral("notification"), bodyOf(r));
        return Response::json(json::object{{"ok", true}});
    });
}};

} // namespace
} // namespace tsy::enginedouble
