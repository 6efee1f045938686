// The dashboard family over a DashboardDouble kept per double: GET /dashboard and GET
// /dashboard/market, both for the open session. The first request seeds the saved items.
//
// Controls (POST /__control/<action>, JSON body):
//   dashboard/answer         {"answer": {...}}   answered instead of the computed dashboard; null or none: computed again
//   dashboard/market-answer  {"answer": {...}}   the same for the market statistics
//   dashboard/market-mode    {"mode": "normal" | "small" | "failure"}
#include "auth_store.h"
#include "dashboard_store.h"
#include "engine_double.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

json::object bodyOf(const Request &r)
{
    const auto v = r.json();
    return v.is_object() ? v.as_object() : json::object{};
}

std::optional<json::value> answerOf(const Request &r)
{
    const auto body = bodyOf(r);
    const auto *answer = body.if_contains("answer");
    if (!answer || answer->is_null())
        return std::nullopt;
    return *answer;
}

const RouteSet dashboardRoutes{"dashboard", [](EngineDouble &d) {
    auto *double_ = &d;
    const QString api = QString::fromLatin1(kApiPrefix);
    d.route("GET", api + QStringLiteral("/dashboard"), [double_](const Request &r) {
        if (auto refusal = double_->data<AuthDouble>().sessionRefusal(r.header("authorization")))
            return Response::json(refusal->json, refusal->status);
        auto &search = double_->data<SearchDouble>();
        auto &tracking = double_->data<TrackingDouble>();
        tracking.seedFrom(search);
        const auto answer = double_->data<DashboardDouble>().dashboard(search, tracking);
        return Response::json(answer.json, answer.status);
    });
    d.route("GET", api + QStringLiteral("/dashboard/market"), [double_](const Request &r) {
        if (auto refusal = double_->data<AuthDouble>().sessionRefusal(r.header("authorization")))
            return Response::json(refusal->json, refusal->status);
        const auto answer = double_->data<DashboardDouble>().market(double_->data<SearchDouble>());
        return Response::json(answer.json, answer.status);
    });

    d.control(QStringLiteral("dashboard/answer"), [double_](const Request &r) {
        double_->data<DashboardDouble>().setDashboardAnswer(answerOf(r));
        return Response::noContent();
    });
    d.control(QStringLiteral("dashboard/market-answer"), [double_](const Request &r) {
        double_->data<DashboardDouble>().setMarketAnswer(answerOf(r));
        return Response::noContent();
    });
    d.control(QStringLiteral("dashboard/market-mode"), [double_](const Request &r) {
        const auto body = bodyOf(r);
        const auto *mode = body.if_contains("mode");
        const std::string text = mode && mode->is_string() ? std::string(mode->get_string()) : std::string();
        double_->data<DashboardDouble>().setMarketMode(text == "small"     ? DashboardDouble::MarketMode::smallSample
                                                       : text == "failure" ? DashboardDouble::MarketMode::failure
                                                                           : DashboardDouble::MarketMode::normal);
        return Response::noContent();
    });
}};

} // namespace
} // namespace tsy::enginedouble
