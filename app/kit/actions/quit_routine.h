// The one routine that ends the application, as screens reach it: the shell owns it
// (it stops the engine, removes the tray icon and destroys the window) and installs it
// at start, since the kit and the features cannot see the shell.
#pragma once

#include "platform/cells/cells.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace tsy::kit {

using QuitRoutine = std::function<QCoro::Task<>(cells::Container &container)>;

void setQuitRoutine(QuitRoutine routine);

// The installed routine; empty when none was installed, and then nothing can end the
// application from a screen. Tests replace it.
extern const cells::Provider<QuitRoutine> quitRoutineProvider;

} // namespace tsy::kit
