// The one routine that ends the application.
#pragma once

#include "platform/cells/cells.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace tsy::shell {

struct QuitState {
    bool quitting = false;  // from the first quitApplication on; never reset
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

} // namespace tsy::shell
