// The card of one monitor: its switch, name, schedule, next and last run, and the
// buttons View results (only with a run to show), Run now and Delete.
#pragma once

#include "kit/widgets/icon_button.h"
#include "monitors/monitors_api.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace tsy::kit {
class ToggleSwitch;
}

namespace tsy::monitors {

class MonitorCard : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(bool enabled)> onToggle;
        std::function<void()> onViewResults;
        std::function<void()> onRunNow;
        std::function<void()> onDelete;
    };
    MonitorCard(MonitorRecord monitor, Actions actions, QWidget *parent = nullptr);

    const MonitorRecord &monitor() const { return monitor_; }
    kit::ToggleSwitch *enabledSwitch() const { return switch_; }
    QLabel *nameLabel() const { return name_; }
    QLabel *scheduleLabel() const { return schedule_; }
    QLabel *nextRunLabel() const { return nextRun_; }
    QLabel *lastRunLabel() const { return lastRun_; } // null without a last run
    QToolButton *viewResultsButton() const { return view_; } // null without a run to show
    QToolButton *runNowButton() const { return run_; }
    QToolButton *deleteButton() const { return delete_; }

private:
    void applyTexts();

    MonitorRecord monitor_;
    Actions actions_;
    kit::ToggleSwitch *switch_;
    QLabel *name_;
    QLabel *schedule_;
    QLabel *nextRun_;
    QLabel *lastRun_ = nullptr;
    kit::IconButton *view_ = nullptr;
    kit::IconButton *run_;
    kit::IconButton *delete_;
};

} // namespace tsy::monitors
