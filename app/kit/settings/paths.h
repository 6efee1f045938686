// Where the user interface keeps its files inside the data folder.
#pragma once

#include "engine_connection/data_folders.h"

namespace tsy::kit {

inline QString uiDataDirectory() { return engine::dataDirectory(); }
inline QString uiLogsDirectory() { return engine::engineLogsDirectory(); }

} // namespace tsy::kit
