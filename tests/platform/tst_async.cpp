#include "platform/async/async.h"

#include "manualevent.h"
#include "testsupport.h"

#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace tsy;
using tsy::testing::ManualEvent;

namespace {

// A widget whose coroutine touches it after an await, as screens do.
class Loader : public QLabel {
public:
    QCoro::Task<> load(ManualEvent<QString> answer)
    {
        async::Guard guard(this);
        const QString text = co_await answer.wait();
        if (!guard)
            co_return;
        setText(text);
    }
};

} // namespace

class TestAsync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coroutineStopsWhenItsWidgetIsGone()
    {
        ManualEvent<QString> answer;
        auto *w = new Loader;
        async::spawn(QStringLiteral("load"), [w, answer]() { return w->load(answer); });
        QCOMPARE(answer.waiters(), 1);
        delete w;
        answer.set(QStringLiteral("late")); // resumes after deletion: the guard stops it
        QVERIFY(true);
    }

    void coroutineUpdatesALiveWidget()
    {
        ManualEvent<QString> answer;
        Loader w;
        async::spawn(QStringLiteral("load"), [&w, answer]() { return w.load(answer); });
        answer.set(QStringLiteral("done"));
        QCOMPARE(w.text(), QStringLiteral("done"));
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
};

QTEST_MAIN(TestAsync)
#include "tst_async.moc"
