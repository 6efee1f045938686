// /system/connectivity and its recheck, the events that announce a change, and a path
// that refuses work for want of a connection the way the engine does.
//
// Controls (POST /__control/<action>, JSON body):
//   connectivity/set      {"answer": {…}, "recheck": {…}, "push": true}: the next answers of
//                         GET and of the recheck ("recheck" defaults to "answer"); "push" also
//                         sends "connectivity.changed" with the answer as data
//   connectivity/refuse   {"code": "connection_required", "extra": {…}}: how POST
//                         /api/v1/connectivity/refused-action answers (503 with code and extra)
//   notification/push     {…}: a "notification" event with this data
#include "answer_json.h"
#include "engine_double.h"
#include "event_store.h"

#include <boost/json.hpp>

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

struct ConnectivityDouble {
    json::object answer{{"state", "online"},
                        {"internet", json::object{{"up", true}, {"captive_portal", false}}},
                        {"services", json::array{}}};
    std::optional<json::object> recheck;
    QString refusalCode = QStringLiteral("connection_required");
    json::object refusalExtra{{"feature", "opportunity_search_live"}, {"queueable", true}, {"retryable", true}};
};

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
