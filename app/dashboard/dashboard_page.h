// The dashboard with its data: the greeting, Retry and "New search" in the header, then the
// getting-started card for a new user, the counters and the two columns of cards. A new
// answer rebuilds the cards in place; the market card stays, with its own data.
#pragma once

#include "dashboard/dashboard_api.h"
#include "kit/widgets/icon_button.h"

#include <QWidget>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tsy::kit {
class PageScaffold;
class SheetBlocks;
}

namespace tsy::dashboard {

class ApplicationsSummaryCard;
class CountersCard;
class DeadlinesCard;
class GettingStartedCard;
class MarketStatisticsCard;
class PersonalStatsCard;
class RecentActivityCard;
class RecommendationsCard;
class SourceHealthCard;

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    DashboardPage(cells::Container &container, const DashboardSummary &summary, QWidget *parent = nullptr);
    void setSummary(const DashboardSummary &summary);

    kit::PageScaffold *scaffold() const { return scaffold_; }
    QToolButton *retryButton() const { return retry_; }
    QPushButton *newSearchButton() const { return newSearch_; }
    GettingStartedCard *gettingStarted() const { return gettingStarted_; }
    CountersCard *counters() const { return counters_; }
    kit::SheetBlocks *columns() const { return columns_; }
    DeadlinesCard *deadlines() const { return deadlines_; }
    RecommendationsCard *recommendations() const { return recommendations_; }
    MarketStatisticsCard *market() const { return market_; }
    ApplicationsSummaryCard *applications() const { return applications_; }
    RecentActivityCard *activity() const { return activity_; }
    SourceHealthCard *sources() const { return sources_; }
    PersonalStatsCard *stats() const { return stats_; }

private:
    void applyTitle();

    cells::Container &container_;
    kit::PageScaffold *scaffold_;
    QVBoxLayout *bodyLayout_;
    QWidget *content_ = nullptr;
    kit::IconButton *retry_;
    QPushButton *newSearch_;
    GettingStartedCard *gettingStarted_ = nullptr;
    CountersCard *counters_ = nullptr;
    kit::SheetBlocks *columns_ = nullptr;
    DeadlinesCard *deadlines_ = nullptr;
    RecommendationsCard *recommendations_ = nullptr;
    MarketStatisticsCard *market_;
    ApplicationsSummaryCard *applications_ = nullptr;
    RecentActivityCard *activity_ = nullptr;
    SourceHealthCard *sources_ = nullptr;
    PersonalStatsCard *stats_ = nullptr;
};

} // namespace tsy::dashboard
