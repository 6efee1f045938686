// What the program's entry does with Qt, on Linux and inside the Windows program alike: the
// application's facts and icon, then the plug-ins and the application's start.
#pragma once

#include <QStringList>

namespace tsy::host {

// Name, version "2.1.0+1", desktop entry, window icon and style of the QApplication just made.
void prepareApplication();

// The Qt plug-ins, then shell::app with the arguments (the program's path left out). The host
// only makes the window: whether it shows (not on a minimised start with a tray) is the
// application's decision.
void startApplication(QStringList arguments);

} // namespace tsy::host
