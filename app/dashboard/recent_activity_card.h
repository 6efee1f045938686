// The latest searches, by hand or by a monitor; a row goes to the search screen showing
// that run.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace tsy::kit {
class CompactRow;
}

namespace tsy::dashboard {

class RecentActivityCard : public QWidget {
    Q_OBJECT
public:
    RecentActivityCard(cells::Container &container, const kit::ItemReads<ActivityEntry> &entries, QWidget *parent = nullptr);
    const std::vector<kit::CompactRow *> &rows() const { return rows_; }
    QLabel *emptyText() const { return empty_; }

private:
    std::vector<kit::CompactRow *> rows_;
    QLabel *empty_ = nullptr;
};

} // namespace tsy::dashboard
