// Where the user interface keeps its files inside the data folder.
#pragma once

#include <QString>

namespace tsy::shell {

// The data folder (TSY_DATA_DIR, else $XDG_DATA_HOME/Tessaryn).
QString uiDataDirectory();
// The "logs" folder of the data folder, where ui.log lives.
QString uiLogsDirectory();

} // namespace tsy::shell
