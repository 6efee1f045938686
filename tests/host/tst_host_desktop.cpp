#include "qt_desktop.h"
#include "qt_plugins.h"

#include "auth_fixture.h"

#include <QDesktopServices>
#include <QTemporaryDir>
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

// Stands in for the desktop: every address the system would have opened.
class RecordingHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void handle(const QUrl &url) { opened << url; }
};

const QStringList kHandledSchemes{"http", "https", "mailto", "file", "javascript", "data", "tessaryn-engine"};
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

    void urlOpenerOpensOnlyWebAndMailAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("https") << "https://example.org/a" << true;
        QTest::newRow("mailto") << "mailto:help@example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/plain,hi" << false;
        QTest::newRow("custom scheme") << "tessaryn-engine://run" << false;
        QTest::newRow("relative") << "logs/today.log" << false;
        QTest::newRow("empty") << "" << false;
    }
    void urlOpenerOpensOnlyWebAndMailAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        RecordingHandler handler;
        for (const auto &scheme : kHandledSchemes)
            QDesktopServices::setUrlHandler(scheme, &handler, "handle");
        host::QtUrlOpener opener;
        QCOMPARE(opener.open(QUrl(address)), opens);
        QCOMPARE(handler.opened, opens ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
        for (const auto &scheme : kHandledSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // A file address opens only as a folder the application names itself.
    void urlOpenerOpensAFolderOnlyThroughItsOwnCall()
    {
        QTemporaryDir dir;
        RecordingHandler handler;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "handle");
        host::QtUrlOpener opener;
        QVERIFY(!opener.open(QUrl::fromLocalFile(dir.path())));
        QVERIFY(!opener.openFolder(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(handler.opened.isEmpty());
        QVERIFY(opener.openFolder(dir.path()));
        QCOMPARE(handler.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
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
