/*
 * Makes the QApplication between the two start guard calls, sets its name, icon and style, starts
 * the application and runs the event loop.
 */
#include "qt_application.h"
#include "start_guard.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tsy::host::guardWindowStart();
    QApplication application(argc, argv);
    tsy::host::endWindowStartGuard();
    tsy::host::prepareApplication();

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program itself
    tsy::host::startApplication(std::move(arguments));
    return application.exec();
}
