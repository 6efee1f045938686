// The dashboard family over a DashboardDouble kept per double: GET /dashboard and GET
// /dashboard/market, both for the open session, read from the search, tracking and sources
// stores. The first request seeds the saved items.
//
// Controls (POST /__control/<action>, JSON body):
//   dashboard/answer         {"answer": {...}}   answered instead of the computed dashboard; null or none: computed again
//   dashboard/market-answer  {"answer": {...}}   the same for the market statistics
//   dashboard/market-mode    {"mode": "normal" | "small" | "failure"}
#include "answer_json.h"
#include "dashboard_store.h"
#include "engine_double.h"
#include "profile_store.h"
#include "session_route.h"

namespace tsy::enginedouble {
namespace {

namespace json = boost::json;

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
    auto session = sessionOf<DashboardDouble>(d);
    const QString api = QString::fromLatin1(kApiPrefix);
    d.route("GET", api + QStringLiteral("/dashboard"), session([double_](DashboardDouble &dashboard, const Request &) {
        auto &search = double_->data<SearchDouble>();
        auto &tracking = double_->data<TrackingDouble>();
        tracking.seedFrom(search);
        return toResponse(dashboard.dashboard(search, tracking, double_->data<SourcesDouble>(),
                                              double_->data<ProfileDouble>().completenessPercent()));
    }));
    d.route("GET", api + QStringLiteral("/dashboard/market"), session([double_](DashboardDouble &dashboard, const Request &) {
        return toResponse(dashboard.market(double_->data<SearchDouble>(), double_->data<SourcesDouble>()));
    }));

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
