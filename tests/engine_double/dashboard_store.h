// The dashboard family of the double: GET /dashboard computed from the search catalogue and
// its runs, the saved items and their applications, and a small catalogue of sources of its
// own; GET /dashboard/market computed from the catalogue, with switches for a sample too
// small for an overview and for a failure. Either answer can be replaced as a whole, so a
// test gives the exact values it checks. The logic is independent of the HTTP server;
// dashboard_routes.cpp serves it.
#pragma once

#include "search_store.h"
#include "tracking_store.h"

#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <vector>

namespace tsy::enginedouble {

class DashboardDouble {
public:
    struct Source {
        QString name;
        bool enabled = true;
        int consecutiveFailures = 0;
    };
    enum class MarketMode { normal, smallSample, failure };

    DashboardDouble();

    // --- the API (paths below /api/v1)
    SearchAnswer dashboard(const SearchDouble &search, const TrackingDouble &tracking) const;
    SearchAnswer market(const SearchDouble &search) const;

    // --- control (tests)
    // Answered as it is instead of the computed answer; none gives the computed one again.
    void setDashboardAnswer(std::optional<boost::json::value> answer) { dashboardAnswer_ = std::move(answer); }
    void setMarketAnswer(std::optional<boost::json::value> answer) { marketAnswer_ = std::move(answer); }
    void setMarketMode(MarketMode mode) { marketMode_ = mode; }
    void setProfileCompleteness(int percent) { profileCompleteness_ = percent; }
    std::vector<Source> &sources() { return sources_; }

    // The statuses an application moves through, as the engine orders them.
    static const std::vector<const char *> &statusOrder();

private:
    std::optional<boost::json::value> dashboardAnswer_;
    std::optional<boost::json::value> marketAnswer_;
    MarketMode marketMode_ = MarketMode::normal;
    int profileCompleteness_ = 40;
    std::vector<Source> sources_;
};

} // namespace tsy::enginedouble
