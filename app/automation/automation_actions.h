// The actions every tab of the automation screen shares: the refresh after a change, the
// runner of a plain call, and the three actions with dialogs of their own (the stop, the
// evaluation run at once, and switching the mode on).
#pragma once

#include "automation/automation_api.h"
#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"

#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace tsy::automation {

// The cells a change refreshes, in order: the status, the rules, then the journal without
// and with its filter. Neither the sending account nor the CV list.
std::vector<const cells::ProviderBase *> automationRefreshes();
void refreshAutomation(cells::Container &container);

struct AutomationCall {
    QString what;         // for the log
    kit::EngineTask call; // given the client when it runs
    std::function<QString()> successText = {};
};
// Runs the call for `control` (its button disabled while it runs; another control of the
// tab runs its own), then refreshes; a failure, a missing engine included, is the error
// snackbar in `host`.
bool runAutomationAction(QWidget *control, QWidget *host, cells::Container &container, AutomationCall call);

// Confirms, stops, then reads the status: "Autonomous mode stopped" only once the engine
// reports the mode off. Any other outcome is an error and the stop can be pressed again.
// It runs for `button` alone, so it works whatever else the screen is doing.
void emergencyStop(QAbstractButton *button, QWidget *screen, cells::Container &container);
// One evaluation at a time: `tab` runs it, and `onBusy` tells the tab to hold its button off
// (a second run while one goes could send mail twice).
void runEvaluationNow(QWidget *tab, cells::Container &container, std::function<void(bool running)> onBusy);
// Confirms with the disclaimer, then switches the mode on.
void enableAutonomousMode(QAbstractButton *button, QWidget *host, cells::Container &container);

// The disclaimer of automated sending, in the active language.
QString automationDisclaimer();

} // namespace tsy::automation
