#include "platform/async/async.h"

#include "manualevent.h"
#include "testsupport.h"

#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <optional>
#include <stdexcept>

using namespace tsy;
using tsy::testing::ManualEvent;

namespace {

// What a Loader's coroutine did once its answer came: it resumed, and it went past its guard.
struct Trace {
    int resumed = 0;
    int applied = 0;
};

// A widget whose coroutine touches it after an await, as screens do.
class Loader : public QLabel {
public:
    QCoro::Task<> load(ManualEvent<QString> answer, Trace *trace = nullptr)
    {
        QPointer<Loader> self(this);
        const QString text = co_await answer.wait();
        if (trace)
            ++trace->resumed;
        if (!self)
            co_return;
        if (trace)
            ++trace->applied;
        setText(text);
    }
};

} // namespace

class Pinger : public QObject {
    Q_OBJECT
signals:
    void ping();
};

class TestAsync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coroutineStopsWhenItsWidgetIsGone()
    {
        ManualEvent<QString> answer;
        Trace trace;
        auto *w = new Loader;
        async::spawn(QStringLiteral("load"), [w, answer, &trace]() { return w->load(answer, &trace); });
        QCOMPARE(answer.waiters(), 1);
        delete w;
        answer.set(QStringLiteral("late")); // resumes after deletion: its check stops it
        QCOMPARE(answer.waiters(), 0);
        QCOMPARE(trace.resumed, 1);
        QCOMPARE(trace.applied, 0);
    }

    void coroutineUpdatesALiveWidget()
    {
        ManualEvent<QString> answer;
        Trace trace;
        Loader w;
        async::spawn(QStringLiteral("load"), [&w, answer, &trace]() { return w.load(answer, &trace); });
        answer.set(QStringLiteral("done"));
        QCOMPARE(w.text(), QStringLiteral("done"));
        QCOMPARE(trace.applied, 1);
    }

    void spawnLogsWhatATaskThrows()
    {
        testing::LogCapture logs;
        ManualEvent<int> later;
        async::spawn(QStringLiteral("refresh"), [later]() -> QCoro::Task<> {
            co_await later.wait();
            throw std::runtime_error("engine gone");
        });
        later.set(1);
        async::spawn(QStringLiteral("sync part"), [] { throw std::runtime_error("at once"); });
        QCOMPARE(logs.records().size(), size_t(2));
        QCOMPARE(logs.records()[0].message, QStringLiteral("refresh failed: engine gone"));
        QCOMPARE(logs.records()[0].level, log::Level::Severe);
        QCOMPARE(logs.records()[1].message, QStringLiteral("sync part failed: at once"));
    }

    void lifetimeTokenGoesDead()
    {
        auto token = std::make_unique<async::LifetimeToken>();
        auto watch = token->watch();
        QVERIFY(bool(watch));
        token.reset();
        QVERIFY(!bool(watch));
    }

    void openAndWaitGivesTheResultWithoutANestedLoop()
    {
        QDialog dialog;
        int result = -1;
        async::spawn(QStringLiteral("dialog"), [&]() -> QCoro::Task<> {
            result = co_await async::openAndWait(&dialog);
        });
        QVERIFY(dialog.isVisible());
        QCOMPARE(result, -1); // open() returned at once: no loop is running inside it
        dialog.accept();
        QCOMPARE(result, -1); // resumed from the event loop, not inside the dialog's signal
        QTRY_COMPARE(result, int(QDialog::Accepted));
    }

    void openAndWaitOnADeletedDialogGivesRejected()
    {
        auto *dialog = new QDialog;
        int result = -1;
        async::spawn(QStringLiteral("dialog"), [&]() -> QCoro::Task<> { result = co_await async::openAndWait(dialog); });
        delete dialog;
        QTRY_COMPARE(result, int(QDialog::Rejected));
    }

    // What ends a wait for a signal, and what may still arrive after it ended: a second
    // emission queued behind the first, the timer, the sender's end. Under the address
    // sanitizer a late delivery to a freed awaiter fails the test.
    void signalOrTimeout_data()
    {
        QTest::addColumn<int>("emissions");
        QTest::addColumn<bool>("destroySender");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one emission") << 1 << false << true;
        QTest::newRow("two emissions queued at once") << 2 << false << true;
        QTest::newRow("none: the time-out") << 0 << false << false;
        QTest::newRow("the sender destroyed") << 0 << true << false;
        QTest::newRow("emitted, then the sender destroyed") << 1 << true << true;
    }
    void signalOrTimeout()
    {
        QFETCH(int, emissions);
        QFETCH(bool, destroySender);
        QFETCH(bool, expected);
        auto *sender = new Pinger;
        std::optional<bool> result;
        async::spawn(QStringLiteral("wait"), [&]() -> QCoro::Task<> {
            result = co_await async::signalOrTimeout(sender, &Pinger::ping, std::chrono::milliseconds(30));
        });
        for (int i = 0; i < emissions; ++i)
            emit sender->ping();
        if (destroySender)
            delete sender;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, expected);
        QTest::qWait(60); // late deliveries and the timer run against the finished wait
        if (!destroySender)
            delete sender;
    }
};

QTEST_MAIN(TestAsync)
#include "tst_async.moc"
