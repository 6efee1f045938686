/*
 * Works out the data folder from the environment, and the log folder under it.
 */
#include "shell/startup/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace tsy::shell {

// An empty variable counts as unset. TSY_DATA_DIR=/srv/t gives /srv/t as it stands;
// XDG_DATA_HOME=/d gives /d/Tessaryn.
QString uiDataDirectory()
{
    const QString env = qEnvironmentVariable("TSY_DATA_DIR");
    if (!env.isEmpty())
        return env;
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(QStringLiteral("Tessaryn"));
}

QString uiLogsDirectory() { return QDir(uiDataDirectory()).filePath(QStringLiteral("logs")); }

} // namespace tsy::shell
