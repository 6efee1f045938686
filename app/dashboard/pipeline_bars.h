// The applications by status as bars: a heading with the total, then one row per status
// with at least one application, in the engine's order, each bar filled to its count over
// the largest count.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace tsy::dashboard {

struct PipelineRow {
    QString status;
    std::int64_t count = 0;
    double fraction = 0; // of the largest count
};

struct Pipeline {
    std::int64_t total = 0;
    std::vector<PipelineRow> rows;
};

// Counts below 1 are dropped; the largest remaining count (at least 1) fills its bar.
Pipeline pipelineOf(const std::vector<StatusCount> &byStatus);

class PipelineBars : public QWidget {
    Q_OBJECT
public:
    explicit PipelineBars(const std::vector<StatusCount> &byStatus, QWidget *parent = nullptr);
    const Pipeline &pipeline() const { return pipeline_; }
    QLabel *heading() const { return heading_; }

private:
    Pipeline pipeline_;
    QLabel *heading_;
};

} // namespace tsy::dashboard
