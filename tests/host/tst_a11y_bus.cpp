// The password field on the real accessibility bus: a private session bus with the
// AT-SPI bus and registry, the xcb platform under Xvfb, Qt's own bridge, and a listener
// that records every text event the application sends, as a screen reader would.
// Run by a11y_bus_test.sh, which starts what is needed (or reports that it cannot).
#include "kit/a11y/accessibility.h"
#include "kit/forms/form_field.h"
#include "platform/text/text.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace tsy;

namespace {
// Every object event on the accessibility bus, as "Member|arg|arg…".
class TextEventListener : public QObject {
    Q_OBJECT
public:
    QStringList payloads;
    QStringList changedTexts; // the text each TextChanged carried

public Q_SLOTS:
    void onSignal(const QDBusMessage &message)
    {
        QStringList parts;
        for (const QVariant &arg : message.arguments()) {
            if (arg.canConvert<QDBusVariant>())
                parts << arg.value<QDBusVariant>().variant().toString();
            else
                parts << arg.toString();
        }
        payloads << message.member() + QLatin1Char('|') + parts.join(QLatin1Char('|'));
        // TextChanged: detail ("insert" / "delete"), start, length, the text.
        if (message.member() == QLatin1String("TextChanged") && parts.size() > 3)
            changedTexts << parts.at(3);
    }
};

QString joined(const QStringList &payloads) { return payloads.join(QLatin1Char('\n')); }
} // namespace

class TestA11yBus : public QObject {
    Q_OBJECT

    std::optional<QDBusConnection> a11yBus_;
    TextEventListener listener_;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("TSY_A11Y_BUS_MISSING"))
            QSKIP(qPrintable(QStringLiteral("no accessibility bus here: ") + qEnvironmentVariable("TSY_A11Y_BUS_MISSING")));
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (run through a11y_bus_test.sh)");
        text::Localization::instance().setLanguage(text::Language::English);
        kit::a11y::install();
        QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                                QDBusConnection::sessionBus());
        const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
        QVERIFY2(address.isValid(), qPrintable(address.error().message()));
        a11yBus_ = QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y-listener"));
        QVERIFY(a11yBus_->isConnected());
        for (const char *member : {"TextChanged", "StateChanged"})
            QVERIFY(a11yBus_->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QLatin1String(member),
                                      &listener_, SLOT(onSignal(QDBusMessage))));
        // Tell the registry a reader listens to text changes; the application's bridge
        // sends them only then.
        QDBusInterface registry(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                                QStringLiteral("org.a11y.atspi.Registry"), *a11yBus_);
        for (const QString &event : {QStringLiteral("object:text-changed"), QStringLiteral("object:state-changed")}) {
            QDBusMessage reply = registry.call(QStringLiteral("RegisterEvent"), event, QStringList(), QString());
            if (reply.type() == QDBusMessage::ErrorMessage)
                reply = registry.call(QStringLiteral("RegisterEvent"), event);
            QVERIFY2(reply.type() != QDBusMessage::ErrorMessage, qPrintable(reply.errorMessage()));
        }
    }

    void cleanupTestCase()
    {
        a11yBus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-listener"));
    }

    // What is typed into a plain field goes out (the listener hears the bridge); what
    // is typed into the password field, hidden or shown, never does.
    void typedPasswordNeverReachesTheBus()
    {
        QWidget window;
        auto *plain = new kit::TextField([] { return QStringLiteral("E-mail"); });
        auto *password = new kit::PasswordField([] { return QStringLiteral("Password"); });
        auto *column = new QVBoxLayout(&window);
        column->addWidget(plain);
        column->addWidget(password);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The bridge comes up and learns of the listener asynchronously: type into the
        // plain field until its text is heard.
        plain->lineEdit()->setFocus();
        QVERIFY2(QTest::qWaitFor([&] {
                     QTest::keyClicks(plain->lineEdit(), QStringLiteral("q"));
                     QTest::qWait(100);
                     return listener_.changedTexts.contains(QStringLiteral("q"));
                 }, 20000),
                 "no text event from a plain field reached the bus");
        QTest::keyClicks(plain->lineEdit(), QStringLiteral("Zebra"));
        QTRY_VERIFY_WITH_TIMEOUT(listener_.changedTexts.join(QString()).contains(QStringLiteral("Zebra")), 10000);

        listener_.payloads.clear();
        listener_.changedTexts.clear();
        password->lineEdit()->setFocus();
        const QString secret = QStringLiteral("Xylophone#42");
        // With a reader on the bus, Qt's bridge hands each key to the registry first (a
        // reader may take it) and delivers it once answered: wait for the field's text.
        QTest::keyClicks(password->lineEdit(), secret);
        QTRY_COMPARE_WITH_TIMEOUT(password->text(), secret, 10000);
        password->setObscured(false);
        QTest::keyClicks(password->lineEdit(), QStringLiteral("Wk"));
        QTRY_COMPARE_WITH_TIMEOUT(password->text(), secret + QStringLiteral("Wk"), 10000);
        password->lineEdit()->setText(QStringLiteral("Vortex"));
        // A marker typed after it into the plain field: once it is heard, everything
        // the password field could have sent has been delivered.
        plain->lineEdit()->setFocus();
        QTest::keyClicks(plain->lineEdit(), QStringLiteral("M"));
        QTRY_VERIFY_WITH_TIMEOUT(listener_.changedTexts.contains(QStringLiteral("M")), 10000);
        const QString heard = listener_.changedTexts.join(QLatin1Char('\n'));
        QCOMPARE(listener_.changedTexts.last(), QStringLiteral("M"));
        for (const QChar c : secret + QStringLiteral("WkVortex")) {
            if (c.isLetterOrNumber() || c == QLatin1Char('#'))
                QVERIFY2(!heard.contains(c), qPrintable(QStringLiteral("'%1' was heard: %2").arg(c).arg(heard)));
        }
    }

    // A row that becomes the selected one of a list is reported selected on the bus
    // (the palette's rows, the sidebar's items).
    void selectedRowIsReported()
    {
        QWidget list;
        kit::a11y::setKind(&list, kit::a11y::Kind::list);
        list.setAccessibleName(QStringLiteral("Commands"));
        auto *column = new QVBoxLayout(&list);
        QList<QLabel *> rows;
        for (const char *title : {"Dashboard", "Search"}) {
            auto *row = new QLabel(QLatin1String(title));
            kit::a11y::setKind(row, kit::a11y::Kind::listItem);
            row->setAccessibleName(QLatin1String(title));
            column->addWidget(row);
            rows << row;
        }
        kit::a11y::setSelected(rows[0], true);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        listener_.payloads.clear();
        kit::a11y::setSelected(rows[0], false);
        kit::a11y::setSelected(rows[1], true);
        QTRY_VERIFY_WITH_TIMEOUT(joined(listener_.payloads).contains(QStringLiteral("StateChanged|selected|1|")), 5000);
    }
};

QTEST_MAIN(TestA11yBus)
#include "tst_a11y_bus.moc"
