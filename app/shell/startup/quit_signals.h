// SIGTERM, SIGINT and SIGHUP end the application through its quit routine, so the
// engine is asked to shut down and the program exits with 0, as after "Quit".
#pragma once

#include "platform/cells/cells.h"

namespace tsy::shell {

// Installs the handlers once per process (later calls do nothing). The handler only
// writes the signal's number into a socket pair; the event loop reads it and runs
// quitApplication(container). `container` must live as long as the process.
void routeQuitSignals(cells::Container &container);

} // namespace tsy::shell
