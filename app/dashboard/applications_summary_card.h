// The applications by status (the bars), the follow-ups to send, each opening its saved
// item's sheet, and the upcoming events.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace tsy::kit {
class CompactRow;
}

namespace tsy::dashboard {

class PipelineBars;

class ApplicationsSummaryCard : public QWidget {
    Q_OBJECT
public:
    ApplicationsSummaryCard(cells::Container &container, const DashboardSummary &summary, QWidget *parent = nullptr);
    PipelineBars *bars() const { return bars_; }
    QLabel *emptyText() const { return empty_; }
    const std::vector<kit::CompactRow *> &followUpRows() const { return followUps_; }
    const std::vector<kit::CompactRow *> &eventRows() const { return events_; }

private:
    PipelineBars *bars_ = nullptr;
    QLabel *empty_ = nullptr;
    std::vector<kit::CompactRow *> followUps_;
    std::vector<kit::CompactRow *> events_;
};

} // namespace tsy::dashboard
