#include "qt_application.h"

#include "qt_desktop.h"
#include "qt_plugins.h"
#include "shell/startup/app_entry.h"

#include <QApplication>
#include <QIcon>

namespace tsy::host {

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral(TSY_PRODUCT_NAME));
    QApplication::setApplicationVersion(QStringLiteral(TSY_FULL_VERSION));
    // The desktop matches the windows to tessaryn.desktop (its name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral(TSY_PROGRAM_NAME));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/app_icon.png")));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The window closes only through the quit routine, which ends the loop itself.
    QApplication::setQuitOnLastWindowClosed(false);
}

void startApplication(QStringList arguments)
{
    auto plugins = makeQtPlugins();
    plugins.trayIcon = std::make_shared<QtTrayIcon>();
    plugins.notifications = std::make_shared<DBusNotifications>();
    shell::app(std::move(arguments), std::move(plugins));
}

} // namespace tsy::host
