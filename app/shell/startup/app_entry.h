// The entry point of the user interface: the host program hands it the command
// line and its plug-ins; it prepares logging, the preferences, the window, and
// then runs the root of the interface on "/startup".
#pragma once

#include "platform/cells/cells.h"
#include "platform/plugins/plugins.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tsy::shell {

class RootApp;

// ui.log's first line of a start: "starting Tessaryn <version> with arguments [...]", the
// arguments as a JSON array.
QString startLine(const QStringList &arguments);

// True when one argument is exactly "--minimized" (at any position).
bool startMinimizedFlag(const QStringList &arguments);

// Leaves full screen, maximised and minimised, sets 1280 × 800 centred, at least 960 × 640,
// the title "Tessaryn", then calls onReady. Given `workArea` (the screen's room without its
// panels), the window with its frame stays inside it: both sizes are bounded by it.
QCoro::Task<> prepareMainWindow(plugins::WindowManager &window, std::function<void()> onReady, QRect workArea = {});

// The start sequence inside `container`, whose pluginsProvider gives the host's
// plug-ins. Resumes with the root once it is in the window.
QCoro::Task<RootApp *> runApp(cells::Container &container, QStringList arguments);

// What the host calls: makes the application's container (kept for the process)
// with the plug-ins, and starts runApp without waiting.
void app(QStringList arguments, plugins::Plugins plugins);

} // namespace tsy::shell
