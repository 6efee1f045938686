// The applications by status (the bars), the follow-ups to send, each opening its saved
// item's sheet, and the upcoming events.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace tsy::dashboard {

class CompactRow;
class PipelineBars;

class ApplicationsSummaryCard : public QWidget {
    Q_OBJECT
public:
    ApplicationsSummaryCard(cells::Container &container, const DashboardSummary &summary, QWidget *parent = nullptr);
    PipelineBars *bars() const { return bars_; }
    QLabel *emptyText() const { return empty_; }
    const std::vector<CompactRow *> &followUpRows() const { return followUps_; }
    const std::vector<CompactRow *> &eventRows() const { return events_; }

private:
    PipelineBars *bars_ = nullptr;
    QLabel *empty_ = nullptr;
    std::vector<CompactRow *> followUps_;
    std::vector<CompactRow *> events_;
};

} // namespace tsy::dashboard
