// "Postings collected on this computer": what the user's own searches and sources have
// gathered and, once the sample is large enough, the skills, countries and contract types
// met most. While its statistics are not there, or could not be had, it takes no space.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tsy::kit {
class BarChart;
}

namespace tsy::dashboard {

class MarketStatisticsCard : public QWidget {
    Q_OBJECT
public:
    explicit MarketStatisticsCard(cells::Container &container, QWidget *parent = nullptr);

    // The texts of the card's lines, in order (the charts not included); empty while hidden.
    QStringList lines() const;
    // Whether it has statistics to show (it is visible then).
    bool hasCard() const { return card_ != nullptr; }
    // The charts shown, in order, by title.
    QStringList chartTitles() const;

private:
    void show(const MarketStatistics &stats);
    void clear();

    cells::Container &container_;
    QVBoxLayout *layout_;
    QWidget *card_ = nullptr;
};

} // namespace tsy::dashboard
