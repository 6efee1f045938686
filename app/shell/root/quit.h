// The one routine that ends the application.
#pragma once

#include "platform/cells/cells.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace tsy::shell {

struct QuitState {
    bool quitting = false;  // from the first quitApplication on; never reset
    bool asking = false;    // quitAfterAsking's question is open
    bool trayReady = false; // set by the tray controller once its icon is in place
    std::chrono::milliseconds engineStopTimeout{6000};
    std::chrono::milliseconds lastWritesTimeout{2000}; // kit::LastWrites, before the engine stops
};

// Kept for the whole run; the tray controller reads and sets it too.
extern const cells::Provider<std::shared_ptr<QuitState>> quitStateProvider;

// Lets the screens' last writes finish (kit::LastWrites, at most lastWritesTimeout), then
// stops the engine (waiting at most engineStopTimeout; a time-out or an error is
// ignored), removes the tray icon when there is one, turns prevent-close off and
// destroys the window, after which the host leaves its event loop with code 0.
// A second call while the first runs returns at once.
QCoro::Task<> quitApplication(cells::Container &container);

// A quit the user asked for (the window closed, the tray's Quit). While a screen holds edits
// the engine has not taken (kit::LastWrites), it asks first, as an editor does: "Save and
// quit" sends them and quits once none is left unsent (a failure keeps the window, its
// screen telling why), "Quit without saving" drops them and quits, "Cancel" stays. The
// question is asked once at a time; without unsent edits it quits at once.
QCoro::Task<> quitAfterAsking(cells::Container &container);

} // namespace tsy::shell
