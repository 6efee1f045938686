/*
 * Works out folder paths from the environment passed in, by joining strings only, so the result
 * depends on that environment and, outside Windows, on Qt's home path when HOME is unset.
 */
#include "engine_connection/data_folders.h"

#include <QDir>

namespace tsy::engine {

QString joinPath(const QString &base, const QString &name)
{
    const QChar sep = QDir::separator();
    if (base.isEmpty())
        return name;
    // A slash counts as an ending on Windows too, where the separator is a backslash: "C:/data/"
    // and "logs" give "C:/data/logs".
    if (base.endsWith(sep) || base.endsWith(QLatin1Char('/')))
        return base + name;
    return base + sep + name;
}

QString dataDirectory(const QProcessEnvironment &environment)
{
    const QString explicitDir = environment.value(QStringLiteral("TSY_DATA_DIR"));
    if (!explicitDir.isEmpty())
        return explicitDir;
#ifdef Q_OS_WIN
    if (environment.contains(QStringLiteral("APPDATA")))
        return joinPath(environment.value(QStringLiteral("APPDATA")), QStringLiteral("Tessaryn"));
    const QString profile = environment.value(QStringLiteral("USERPROFILE"), QStringLiteral("."));
    return joinPath(joinPath(joinPath(profile, QStringLiteral("AppData")), QStringLiteral("Roaming")),
                    QStringLiteral("Tessaryn"));
#else
    QString base = environment.value(QStringLiteral("XDG_DATA_HOME"));
    // Empty counts the same as unset. With HOME=/home/u the result is then
    // /home/u/.local/share/Tessaryn.
    if (base.isEmpty()) {
        const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
        base = joinPath(joinPath(home, QStringLiteral(".local")), QStringLiteral("share"));
    }
    return joinPath(base, QStringLiteral("Tessaryn"));
#endif
}

QString engineLogsDirectory(const QProcessEnvironment &environment)
{
    return joinPath(dataDirectory(environment), QStringLiteral("logs"));
}

} // namespace tsy::engine
