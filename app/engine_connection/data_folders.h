// Where the application keeps its files.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace tsy::engine {

// The application's data folder. TSY_DATA_DIR when set and not empty (taken
// as is); otherwise the platform's per-user data folder joined with "Tessaryn":
// on Windows APPDATA (or USERPROFILE\AppData\Roaming), elsewhere
// $XDG_DATA_HOME (or ~/.local/share). Nothing is created here.
QString dataDirectory(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// <data folder>/logs: the UI log and engine-process.log.
QString engineLogsDirectory(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Joins two path parts with the platform's separator, without doubling it.
QString joinPath(const QString &base, const QString &name);

} // namespace tsy::engine
