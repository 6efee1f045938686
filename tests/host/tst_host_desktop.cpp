/*
 * Checks how the host's link opener, notifications and tray icon deal with the desktop, without
 * touching the real one. Links go to a recording handler registered with QDesktopServices, so a
 * test sees both the returned answer and what would have been opened. Notifications travel over a
 * private D-Bus daemon: the plug-in calls Notify on one connection, the test's server records it
 * on another, and a click comes back as an ActionInvoked signal. The last test takes the session
 * bus address away and expects set-up to fail with an exception.
 */
#include "qt_desktop.h"
#include "qt_plugins.h"

#include "auth_fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace tsy;

namespace {
// True when the task failed with std::runtime_error.
QCoro::Task<bool> failsWith(QCoro::Task<> task)
{
    // Only std::runtime_error counts as the expected failure; an exception of another type leaves
    // the coroutine and reaches the caller. A task that ends normally gives false.
    try {
        co_await task;
    } catch (const std::runtime_error &) {
        co_return true;
    }
    co_return false;
}
bool fails(QCoro::Task<> task) { return testing::run(failsWith(std::move(task))); }

// A notification server of the test's own: records each Notify and answers the
// capabilities it is told to advertise.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Keeps the four Notify arguments the tests compare; the other four are dropped.
    struct Notified {
        QString appName, summary, body;
        QStringList actions;
    };
    QStringList capabilities;
    std::vector<Notified> notified;
    // Post-incremented in Notify, so the first notification gets id 41 and the second 42. The
    // clicks in the test rely on these numbers.
    uint nextId = 41;

public Q_SLOTS:
    // The slots are exported as they stand, so their names, parameter types and parameter order
    // form the D-Bus interface a client calls. Renaming one, or changing a type, makes the call
    // fail to match.
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        notified.push_back({appName, summary, body, actions});
        return nextId++;
    }
};

// A session bus of the test's own (a real dbus-daemon child), with the server on one
// connection and the plug-in on another.
struct PrivateBus {
    QProcess daemon;
    QString address;
    NotificationServer server;
    std::optional<QDBusConnection> serverBus;
    std::optional<QDBusConnection> clientBus;

    // Returns false as soon as a step fails or takes more than five seconds to show progress. The
    // two connections are set only after the address has been read, so clientBus may be
    // dereferenced only after a true result.
    bool start(const QStringList &capabilities)
    {
        // With --nofork the daemon stays this process's direct child, so the destructor's kill()
        // reaches it; --print-address writes the address to the output read below.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!daemon.waitForStarted(5000))
            return false;
        // Output may arrive in pieces, so one readyRead is not enough: the loop goes on until a
        // whole line is there.
        while (!daemon.canReadLine())
            if (!daemon.waitForReadyRead(5000))
                return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        // Qt keeps connections by name. Two different names give two separate connections, so
        // calls and signals really pass through the daemon.
        serverBus = QDBusConnection::connectToBus(address, QStringLiteral("notification-server"));
        clientBus = QDBusConnection::connectToBus(address, QStringLiteral("notification-client"));
        server.capabilities = capabilities;
        // The object is registered before the service name is taken, so a client that finds the
        // name also finds the object behind it.
        return serverBus->isConnected() && clientBus->isConnected()
               && serverBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                            QDBusConnection::ExportAllSlots)
               && serverBus->registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // What a server sends when the user clicks a notification.
    void click(uint id)
    {
        // The signal carries the notification's id and the action key. The key "default" is the
        // one the test expects as the first entry of the actions sent with a clickable
        // notification.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        serverBus->send(signal);
    }
    // Dropping the optionals releases only these handles; Qt's own named entries go with
    // disconnectFromBus(). Without that, the next data row would ask for the same names and get
    // the old connections, to a daemon already killed. The daemon goes last and is waited for, so
    // QProcess is not destroyed while it runs.
    ~PrivateBus()
    {
        serverBus.reset();
        clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-client"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }
};

// Stands in for the desktop: every address the system would have opened.
class RecordingHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it must stay a slot
    // called "handle" that takes a QUrl.
    void handle(const QUrl &url) { opened << url; }
};

// Holds the refused schemes as well as the accepted ones, so an address wrongly let through lands
// in the recorder instead of starting a program.
const QStringList kHandledSchemes{"http", "https", "mailto", "file", "javascript", "data", "tessaryn-engine"};
} // namespace

class TestHostDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A server that reads markup gets the body escaped, quotes included; one that does not gets it
    // unchanged, since it would show the entities literally.
    void bodyIsNeverMarkup()
    {
        const QString body = QStringLiteral("<a href=\"x\">3</a> & more");
        QCOMPARE(host::DBusNotifications::bodyForServer(body, true),
                 QStringLiteral("&lt;a href=&quot;x&quot;&gt;3&lt;/a&gt; &amp; more"));
        QCOMPARE(host::DBusNotifications::bodyForServer(body, false), body);
    }

    // Three schemes open and the other six rows are refused, among them a relative path and an
    // empty address, which have no scheme at all.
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
        // The return value alone would not show that a refused address stayed away from the
        // system, so the recorder must be empty too.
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
        // The same existing folder is refused by open() and accepted by openFolder() further down,
        // so the difference lies in the call and not in the path. A missing folder is refused even
        // there.
        QVERIFY(!opener.open(QUrl::fromLocalFile(dir.path())));
        QVERIFY(!opener.openFolder(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(handler.opened.isEmpty());
        QVERIFY(opener.openFolder(dir.path()));
        QCOMPARE(handler.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // Both rows send the same body; only the advertised capabilities differ, and "body-markup"
    // decides whether it arrives escaped.
    void notificationsOverThePrivateBus_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("sentBody");
        const QString body = QStringLiteral("<b>3</b> new & \"fresh\"");
        QTest::newRow("server reads markup") << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                             << QStringLiteral("&lt;b&gt;3&lt;/b&gt; new &amp; &quot;fresh&quot;");
        QTest::newRow("plain-text server") << QStringList{QStringLiteral("body"), QStringLiteral("actions")} << body;
    }
    void notificationsOverThePrivateBus()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, sentBody);
        PrivateBus bus;
        QVERIFY(bus.start(capabilities));
        const QDBusConnection client = *bus.clientBus;
        // The plug-in is given a function that returns the connection. It captures a copy, which
        // is a handle to the same connection. Declared after the bus, the plug-in and the copy are
        // destroyed before it.
        host::DBusNotifications notifications([client] { return client; });
        // The name is a temporary made at run time: the set-up must keep its own copy.
        testing::run(notifications.setUp(QString::fromUtf8("Tessa") + QString::fromUtf8("ryn"),
                                         QStringLiteral("requireCreate")));

        // Shared and captured by value, so the list stays valid for as long as the click callback
        // is kept.
        auto opened = std::make_shared<QStringList>();
        plugins::NotificationRequest request;
        request.id = QStringLiteral("n1");
        request.title = QStringLiteral("Veille");
        request.body = QStringLiteral("<b>3</b> new & \"fresh\"");
        request.onClick = [opened] { opened->append(QStringLiteral("/saved/s1")); };
        testing::run(notifications.show(request));
        plugins::NotificationRequest quiet;
        quiet.title = QStringLiteral("Quiet");
        testing::run(notifications.show(quiet));

        QCOMPARE(bus.server.notified.size(), std::size_t(2));
        const auto &first = bus.server.notified.at(0);
        QCOMPARE(first.appName, QStringLiteral("Tessaryn"));
        QCOMPARE(first.summary, QStringLiteral("Veille"));
        QCOMPARE(first.body, sentBody);
        QCOMPARE(first.actions.value(0), QStringLiteral("default"));
        // The list alternates key and label, so two entries mean one action.
        QCOMPARE(first.actions.size(), 2);
        QCOMPARE(bus.server.notified.at(1).appName, QStringLiteral("Tessaryn"));
        QVERIFY(bus.server.notified.at(1).actions.isEmpty()); // nothing to open: no action offered

        // Signals from one sender arrive in order, so once the click on 41 has been heard, the one
        // on 42 has been handled as well.
        bus.click(42); // the quiet one: no route
        bus.click(41);
        QVERIFY(testing::waitUntil([&] { return !opened->isEmpty(); }));
        bus.click(41); // a click is taken once
        bus.click(99); // an unknown notification
        // Nothing should happen after these clicks, so there is no condition to wait for; a short
        // spell of the event loop gives a wrong second opening time to show up in the comparison.
        QTest::qWait(50);
        QCOMPARE(*opened, QStringList{QStringLiteral("/saved/s1")});
    }

    // Removing the variable affects the whole process, so a test that needs the session bus cannot
    // come after this one.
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
        // After a failed set-up, show() must report failure too instead of dropping the
        // notification silently.
        QVERIFY(fails(notifications.show(request)));
    }
};

QTEST_MAIN(TestHostDesktop)
#include "tst_host_desktop.moc"
