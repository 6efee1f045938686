/*
 * Exercises the cells through real containers: how a value is built, cached, rebuilt when what it
 * watches changes, kept or dropped once unwatched, and how failures and late answers end. Most
 * tests make their own Container, so cell state does not pass between them, but the providers, the
 * build counters and the `gate` pointer are shared by the whole program. Loads suspend on the
 * event that `gate` points at when their build starts, so a test sets the gate first, then
 * listens, then gives the answer. Setting the event resumes the load at once, which is why many
 * checks need no event loop.
 */
#include "platform/cells/cells.h"

#include "manualevent.h"
#include "testsupport.h"

#include <QLabel>
#include <QTest>

#include <stdexcept>

using namespace tsy::cells;
using tsy::testing::LogCapture;
using tsy::testing::ManualEvent;

namespace {

// A counter that the tests change by hand.
class Counter : public Notifier<int> {
public:
    Counter() : Notifier<int>(0) {}
    void increment() { setState(state() + 1); }
    void set(int v) { setState(v); }
};

// Shared by several providers, so a test that counts must know which of them it builds. init()
// sets both back to 0 before each test and each data row.
int builds = 0;
int disposals = 0;

const NotifierProvider<Counter> counterProvider{"counter", [](Ref) { return std::make_shared<Counter>(); }};

// Twice the counter, so a counter of 4 reads as 8. The dispose callback is registered anew by each
// build, so `disposals` counts builds torn down, not cells. Without AutoDispose the cell stays
// when nobody watches it.
const Provider<int> doubledProvider{"doubled", [](Ref ref) {
                                        ++builds;
                                        ref.onDispose([] { ++disposals; });
                                        return ref.watch(counterProvider) * 2;
                                    }};

// Watches nothing, so a second build can only mean that the cell was dropped and made again.
const Provider<int> autoProvider{"auto", [](Ref ref) {
                                     ++builds;
                                     ref.onDispose([] { ++disposals; });
                                     return 7;
                                 },
                                 AutoDispose};

// Points at an event that is local to the running test. loadScreen() reads it as well, and both
// dereference it unchecked, so it must be set before a build of either can start.
ManualEvent<int> *gate = nullptr; // the current gate of loadProvider

// Puts the counter in the hundreds and the answer in the units, so a result tells which build gave
// it: counter 3 and answer 5 make 305.
const FutureProvider<int> loadProvider{"load", [](Ref ref) -> QCoro::Task<int> {
                                           ++builds;
                                           const int base = ref.watch(counterProvider);
                                           // Copied before the build suspends; copies share one
                                           // event. A test may then point `gate` at a second event
                                           // without moving a load that already waits on the
                                           // first.
                                           ManualEvent<int> g = *gate;
                                           const int v = co_await g.wait();
                                           co_return base * 100 + v;
                                       }};

// The unreachable co_return makes the lambda a coroutine, so the throw ends up in the task instead
// of coming out of the call.
const FutureProvider<int> failingProvider{"failing", [](Ref) -> QCoro::Task<int> {
                                              throw std::runtime_error("boom");
                                              co_return 0;
                                          }};

const ProviderFamily<QString, QString> greetingFamily{"greeting", [](Ref, const QString &name) {
                                                          ++builds;
                                                          return QStringLiteral("hello ") + name;
                                                      },
                                                      AutoDispose};

// Counts the reads of both providers below, so a later read gives a higher number. init() leaves
// it alone; the test that uses it sets it to 0 itself.
int dataReads = 0;
const FutureProvider<int> countedReadProvider{"countedRead", [](Ref) -> QCoro::Task<int> { co_return ++dataReads; }};
// Member 7 gives 7000 and a few, so dividing by 1000 yields the argument again, as long as there
// are fewer than 1000 reads.
const FutureFamily<int, int> countedFamily{"countedFamily", [](Ref, const int &arg) -> QCoro::Task<int> {
                                               co_return arg * 1000 + ++dataReads;
                                           }};

// Screen data dropped when unwatched: it loads what its gate gives (below 0: fails) and
// depends on a plain AutoDispose cell.
int screenBuilds = 0;
int screenInputBuilds = 0;
// Its own value hardly matters: being AutoDispose, it exists only as long as some build holds it,
// which shows whether a screen cell has let go of its inputs.
const Provider<int> screenInputProvider{"screenInput", [](Ref) { return ++screenInputBuilds; }, AutoDispose};

// Takes the Ref by value, since the coroutine frame outlives the call that started it. The watch
// comes before the await, so the input is held while the load is still waiting. With an offset of
// 4000 and an answer of 1 the cell holds 4001.
QCoro::Task<int> loadScreen(Ref ref, int offset)
{
    ++screenBuilds;
    ref.watch(screenInputProvider);
    ManualEvent<int> g = *gate;
    const int v = co_await g.wait();
    if (v < 0)
        throw std::runtime_error("engine down");
    co_return offset + v;
}
const FutureProvider<int> screenProvider{"screen", [](Ref ref) { return loadScreen(std::move(ref), 0); }, AutoDispose};
const FutureFamily<int, int> screenFamily{"screenFamily",
                                          [](Ref ref, const int &arg) { return loadScreen(std::move(ref), arg * 1000); },
                                          AutoDispose};

// Row 0 of a table: the single cell; row 1: a family member.
const FutureProvider<int> &screenCell(int which) { return which == 0 ? screenProvider : screenFamily(4); }

// Watches `cell` until it holds `answer`, then leaves it.
void visit(Container &c, const FutureProvider<int> &cell, int answer)
{
    // The subscription ends on return, but no turn passes here, so the caller decides whether the
    // cell is watched again before the disposal check runs. `gate` goes back to null because `g`
    // dies with this call; a test that starts another load has to set its own.
    ManualEvent<int> g;
    gate = &g;
    auto sub = c.listen(cell, [](const AsyncValue<int> &) {});
    g.set(answer);
    gate = nullptr;
}

void turn()
{
    // The disposal check is queued on the next turn; a second turn shows nothing more came.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Locals are declared in an order that matters: subscriptions and widgets after the container they
// listen to, so that they end before it does.
class TestCells : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Neither `gate` nor `dataReads` is reset here; the tests that need them set them.
        builds = 0;
        disposals = 0;
        screenBuilds = 0;
        screenInputBuilds = 0;
    }

    void plainCellIsBuiltOnceAndCached()
    {
        Container c;
        QCOMPARE(c.read(doubledProvider), 0);
        QCOMPARE(c.read(doubledProvider), 0);
        QCOMPARE(builds, 1);
    }

    // The first build happens in listen() and is not reported. Then the counter goes to 1 and to
    // 5, which gives 2 and 10: three builds in all, with the first two torn down.
    void dependencyChangeRebuildsDependentsAndNotifies()
    {
        Container c;
        QList<int> seen;
        auto sub = c.listen(doubledProvider, [&](int v) { seen << v; });
        c.notifier(counterProvider)->increment();
        c.notifier(counterProvider)->set(5);
        QCOMPARE(seen, (QList<int>{2, 10}));
        QCOMPARE(builds, 3);
        QCOMPARE(disposals, 2); // each rebuild tears down the previous build
    }

    // With no listener the test asks only that the next read is right; whether the rebuild ran at
    // the change or at the read is left open.
    void unwatchedDependentIsRebuiltOnNextRead()
    {
        Container c;
        QCOMPARE(c.read(doubledProvider), 0);
        c.notifier(counterProvider)->set(4);
        QCOMPARE(c.read(doubledProvider), 8);
    }

    void listenFiresImmediatelyWhenAsked()
    {
        Container c;
        int got = -1;
        // The last argument asks for a call with the current value during listen() itself; without
        // it a listener hears changes only.
        auto sub = c.listen(counterProvider, [&](int v) { got = v; }, true);
        QCOMPARE(got, 0);
        sub.reset();
        c.notifier(counterProvider)->set(3);
        QCOMPARE(got, 0); // no callback after the subscription ended
    }

    void refListenRunsSideEffectsWhileTheBuildLives()
    {
        Container c;
        // The provider below is static and outlives this call, so its lambdas may not refer to
        // locals. The list is static for that reason and has to be cleared first.
        static QList<int> effects;
        effects.clear();
        static const Provider<int> observer{"observer", [](Ref ref) {
                                                ref.listen(counterProvider, [](int v) { effects << v; });
                                                return 1;
                                            }};
        QCOMPARE(c.read(observer), 1);
        c.notifier(counterProvider)->set(9);
        // Only the change is heard: ref.listen() does not report the 0 the counter held when the
        // build ran.
        QCOMPARE(effects, QList<int>{9});
    }

    void unwatchedAutoDisposeCellGoesOnNextTurnAndIsBuiltAnew()
    {
        Container c;
        {
            auto sub = c.listen(autoProvider, [](int) {});
            QCOMPARE(c.read(autoProvider), 7);
        }
        QVERIFY(c.exists(autoProvider)); // not within the same turn
        QCOMPARE(disposals, 0);
        QCoreApplication::processEvents();
        QVERIFY(!c.exists(autoProvider));
        QCOMPARE(disposals, 1);

        // The cell was really gone, not just idle, so watching it runs the build a second time.
        auto again = c.listen(autoProvider, [](int) {}, true);
        QCOMPARE(builds, 2);
    }

    void rewatchWithinTheSameTurnKeepsTheCell()
    {
        Container c;
        {
            auto sub = c.listen(autoProvider, [](int) {});
        }
        // The disposal check was already queued when the first subscription ended, but by the time
        // it runs the cell is watched again.
        auto sub = c.listen(autoProvider, [](int) {}); // a page switch that watches again
        QCoreApplication::processEvents();
        QVERIFY(c.exists(autoProvider));
        QCOMPARE(builds, 1);
    }

    // Left with data, a future cell keeps it (and lets go of its inputs); watched again, it
    // gives that data at once, refreshing, and reads once more.
    void unwatchedDataIsKeptAndReadAgainOnReturn_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("future cell") << 0;
        QTest::newRow("family member") << 1;
    }
    // The two rows hold 1 and 4001 after the first visit, so the checks take the value modulo 1000
    // to fit both.
    void unwatchedDataIsKeptAndReadAgainOnReturn()
    {
        QFETCH(int, which);
        const auto &cell = screenCell(which);
        Container c;
        visit(c, cell, 1);
        turn();
        QVERIFY(c.exists(cell));
        QVERIFY(!c.exists(screenInputProvider)); // what the build held went with it
        QCOMPARE(screenBuilds, 1);

        ManualEvent<int> second;
        // Set before listen(), because listening starts the second read straight away.
        gate = &second;
        QList<AsyncValue<int>> seen;
        auto sub = c.listen(cell, [&](const AsyncValue<int> &v) { seen << v; }, true);
        // A single call, although a new read began: it carries the kept value already marked as
        // refreshing, with no empty loading state before it.
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].isRefreshing());
        QCOMPARE(seen[0].value() % 1000, 1);
        QCOMPARE(screenBuilds, 2);
        QVERIFY(c.exists(screenInputProvider));
        second.set(2);
        QVERIFY(!seen.last().isLoading());
        QCOMPARE(seen.last().value() % 1000, 2);
        // Extra turns show that coming back causes one new read and not a further one later.
        turn();
        QCOMPARE(screenBuilds, 2);
    }

    // After the delay the cell is gone and the next watch loads from scratch.
    void keptDataGoesAfterTheDelay_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("future cell, shortened delay") << 0 << 5;
        QTest::newRow("family member, shortened delay") << 1 << 5;
        QTest::newRow("no delay: the next turn") << 0 << 0;
    }
    // With a delay the kept cell is polled for until it goes; with none it must be gone after a
    // single turn.
    void keptDataGoesAfterTheDelay()
    {
        QFETCH(int, which);
        QFETCH(int, delayMs);
        const auto &cell = screenCell(which);
        Container c;
        c.setKeepUnwatchedFor(std::chrono::milliseconds(delayMs));
        visit(c, cell, 1);
        // Checked before the polling below, which would also accept a cell that went several turns
        // later.
        if (delayMs == 0) {
            QCoreApplication::processEvents();
            QVERIFY(!c.exists(cell));
        }
        QTRY_VERIFY(!c.exists(cell));

        ManualEvent<int> second;
        gate = &second;
        AsyncValue<int> last;
        auto sub = c.listen(cell, [&](const AsyncValue<int> &v) { last = v; }, true);
        // Unlike a return within the delay, there is no old value to show meanwhile.
        QVERIFY(last.isLoading());
        QVERIFY(!last.hasValue());
        QCOMPARE(screenBuilds, 2);
        second.set(3);
        QCOMPARE(last.value() % 1000, 3);
    }

    // Only data is kept: a failed or unfinished read goes on the next turn, as a plain
    // cell does.
    void onlyDataIsKept_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("data") << 1 << true;
        QTest::newRow("error") << -1 << false;
        QTest::newRow("still loading") << 0 << false;
    }
    // The answer picks the state in which the cell is left: 1 gives data, -1 makes loadScreen()
    // throw, and 0 means the gate is never set, so the read is still waiting.
    void onlyDataIsKept()
    {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        Container c;
        ManualEvent<int> g;
        gate = &g;
        {
            auto sub = c.listen(screenProvider, [](const AsyncValue<int> &) {});
            if (answer != 0)
                g.set(answer);
        }
        turn();
        QCOMPARE(c.exists(screenProvider), kept);
        if (answer == 0)
            g.set(1); // the dropped read ends; nothing stores it
        // The late answer resumes the abandoned read, and that must not bring the cell back.
        QCOMPARE(c.exists(screenProvider), kept);
    }

    // A page switch that unwatches and watches again within one turn reads once.
    void rewatchWithinTheSameTurnReadsOnce()
    {
        Container c;
        visit(c, screenProvider, 1);
        AsyncValue<int> last;
        // No gate is set here, since visit() cleared it and no second build is meant to start.
        auto sub = c.listen(screenProvider, [&](const AsyncValue<int> &v) { last = v; }, true);
        turn();
        QCOMPARE(screenBuilds, 1);
        QVERIFY(!last.isLoading());
        QCOMPARE(last.value(), 1);
    }

    // An invalidation (an event, Retry elsewhere, a restored backup) of a kept cell reads
    // nothing while nobody watches; the return reads once and shows the kept data meanwhile.
    void invalidatedWhileKeptReadsOnceOnReturn_data()
    {
        QTest::addColumn<bool>("allData");
        QTest::newRow("invalidate") << false;
        QTest::newRow("invalidateDataCells") << true;
    }
    // Both ways of invalidating must treat an unwatched cell alike. The build count stays at 1
    // until the listen below, where it becomes 2.
    void invalidatedWhileKeptReadsOnceOnReturn()
    {
        QFETCH(bool, allData);
        Container c;
        visit(c, screenProvider, 1);
        turn();
        if (allData)
            c.invalidateDataCells();
        else
            c.invalidate(screenProvider);
        // Gives a read wrongly started by the invalidation the chance to show up in the count.
        turn();
        QVERIFY(c.exists(screenProvider));
        QCOMPARE(screenBuilds, 1);

        ManualEvent<int> second;
        gate = &second;
        AsyncValue<int> last;
        auto sub = c.listen(screenProvider, [&](const AsyncValue<int> &v) { last = v; }, true);
        QVERIFY(last.isRefreshing());
        QCOMPARE(last.value(), 1);
        QCOMPARE(screenBuilds, 2);
        second.set(2);
        QCOMPARE(last.value(), 2);
    }

    // A cell built on a kept one watches it again: the kept one reads again too.
    void dependentWatchingAKeptCellReadsItAgain()
    {
        Container c;
        // Shows -1 while there is no value, so the test can tell kept data from a load that starts
        // empty.
        static const Provider<int> shownProvider{"shown", [](Ref ref) {
                                                     const auto v = ref.watch(screenProvider);
                                                     return v.hasValue() ? v.value() : -1;
                                                 },
                                                 AutoDispose};
        ManualEvent<int> first;
        gate = &first;
        {
            auto sub = c.listen(shownProvider, [](int) {});
            first.set(1);
        }
        turn();
        // The plain cell goes as AutoDispose says; the future cell beneath it holds data and is
        // kept.
        QVERIFY(!c.exists(shownProvider));
        QVERIFY(c.exists(screenProvider));

        ManualEvent<int> second;
        gate = &second;
        int shown = 0;
        auto sub = c.listen(shownProvider, [&](int v) { shown = v; }, true);
        // The new build of the upper cell finds the kept 1 at once, not -1, while the lower cell
        // already reads again.
        QCOMPARE(shown, 1);
        QCOMPARE(screenBuilds, 2);
        second.set(2);
        QCOMPARE(shown, 2);
    }

    // Every future cell reads again, a family's members too; services and state machines
    // stay as they are.
    void invalidateDataCellsReadsEveryFutureCellAgain()
    {
        Container c;
        dataReads = 0;
        builds = 0;
        // The three subscriptions keep their cells watched, so the invalidation makes the future
        // cells read at once instead of waiting for somebody to return.
        QList<AsyncValue<int>> seen;
        auto plain = c.listen(doubledProvider, [](int) {});
        auto single = c.listen(countedReadProvider, [&](const AsyncValue<int> &v) { seen << v; });
        auto member = c.listen(countedFamily(7), [](const AsyncValue<int> &) {});
        QTRY_VERIFY(c.read(countedReadProvider).hasData() && c.read(countedFamily(7)).hasData());
        // Both counts are taken once the first loads have settled, so that the differences below
        // come from the counter change and the invalidation alone.
        const int readsBefore = dataReads;
        const int plainBuilds = builds;
        c.notifier(counterProvider)->set(3);
        const int counterBuilds = builds;
        QCOMPARE(counterBuilds, plainBuilds + 1); // the counter change itself rebuilt the doubled cell

        const int shownBefore = c.read(countedReadProvider).value();
        c.invalidateDataCells();
        // One more read for the single cell and one for the family member.
        QTRY_COMPARE(dataReads, readsBefore + 2);
        QTRY_VERIFY(c.read(countedReadProvider).hasData() && !c.read(countedReadProvider).isLoading());
        QVERIFY(c.read(countedReadProvider).value() > shownBefore);
        QCOMPARE(seen.last().value(), c.read(countedReadProvider).value());
        QCOMPARE(c.read(countedFamily(7)).value() / 1000, 7);
        // The doubled cell was not rebuilt, and the counter still holds 3; a notifier made anew
        // would be back at 0.
        QCOMPARE(builds, counterBuilds);
        QCOMPARE(c.read(counterProvider), 3);
    }

    void futureLoadsThenHoldsData()
    {
        Container c;
        ManualEvent<int> g;
        gate = &g;
        QList<AsyncValue<int>> seen;
        auto sub = c.listen(loadProvider, [&](const AsyncValue<int> &v) { seen << v; }, true);
        QVERIFY(seen.last().isLoading());
        QVERIFY(!seen.last().hasValue());
        // The counter is 0, so the result is 0 * 100 + 4.
        g.set(4);
        QVERIFY(seen.last().hasData());
        QCOMPARE(seen.last().value(), 4);
    }

    void futureErrorBecomesAnErrorValue()
    {
        Container c;
        // The read itself does not throw. For a future cell the exception is stored in the value,
        // and the reader decides what to do with it.
        auto v = c.read(failingProvider);
        QVERIFY(v.hasError());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(v.error()));
    }

    // However the build fails, before or after it suspends, the cell settles on an error value.
    void thrownFutureBuildBecomesAnErrorValue_data()
    {
        QTest::addColumn<int>("when");
        QTest::newRow("before the task exists") << 0;
        QTest::newRow("in the task, before suspending") << 1;
        QTest::newRow("in the task, after resuming") << 2;
    }
    void thrownFutureBuildBecomesAnErrorValue()
    {
        QFETCH(int, when);
        // This build never runs: each row overrides it before the first listen.
        static const FutureProvider<int> throwing{"throwing", [](Ref) -> QCoro::Task<int> { co_return 0; }};
        Container c;
        ManualEvent<int> g;
        if (when == 0) {
            // Not a coroutine: the throw comes out of the call itself.
            c.overrideWith(throwing, [](Ref) -> QCoro::Task<int> { throw std::runtime_error("broken"); });
        } else {
            // The captured event is a copy that shares its state with `g`, so setting `g` below
            // resumes this build.
            c.overrideWith(throwing, [g, when](Ref) -> QCoro::Task<int> {
                if (when == 2)
                    co_await g.wait();
                throw std::runtime_error("broken");
                co_return 0;
            });
        }
        AsyncValue<int> last;
        int notified = 0;
        auto sub = c.listen(throwing, [&](const AsyncValue<int> &v) {
            last = v;
            ++notified;
        }, true);
        if (when == 2) {
            QVERIFY(last.isLoading());
            g.set(1);
        }
        QVERIFY(!last.isLoading());
        QVERIFY(last.hasError());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(last.error()));
        // A build that suspends is heard twice, as loading and then as the error. One that fails
        // before suspending has settled by the time of the immediate call, so the listener hears
        // only the error.
        QCOMPARE(notified, when == 2 ? 2 : 1);
    }

    // A listener that throws is logged; the listeners after it still hear of the change.
    void throwingListenerDoesNotStopTheNext_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("container listen") << 0;
        QTest::newRow("widget watch") << 1;
        QTest::newRow("listen in a build") << 2;
    }
    // Each way to listen sets up the same pair, first a listener that throws and then one that
    // records, so what is recorded shows that the change got past the failure.
    void throwingListenerDoesNotStopTheNext()
    {
        QFETCH(int, kind);
        static QList<int> heard;
        heard.clear();
        static const Provider<int> listening{"listening", [](Ref ref) {
                                                 ref.listen(counterProvider, [](int) { throw std::runtime_error("listener broke"); });
                                                 ref.listen(counterProvider, [](int v) { heard << v; });
                                                 return 1;
                                             }};
        LogCapture logs;
        Container c;
        QLabel owner;
        Subscription first, second;
        if (kind == 0) {
            first = c.listen(counterProvider, [](int) { throw std::runtime_error("listener broke"); });
            second = c.listen(counterProvider, [](int v) { heard << v; });
        } else if (kind == 1) {
            // watch() calls back at once with the counter's 0. Throwing only above 0 keeps that
            // first call quiet, so just the two changes below fail.
            watch(&owner, c, counterProvider, [](int v) {
                if (v > 0)
                    throw std::runtime_error("listener broke");
            });
            // The last argument turns the immediate call off; otherwise a 0 would stand before the
            // 3 and the 4.
            watch(&owner, c, counterProvider, [](int v) { heard << v; }, false);
        } else {
            c.read(listening);
        }
        c.notifier(counterProvider)->set(3);
        c.notifier(counterProvider)->set(4);
        QCOMPARE(heard, (QList<int>{3, 4}));
        const auto lines = logs.messages(QStringLiteral("listener broke"));
        // One line for each change: the listener that threw stays subscribed and throws again at
        // the next one.
        QCOMPARE(lines.size(), 2);
        for (const auto &r : logs.records())
            if (r.message.contains(QStringLiteral("listener broke"))) {
                QCOMPARE(r.level, tsy::log::Level::Warning);
                QCOMPARE(r.logger, QStringLiteral("cells"));
                // The message names the cell that was listened to, so the log tells where the
                // failure belongs.
                QVERIFY(r.message.contains(QStringLiteral("counter")));
            }
    }

    // A plain cell whose rebuild fails after a change of what it watches: nothing escapes to
    // the one who made the change, the failure is logged, a reader gets the error, and the
    // next change that builds again brings the cell back.
    void failedRebuildOfAPlainCellStaysInTheCell()
    {
        static const Provider<int> fragile{"fragile", [](Ref ref) {
                                               const int v = ref.watch(counterProvider);
                                               if (v == 1)
                                                   throw std::runtime_error("cannot build one");
                                               return v * 10;
                                           }};
        // A second layer, to see that the failure also reaches a cell that only depends on the one
        // that broke.
        static const Provider<int> above{"above", [](Ref ref) { return ref.watch(fragile) + 1; }};
        LogCapture logs;
        Container c;
        QList<int> seen;
        auto sub = c.listen(above, [&](int v) { seen << v; });
        c.notifier(counterProvider)->set(1); // must not throw
        QVERIFY(seen.isEmpty());
        // Logged once, although neither of the two cells can be built.
        QCOMPARE(logs.messages(QStringLiteral("cannot build one")).size(), 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.read(fragile));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.read(above));
        c.notifier(counterProvider)->set(2);
        // The counter at 2 makes `fragile` 20 and this cell 21: the stored error does not outlast
        // a build that succeeds.
        QCOMPARE(c.read(above), 21);
    }

    void explicitRefreshKeepsPreviousDataWhileLoading()
    {
        Container c;
        ManualEvent<int> first;
        gate = &first;
        AsyncValue<int> last;
        auto sub = c.listen(loadProvider, [&](const AsyncValue<int> &v) { last = v; }, true);
        first.set(1);
        QCOMPARE(last.value(), 1);

        ManualEvent<int> second;
        gate = &second;
        // An invalidation asks for the same data again, so the old value stays up meanwhile. A
        // change of an input, tested further down, drops it.
        c.invalidate(loadProvider);
        QVERIFY(last.isLoading());
        QVERIFY(last.isRefreshing());
        QCOMPARE(last.value(), 1);
        second.set(2);
        QVERIFY(!last.isLoading());
        QCOMPARE(last.value(), 2);
    }

    void explicitRefreshKeepsPreviousError()
    {
        Container c;
        AsyncValue<int> v = c.read(failingProvider);
        auto sub = c.listen(failingProvider, [&](const AsyncValue<int> &x) { v = x; });
        c.invalidate(failingProvider);
        QVERIFY(v.hasError()); // the failing build settles at once; the error was kept throughout
    }

    // The counter is part of what is loaded, so data read for the old counter must not be shown as
    // if it belonged to the new one.
    void dependencyChangeShowsLoadingWithoutPreviousData()
    {
        Container c;
        ManualEvent<int> first;
        gate = &first;
        AsyncValue<int> last;
        auto sub = c.listen(loadProvider, [&](const AsyncValue<int> &v) { last = v; }, true);
        first.set(1);
        QCOMPARE(last.value(), 1);

        ManualEvent<int> second;
        gate = &second;
        c.notifier(counterProvider)->set(3);
        QVERIFY(last.isLoading());
        QVERIFY(!last.hasValue());
        second.set(5);
        // The rebuilt load took the counter's 3 and the second gate's 5: 3 * 100 + 5.
        QCOMPARE(last.value(), 305);
    }

    // The first build waits on its own copy of the first gate, so the two loads can be answered in
    // reverse order. The newer one gives 2 * 100 + 9 = 209, and the older one, which would give 1,
    // must not replace it.
    void lateResultOfARebuiltCellIsDropped()
    {
        Container c;
        ManualEvent<int> first;
        gate = &first;
        AsyncValue<int> last;
        auto sub = c.listen(loadProvider, [&](const AsyncValue<int> &v) { last = v; }, true);

        ManualEvent<int> second;
        gate = &second;
        c.notifier(counterProvider)->set(2); // rebuild while the first load is in flight
        second.set(9);
        QCOMPARE(last.value(), 209);
        first.set(1); // the first build's answer arrives late
        QCOMPARE(last.value(), 209);
    }

    void lateResultOfADisposedCellIsDropped()
    {
        ManualEvent<int> g;
        gate = &g;
        int delivered = 0;
        {
            Container c;
            auto sub = c.listen(loadProvider, [&delivered](const AsyncValue<int> &v) { delivered += v.hasValue() ? 1 : 0; });
            // The load is suspended at this point, so the container is destroyed with a build in
            // flight.
            QCOMPARE(g.waiters(), 1);
        }
        g.set(1); // nothing to store it in: must not crash
        QCOMPARE(g.waiters(), 0); // the build went on to its end…
        QCOMPARE(delivered, 0);   // …and its answer reached nobody

        // A cell disposed while its read runs, and made again: the new cell waits for its own read,
        // the late answer of the old one is not taken for it.
        Container c;
        ManualEvent<int> first;
        gate = &first;
        {
            auto sub = c.listen(screenProvider, [](const AsyncValue<int> &) {});
        }
        // The read was left unanswered, so there is no data to keep and the cell goes on this
        // turn.
        turn();
        ManualEvent<int> second;
        gate = &second;
        QList<int> seen;
        auto sub = c.listen(screenProvider, [&seen](const AsyncValue<int> &v) {
            // The immediate call reports the new cell as loading, without a value, and is left out
            // of the list.
            if (v.hasValue())
                seen << v.value();
        }, true);
        first.set(1);
        // No waiter left means the old read really resumed, so the empty list below is not just an
        // answer still on its way.
        QCOMPARE(first.waiters(), 0);
        QVERIFY(seen.isEmpty());
        QVERIFY(c.read(screenProvider).isLoading());
        second.set(2);
        QCOMPARE(seen, QList<int>{2});
        // `second` is about to end with this test, and the pointer would outlive it.
        gate = nullptr;
    }

    void familyGivesOneCellPerArgument()
    {
        Container c;
        QCOMPARE(c.read(greetingFamily(QStringLiteral("ana"))), QStringLiteral("hello ana"));
        QCOMPARE(c.read(greetingFamily(QStringLiteral("bo"))), QStringLiteral("hello bo"));
        QCOMPARE(c.read(greetingFamily(QStringLiteral("ana"))), QStringLiteral("hello ana"));
        // Two names, two builds: the third read finds the first cell again. The cells are
        // unwatched and AutoDispose, but no turn passes between the reads, so none has been
        // dropped.
        QCOMPARE(builds, 2);
        // Equal arguments give the same provider object, not merely an equal one.
        QCOMPARE(&greetingFamily(QStringLiteral("ana")), &greetingFamily(QStringLiteral("ana")));
    }

    void overrideOnAFreshContainer()
    {
        Container c;
        c.overrideWithValue(doubledProvider, 41);
        QCOMPARE(c.read(doubledProvider), 41);
        // An override belongs to the container it was set on; this one still computes 0 * 2.
        Container other;
        QCOMPARE(other.read(doubledProvider), 0);
    }

    void overrideANotifier()
    {
        Container c;
        c.overrideWith(counterProvider, [](Ref) {
            auto n = std::make_shared<Counter>();
            // The value is set before the notifier is handed over, so the first build of the
            // doubled cell already sees 11 and gives 22.
            n->set(11);
            return n;
        });
        QCOMPARE(c.read(doubledProvider), 22);
    }

    // watch() ties the subscription to the label. The callback uses the label's pointer, so a call
    // after the deletion would touch a dead widget; the count staying at 2 shows that none came.
    void widgetSubscriptionEndsWithTheWidget()
    {
        Container c;
        int calls = 0;
        auto *label = new QLabel;
        watch(label, c, counterProvider, [&](int v) {
            ++calls;
            label->setText(QString::number(v));
        });
        QCOMPARE(calls, 1);
        c.notifier(counterProvider)->set(1);
        QCOMPARE(label->text(), QStringLiteral("1"));
        delete label;
        c.notifier(counterProvider)->set(2);
        QCOMPARE(calls, 2);
    }

    void widgetWatchingAnAutoDisposeCellReleasesItOnDeletion()
    {
        Container c;
        auto *label = new QLabel;
        watch(label, c, autoProvider, [](int) {});
        // While the widget lives, its watch holds the AutoDispose cell across turns.
        QCoreApplication::processEvents();
        QVERIFY(c.exists(autoProvider));
        delete label;
        QCoreApplication::processEvents();
        QVERIFY(!c.exists(autoProvider));
    }

    // The doubled cell is not AutoDispose, so only the end of the container can run its dispose
    // callback here.
    void containerDisposesEveryCellWhenDestroyed()
    {
        {
            Container c;
            c.read(doubledProvider);
        }
        QCOMPARE(disposals, 1);
    }

    void selfDependencyIsReported()
    {
        Container c;
        // The build reaches its own provider through this pointer, which is filled before the
        // first read. A cell that asks for itself must end in a logic_error, not in endless
        // recursion.
        static const Provider<int> *selfRef = nullptr;
        static const Provider<int> loop{"loop", [](Ref ref) { return ref.watch(*selfRef); }};
        selfRef = &loop;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, c.read(loop));
    }
};

QTEST_MAIN(TestCells)
#include "tst_cells.moc"
