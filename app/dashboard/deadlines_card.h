// The upcoming deadlines: a chip per window (7, 14 and 30 days) with its count, then one
// row per item, its badge highlighted within a week; a row opens the saved item's sheet.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace tsy::kit {
class CompactRow;
}

namespace tsy::dashboard {

class DeadlinesCard : public QWidget {
    Q_OBJECT
public:
    // Highlighted within a week; a missing number counts as far away.
    static bool isHighlighted(std::optional<std::int64_t> daysLeft);

    DeadlinesCard(cells::Container &container, const DashboardSummary &summary, QWidget *parent = nullptr);
    const std::vector<QLabel *> &windowChips() const { return chips_; }
    const std::vector<kit::CompactRow *> &rows() const { return rows_; }
    // The "D-n" badge of each row, in order; its "highlighted" property says whether it is.
    const std::vector<QLabel *> &badges() const { return badges_; }
    QLabel *emptyText() const { return empty_; }

private:
    std::vector<QLabel *> chips_;
    std::vector<kit::CompactRow *> rows_;
    std::vector<QLabel *> badges_;
    QLabel *empty_ = nullptr;
};

} // namespace tsy::dashboard
