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
    tsy::shell::app(arguments, tsy::host::makeQtPlugins());
    return application.exec();
}
