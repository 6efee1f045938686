#include "qt_desktop.h"
#include "qt_plugins.h"
#include "shell/startup/app_entry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaryn"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The window closes only through the quit routine, which ends the loop itself.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program itself
    auto plugins = tsy::host::makeQtPlugins();
    plugins.trayIcon = std::make_shared<tsy::host::QtTrayIcon>();
    plugins.notifications = std::make_shared<tsy::host::DBusNotifications>();
    tsy::shell::app(arguments, std::move(plugins));
    return application.exec();
}
