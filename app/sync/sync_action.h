// How every sync action runs: the action, then the sync cells brought up to date and the
// sign-in state read again (the account mode shown elsewhere follows a link, an unlink or
// a deletion), and only then the message. The refresh happens even when the user has
// left the screen; only the snackbars wait for it. A failure is shown and refreshes nothing.
#pragma once

#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace tsy::sync {

// The cells a sync action refreshes, in order: the status, the devices, the conflicts.
// The cells built on the status (the organisations') follow it as it is read again.
std::vector<const cells::ProviderBase *> syncActionRefreshes();

// The refresh that follows a successful action: the cells above invalidated (the status
// read again even when no screen shows it), then the sign-in state read again; then, when
// a message is given and `screen` is still shown, the message.
QCoro::Task<> refreshSyncState(QPointer<cells::Container> container, QPointer<QWidget> screen = {},
                               std::function<QString()> message = {});

// The screen whose messages a sync action waits for: the cards and the panel are built
// anew when the status changes, the tab that holds them stays. `widget` itself when no
// ancestor was marked.
void markSyncScreen(QWidget *screen);
QWidget *syncScreenOf(QWidget *widget);

struct SyncAction {
    QString what;                                 // for the log
    std::vector<QAbstractButton *> buttons = {};  // disabled while it runs
    std::function<QString()> message = {};        // the snackbar on success, when given
};

// Runs `task` for `screen` with the client read as it starts (one action of a screen at a
// time: false when one runs) and never fails: its failure, a missing engine included, is
// the catalogue's text in an error snackbar.
bool runSyncAction(QWidget *screen, cells::Container &container, SyncAction action, kit::EngineTask task);

} // namespace tsy::sync
