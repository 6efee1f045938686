// The six counters of the dashboard as tiles, 6, 3 or 2 to a row by the width they have,
// 12 apart both ways.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

#include <vector>

class QGridLayout;

namespace tsy::dashboard {

class CounterTile;

class CountersCard : public QWidget {
    Q_OBJECT
public:
    // 6 from a width of 1000, 3 from 560, else 2.
    static int tilesPerRow(int width);

    CountersCard(cells::Container &container, const DashboardCounters &counters, QWidget *parent = nullptr);
    const std::vector<CounterTile *> &tiles() const { return tiles_; }
    int perRow() const { return perRow_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int perRow);
    QGridLayout *grid_;
    std::vector<CounterTile *> tiles_;
    int perRow_ = 0;
};

} // namespace tsy::dashboard
