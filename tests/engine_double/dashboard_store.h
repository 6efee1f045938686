// The dashboard family of the double: GET /dashboard computed from the search catalogue and
// its runs, the saved items and their applications, and the health of the sources catalogue
// (the one GET /sources lists); GET /dashboard/market computed from the catalogue, with switches for a sample too
// small for an overview and for a failure. Either answer can be replaced as a whole, so a
// test gives the exact values it checks. The logic is independent of the HTTP server;
// dashboard_routes.cpp serves it.
#pragma once

#include "search_store.h"
#include "sources_store.h"
#include "tracking_store.h"

#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <vector>

namespace tsy::enginedouble {

class DashboardDouble {
public:
    enum class MarketMode { normal, smallSample, failure };

    // --- the API (paths below /api/v1)
    // `profileCompleteness`: the profile's own figure, which the dashboard tells unless a test set one.
    SearchAnswer dashboard(const SearchDouble &search, const TrackingDouble &tracking, const SourcesDouble &sources,
                           int profileCompleteness) const;
    SearchAnswer market(const SearchDouble &search, const SourcesDouble &sources) const;

    // --- control (tests)
    // Answered as it is instead of the computed answer; none gives the computed one again.
    void setDashboardAnswer(std::optional<boost::json::value> answer) { dashboardAnswer_ = std::move(answer); }
    void setMarketAnswer(std::optional<boost::json::value> answer) { marketAnswer_ = std::move(answer); }
    void setMarketMode(MarketMode mode) { marketMode_ = mode; }
    void setProfileCompleteness(int percent) { profileCompleteness_ = percent; }

    // The statuses an application moves through, as the engine orders them.
    static const std::vector<const char *> &statusOrder();

private:
    std::optional<boost::json::value> dashboardAnswer_;
    std::optional<boost::json::value> marketAnswer_;
    MarketMode marketMode_ = MarketMode::normal;
    std::optional<int> profileCompleteness_;
};

} // namespace tsy::enginedouble
