// The first tab of the automation screen: the introduction, the requirements with the choice
// of the CV, the state of the mode with its counts and actions, and the banner of entries
// awaiting the user. It redraws from the status cell; the evaluation run at once is its own
// action, so that its button stays off for as long as it runs, whatever is redrawn meanwhile.
#pragma once

#include "automation/automation_api.h"
#include "automation/automation_mode_watch.h"
#include "kit/widgets/list_row.h"
#include "platform/cells/cells.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tsy::kit {
class AsyncView;
class InfoBanner;
}

namespace tsy::automation {

// A requirement: a check when met, an empty mark otherwise, and its action while unmet.
class ReadinessRow : public kit::ListRow {
    Q_OBJECT
public:
    ReadinessRow(const QString &label, bool met, QWidget *action = nullptr, QWidget *parent = nullptr);
    bool met() const { return met_; }

private:
    bool met_;
};

// The CV the applications go with: a drop-down of the CV list, its choice the rules' "cv_id"
// when some CV has it; a choice is sent alone.
class AutomationCvPicker : public QWidget {
    Q_OBJECT
public:
    AutomationCvPicker(cells::Container &container, QWidget *host, QWidget *parent = nullptr);
    // Null while the list is not shown or empty.
    QComboBox *combo() const { return combo_; }
    kit::AsyncView *view() const { return view_; }

private:
    void select();
    cells::Container &container_;
    QPointer<QWidget> host_;
    kit::AsyncView *view_;
    QPointer<QComboBox> combo_;
    QString cvId_;
};

class AutomationOverviewTab : public QWidget {
    Q_OBJECT
public:
    AutomationOverviewTab(cells::Container &container, std::function<void()> openJournal, QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    bool evaluating() const { return evaluating_; }
    // Shown while the mode read after an engine restart or a lock differs from the one before.
    kit::InfoBanner *modeNotice() const { return modeNotice_; }

private:
    QWidget *build(const AutomationStatus &status);
    void showStatus(const AutomationStatus &status);
    QWidget *statusCard(const AutomationStatus &status);

    void showModeChange(const std::optional<AutomationModeChange> &change);

    cells::Container &container_;
    std::function<void()> openJournal_;
    kit::AsyncView *view_;
    kit::InfoBanner *modeNotice_;
    QPointer<QScrollArea> scroll_;
    QPointer<QWidget> holder_;
    QPointer<QWidget> content_;
    QPointer<QPushButton> runNow_;
    std::optional<AutomationStatus> status_;
    bool evaluating_ = false;
};

} // namespace tsy::automation
