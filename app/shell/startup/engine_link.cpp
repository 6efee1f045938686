/*
 * Ties the engine connection's folders to the shell's, so both share one data folder.
 */
#include "shell/startup/engine_link.h"

#include "shell/startup/paths.h"

namespace tsy::engine {
QString dataDirectory() { return shell::uiDataDirectory(); }
QString engineLogsDirectory() { return shell::uiLogsDirectory(); }
} // namespace tsy::engine
