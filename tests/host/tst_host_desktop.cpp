#include "qt_desktop.h"

#include "auth_fixture.h"

#include <QTest>

using namespace tsy;

namespace {
// True when the task failed with std::runtime_error.
QCoro::Task<bool> failsWith(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const std::runtime_error &) {
        co_return true;
    }
    co_return false;
}
bool fails(QCoro::Task<> task) { return testing::run(failsWith(std::move(task))); }
} // namespace

class TestHostDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bodyIsNeverMarkup()
    {
        const QString body = QStringLiteral("<a href=\"x\">3</a> & more");
        QCOMPARE(host::DBusNotifications::bodyForServer(body, true),
                 QStringLiteral("&lt;a href=&quot;x&quot;&gt;3&lt;/a&gt; &amp; more"));
        QCOMPARE(host::DBusNotifications::bodyForServer(body, false), body);
    }

    void withoutADesktopSetUpFailsCleanly()
    {
        // The offscreen test platform has no notification area, and no session bus is given.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        host::QtTrayIcon tray;
        QVERIFY(fails(tray.setIcon(QStringLiteral(":/assets/images/tray_icon.ico"))));
        QVERIFY(fails(tray.setContextMenu({})));
        testing::run(tray.destroy()); // harmless without an icon

        host::DBusNotifications notifications;
        QVERIFY(fails(notifications.setUp(QStringLiteral("Tessaryn"), QStringLiteral("requireCreate"))));
        plugins::NotificationRequest request;
        request.title = QStringLiteral("A");
        QVERIFY(fails(notifications.show(request)));
    }
};

QTEST_MAIN(TestHostDesktop)
#include "tst_host_desktop.moc"
