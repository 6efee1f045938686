/*
 * Runs screen actions against a scripted engine and checks what the user would notice: busy
 * buttons, error slot, snackbar, keyboard focus, plus log lines and refreshed cells. A typical
 * test builds an ActionFixture, shows a widget, starts a coroutine through kit::runScreenAction
 * that waits on a ManualEvent, checks the busy state, then opens the gate and polls until the run
 * is over. The build counters, the rows to show, the interface language and the connectivity
 * handler are shared by the whole process, so tests set or reset them around their work. The last
 * tests need no engine and cover external addresses and label texts.
 */
#include "client_fixture.h"
#include "double_control.h"
#include "manualevent.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/connectivity.h"
#include "engine_connection/engine_client.h"
#include "platform/plugins/plugins_provider.h"
#include "platform/text/text.h"
#include "kit/format/action_text.h"
#include "kit/actions/external_url.h"
#include "kit/actions/interrupted_actions.h"
#include "kit/actions/screen_action.h"
#include "kit/a11y/row_focus.h"
#include "kit/dialogs/dialogs.h"
#include "kit/errors/error_message.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/details_disclosure.h"
#include "kit/theme/theme.h"

#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include <stdexcept>

using namespace tsy;
using namespace tsy::testing;
namespace json = boost::json;

namespace {

// Both counts live at file level because the provider lambdas capture nothing. ActionFixture
// zeroes them after a first read, so within a test a count of 1 means "refreshed once and read
// again".
int counterBuilds = 0;
int otherBuilds = 0;
const cells::Provider<int> counterProvider{"test counter", [](cells::Ref) { return ++counterBuilds; }};
// The control for counterProvider: no action here lists it in invalidate, so its count must stay
// 0. A runner that refreshed more than it was asked to would show up here.
const cells::Provider<int> otherProvider{"test other", [](cells::Ref) { return ++otherBuilds; }};

// A screen with the parts an action runs against.
struct Screen : QWidget {
    // The children are made busy, other, error, and Qt's default tab order follows creation order,
    // not the layout. A focus test that adds fields later can therefore count on them coming after
    // both buttons.
    Screen()
    {
        auto *layout = new QVBoxLayout(this);
        busy = new kit::BusyButton(this);
        busy->setLabel(QStringLiteral("Save"));
        other = new QPushButton(QStringLiteral("Other"), this);
        error = new kit::ErrorSlot(this);
        layout->addWidget(error);
        layout->addWidget(busy);
        layout->addWidget(other);
        resize(600, 400);
    }
    kit::BusyButton *busy;
    QPushButton *other;
    kit::ErrorSlot *error;
};

// An empty result means "no snackbar of this kind": it is returned both when nothing is shown and
// when the snackbar shown is of the other kind. That lets a test check that an error did not come
// up as a plain message, and the reverse.
QString snackbarText(QWidget *w, kit::Snackbar::Kind kind)
{
    auto *s = kit::Snackbar::shownIn(w);
    return s && s->kind() == kind ? s->text() : QString();
}

// Passed through the data table as an int and cast back in the test. The two deleted outcomes are
// apart from the plain ones because a success must still refresh its cell after the screen has
// gone, while a failure can then only be logged.
enum class Outcome { success, apiError, otherError, deletedThenSuccess, deletedThenError };

struct ActionFixture : EngineFixture {
    // The order matters at the end: each provider is read once so that it is already built, and
    // only then are the counts zeroed. Without that first read, the final read in a test would
    // build the cell for the first time and count 1 even when nothing was invalidated.
    ActionFixture()
    {
        // Routes carry the full path, while the tests post to "/test/ok": the client puts
        // "/api/v1" in front. A route added without that prefix would not match.
        engineDouble->route("POST", QStringLiteral("/api/v1/test/ok"), [](const enginedouble::Request &) {
            return enginedouble::Response::json(json::object{{"ok", true}});
        });
        // The detail "no" is there to tell the sources apart: the tests expect the catalogue's
        // sentence for the code, so a screen showing "no" would mean the engine's own words had
        // leaked into the main text.
        engineDouble->route("POST", QStringLiteral("/api/v1/test/refuse"), [](const enginedouble::Request &) {
            return enginedouble::Response::json(json::object{{"code", "invalid_credentials"}, {"detail", "no"}}, 401);
        });
        publishReady();
        client = container->read(engine::engineClientProvider);
        container->read(counterProvider);
        container->read(otherProvider);
        counterBuilds = otherBuilds = 0;
    }
    std::shared_ptr<engine::EngineClient> client;
};

// The rows a page shows, or a form in their place; each answer is new, so each is shown.
struct Rows {
    // Shown in this order, one row per key. Ignored when form is true, since setRows then returns
    // before it reaches them.
    QStringList keys;
    bool form = false;
};
// What the next build of rowsProvider will answer. Nothing watches it, so a change shows only
// after the provider is invalidated, and it keeps its value between tests: one that depends on the
// rows sets it before it builds a FramedPage.
Rows gRows;
// A copy each time: a value handed to co_return may be moved from.
const cells::FutureProvider<Rows> rowsProvider{"test rows", [](cells::Ref) -> QCoro::Task<Rows> {
    Rows copy = gRows;
    co_return copy;
}};

// A list of rows, each with Open and Delete, that an update builds again in place, as the
// screens' lists do: the old rows hidden and deleted, the new ones made.
struct RowsPart : QWidget {
    explicit RowsPart(const Rows &rows)
    {
        setObjectName(QStringLiteral("rowsPart"));
        new QVBoxLayout(this);
        setRows(rows);
    }
    // Old and new rows exist side by side until the event loop carries out the deletions, under
    // the same object names, so lookups must filter on visibility. Hiding a row that holds the
    // focus makes Qt pass the focus on at once, which is the very situation the focus tests need.
    void setRows(const Rows &rows)
    {
        // Direct children only: the buttons go with their row, and the layout is no widget, so it
        // stays and takes the new rows.
        for (QWidget *old : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
        if (rows.form) {
            auto *form = new QWidget(this);
            auto *column = new QVBoxLayout(form);
            auto *name = new QLineEdit(form);
            name->setObjectName(QStringLiteral("name"));
            column->addWidget(name);
            column->addWidget(new QPushButton(QStringLiteral("Create"), form));
            layout()->addWidget(form);
            // A child made after its parent is on screen starts hidden. Showing it here makes it
            // count as visible at once, both for the tests' lookups and for anything that looks
            // for a place to put the focus.
            form->show();
            return;
        }
        for (const QString &key : rows.keys) {
            auto *row = new QWidget(this);
            // Key "b" gives "row-b". The button names "open" and "delete" repeat in each row, so a
            // button can only be found through its row.
            row->setObjectName(QStringLiteral("row-") + key);
            auto *inside = new QHBoxLayout(row);
            for (const char *name : {"open", "delete"}) {
                auto *button = new QPushButton(QString::fromLatin1(name), row);
                button->setObjectName(QString::fromLatin1(name));
                inside->addWidget(button);
            }
            layout()->addWidget(row);
            row->show();
        }
    }
};

// A window laid out as the frame is: the sidebar, then the stack that shows the page.
struct FramedPage {
    // The sidebar is made first and so stands first in the tab order. When the last control of the
    // page loses the focus, Qt's search wraps round to it, and that is the jump the focus tests
    // guard against.
    explicit FramedPage(cells::Container &container)
    {
        auto *row = new QHBoxLayout(&window);
        sidebar = new QPushButton(QStringLiteral("Sidebar"), &window);
        sidebar->setObjectName(QStringLiteral("sidebar"));
        auto *stack = new QStackedWidget(&window);
        row->addWidget(sidebar);
        row->addWidget(stack);
        // Made without a parent; stack->addWidget below takes it over, so it is destroyed with the
        // window.
        page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // The first function makes the part for the first answer, the update hook refills that
        // same part for later ones. The RowsPart therefore survives a refresh while its rows do
        // not, and the cast relies on the builder making nothing but a RowsPart.
        view = new kit::AsyncView(container, rowsProvider, [](const Rows &rows) { return new RowsPart(rows); },
                                  {.update = [](QWidget *shown, const Rows &rows) { static_cast<RowsPart *>(shown)->setRows(rows); }});
        column->addWidget(view);
        stack->addWidget(page);
        window.resize(700, 500);
        window.show();
    }
    // The control of the row shown (a row built again may still wait for its deletion).
    QWidget *control(const QString &row, const QString &name) const
    {
        // Goes through all matches because findChild could return the old, hidden "row-b" that
        // still awaits deletion. The answer is null while the row is not on screen, so callers can
        // poll it until the rows have been read.
        for (auto *r : view->findChildren<QWidget *>(QStringLiteral("row-") + row))
            if (r->isVisible())
                return r->findChild<QWidget *>(name);
        return nullptr;
    }
    // Held by value: destroying the FramedPage destroys the window and with it the widgets behind
    // the three pointers below.
    QWidget window;
    QPushButton *sidebar;
    QWidget *page;
    kit::AsyncView *view;
};

// Stands in for the desktop: it keeps the address and reports success without opening anything. An
// empty list afterwards proves that an address was turned down before it reached the opener.
struct RecordingOpener : plugins::UrlOpener {
    bool open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Each engine test makes its own fixture, so routes, cells and recorded failures
// do not pass from one row to the next.
class TestActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected texts are mostly English literals, so the language is fixed before the first
    // test. A test that switches to French sets English again at its end, because the setting
    // belongs to the process and not to a fixture.
    void initTestCase()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        kit::ThemeManager::instance().apply(false);
    }
    // Runs after each test row. The handler is global, and one left in place would take the
    // refusal that aConnectivityRefusalWithoutAHandlerIsShown expects to see in the error slot.
    void cleanup() { kit::setConnectivityErrorHandler({}); }

    void runnerOutcomes_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("inSlot");         // an error slot is given
        QTest::addColumn<QString>("slotText");
        QTest::addColumn<QString>("errorSnackbar");
        QTest::addColumn<QString>("messageSnackbar");
        QTest::addColumn<bool>("invalidated");
        const QString wrong = QStringLiteral("Wrong e-mail or password.");
        const QString generic = kit::genericErrorText(text::current());
        // A slot is given here too, and must end up empty: success text goes to a snackbar, never
        // to the error slot. The two pairs of error rows below check the opposite choice, where
        // the same text goes to the slot if there is one and to an error snackbar if not.
        QTest::newRow("success") << int(Outcome::success) << true << QString() << QString() << QStringLiteral("Saved") << true;
        QTest::newRow("engine error, slot") << int(Outcome::apiError) << true << wrong << QString() << QString() << false;
        QTest::newRow("engine error, snackbar") << int(Outcome::apiError) << false << QString() << wrong << QString() << false;
        QTest::newRow("other error, slot") << int(Outcome::otherError) << true << generic << QString() << QString() << false;
        QTest::newRow("other error, snackbar") << int(Outcome::otherError) << false << QString() << generic << QString() << false;
        // Once the screen is gone nothing is shown, but what the action changed is still refreshed.
        QTest::newRow("screen deleted, success") << int(Outcome::deletedThenSuccess) << true << QString() << QString() << QString() << true;
        QTest::newRow("screen deleted, error") << int(Outcome::deletedThenError) << false << QString() << QString() << QString() << false;
    }
    void runnerOutcomes()
    {
        QFETCH(int, outcome);
        QFETCH(bool, inSlot);
        QFETCH(QString, slotText);
        QFETCH(QString, errorSnackbar);
        QFETCH(QString, messageSnackbar);
        QFETCH(bool, invalidated);
        ActionFixture f;
        LogCapture logs;
        // On the heap so that the test can destroy it in the middle of the run. It is declared
        // after the fixture, so in the other cases it is destroyed before the container its action
        // ran in.
        auto screen = std::make_unique<Screen>();
        screen->show();
        if (inSlot)
            screen->error->setError(QStringLiteral("an earlier error"));
        QPointer<Screen> guard(screen.get());

        // The lambda holds a copy, and set() on this one must wake a wait on that copy, so copies
        // share one state. While it is closed the action stands still, which gives the test time
        // to look at the busy state.
        ManualEvent<bool> gate;
        bool finished = false;
        const auto kind = Outcome(outcome);
        auto client = f.client;
        // Only counterProvider is listed for refresh. The button called other is listed beside the
        // busy button to check that an ordinary button is disabled and enabled again along with
        // it.
        kit::ScreenAction action{.what = QStringLiteral("test action"), .buttons = {screen->other},
                                 .busyButton = screen->busy, .errorSlot = inSlot ? screen->error : nullptr,
                                 .invalidate = {&counterProvider}};
        action.successText = [] { return QStringLiteral("Saved"); };
        // A coroutine lambda reads its captures through the lambda object, not through its own
        // frame, so the runner has to keep the task it is given until the run ends. The client is
        // captured as a shared pointer and finished by reference, which the test outlives by
        // waiting.
        const bool started = kit::runScreenAction(screen.get(), *f.container, std::move(action),
                                                  [gate, kind, client, &finished]() -> QCoro::Task<> {
            co_await gate.wait();
            // Set before the request is sent, so it only tells that the gate was passed. The
            // answer is still on its way then, and for that reason a second wait follows for the
            // end of the run.
            finished = true;
            if (kind == Outcome::apiError || kind == Outcome::deletedThenError)
                co_await client->postJson(QStringLiteral("/test/refuse"));
            else if (kind == Outcome::otherError)
                throw std::runtime_error("disk on fire");
            else
                co_await client->postJson(QStringLiteral("/test/ok"));
        });
        QVERIFY(started);
        // Busy while it runs, the earlier error cleared.
        QVERIFY(kit::screenActionRunning(screen.get()));
        QVERIFY(screen->busy->busy());
        QVERIFY(!screen->busy->isEnabled());
        QVERIFY(!screen->other->isEnabled());
        QVERIFY(screen->error->error().isEmpty());

        const bool deleted = kind == Outcome::deletedThenSuccess || kind == Outcome::deletedThenError;
        // The action is still held at the gate here, so the screen, its buttons and its slot all
        // vanish while the runner is waiting. Whatever it does afterwards must first notice that
        // they are gone.
        if (deleted)
            screen.reset();
        gate.set(true);
        QVERIFY(waitUntil([&] { return finished; }));
        if (deleted) {
            // The run is over once it logged its failure or refreshed its cell.
            QVERIFY(waitUntil([&] {
                // The screen can no longer be asked whether it is running, so the end is read from
                // what the run leaves behind: a log line for a failure, a rebuilt cell for a
                // success.
                if (!invalidated)
                    return !logs.messages(QStringLiteral("test action failed")).isEmpty();
                // An invalidated cell is built again when it is read, so each poll reads it. Once
                // the count is 1, further reads get the kept value and leave it there.
                f.container->read(counterProvider);
                return counterBuilds == 1;
            }));
            QVERIFY(!guard);
        } else {
            QVERIFY(waitUntil([&] { return !kit::screenActionRunning(screen.get()); }));
            QVERIFY(!screen->busy->busy());
            QVERIFY(screen->busy->isEnabled());
            QVERIFY(screen->other->isEnabled());
            QCOMPARE(screen->busy->text(), QStringLiteral("Save"));
            QCOMPARE(screen->error->error(), slotText);
            // isVisibleTo asks whether the slot would show inside the screen, whatever state the
            // window is in. The slot must hide itself when it has no error, not merely be empty.
            QCOMPARE(screen->error->isVisibleTo(screen.get()), !slotText.isEmpty());
            QCOMPARE(snackbarText(screen.get(), kit::Snackbar::Kind::Error), errorSnackbar);
            QCOMPARE(snackbarText(screen.get(), kit::Snackbar::Kind::Message), messageSnackbar);
        }
        // Reading is what brings a due rebuild about; without these two reads a count of 0 would
        // prove nothing. In the deleted success case the counter stands at 1 already and this read
        // leaves it so.
        f.container->read(counterProvider);
        f.container->read(otherProvider);
        QCOMPARE(counterBuilds, invalidated ? 1 : 0);
        QCOMPARE(otherBuilds, 0);
        // A failure is logged exactly once whether or not it was also shown to the user, so the
        // log stays complete even for screens that have gone.
        const bool failed = kind != Outcome::success && kind != Outcome::deletedThenSuccess;
        QCOMPARE(logs.messages(QStringLiteral("test action failed")).size(), failed ? 1 : 0);
    }

    // An action that fails for want of an engine is told after the restart only when the
    // engine really went away (then or later) and a profile was open when it began; a later
    // success says the engine was there after all. Its name is its own title, else its
    // button's label; a lock or sign-out is not told.
    void cutOffActionsAreRecorded_data()
    {
        QTest::addColumn<bool>("profileOpen");
        QTest::addColumn<QString>("engine");  // "gone before", "gone after", "stays"
        QTest::addColumn<bool>("thenSuccess");
        QTest::addColumn<bool>("report");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("told");    // empty: nothing
        // "Save" is the label of the busy button: the action sets no title in this row, and its
        // internal name "test save" must not reach the user.
        const QString save = QStringLiteral("“Save” could not be completed because the engine stopped. Check it, and do it again if needed.");
        QTest::newRow("engine gone while it ran") << true << "gone before" << false << true << false << save;
        QTest::newRow("engine gone once it failed") << true << "gone after" << false << true << false << save;
        QTest::newRow("its own title") << true << "gone before" << false << true << true
                                       << QStringLiteral("“Keep the draft” could not be completed because the engine stopped. Check it, and do it again if needed.");
        QTest::newRow("engine stays: told where it failed only") << true << "stays" << false << true << false << "";
        // The order is failure, success, then engine gone. The success in between has to drop the
        // failure that was waiting, so the later stop of the engine finds nothing to tell.
        QTest::newRow("a success since") << true << "gone after" << true << true << false << "";
        QTest::newRow("no profile open (a sign-in page)") << false << "gone before" << false << true << false << "";
        QTest::newRow("a lock") << true << "gone before" << false << false << false << "";
    }
    void cutOffActionsAreRecorded()
    {
        QFETCH(bool, profileOpen);
        QFETCH(QString, engine);
        QFETCH(bool, thenSuccess);
        QFETCH(bool, report);
        QFETCH(bool, titled);
        QFETCH(QString, told);
        ActionFixture f;
        auto record = f.container->read(kit::interruptedActionsProvider);
        // Set before the action starts, because the state at that moment decides whether a failure
        // is kept.
        record->setProfileOpen(profileOpen);
        Screen screen;
        auto client = f.client;
        auto *container = f.container.get();
        const bool goneBefore = engine == QLatin1String("gone before");
        kit::ScreenAction action{.what = QStringLiteral("test save"), .busyButton = screen.busy};
        action.reportIfCutOff = report;
        if (titled)
            action.title = [] { return QStringLiteral("Keep the draft"); };
        bool finished = false;
        QVERIFY(kit::runScreenAction(&screen, *f.container, std::move(action),
                                     [client, container, goneBefore, &finished]() -> QCoro::Task<> {
                                         // Published inside the task and before the throw, so the
                                         // engine already counts as restarting when the failure
                                         // reaches the runner. In the "gone after" rows the same
                                         // state is published only once the run is over.
                                         if (goneBefore) {
                                             static_cast<testing::ScriptedSupervisor &>(
                                                 *container->notifier(engine::engineSupervisorProvider))
                                                 .publishState(testing::restartingState());
                                         }
                                         finished = true;
                                         throw engine::ApiException(QStringLiteral("engine_unreachable"));
                                         // Never reached, but it makes this lambda a coroutine.
                                         // Without it the exception would leave the plain call
                                         // straight into the runner instead of being carried by
                                         // the task it awaits.
                                         co_return;
                                     }));
        QVERIFY(waitUntil([&] { return finished && !kit::screenActionRunning(&screen); }));
        // Uses the same screen, which is free again because the wait above saw the first run end.
        // This request really goes to the engine double and is answered, as proof that the engine
        // is there.
        if (thenSuccess) {
            QVERIFY(kit::runScreenAction(&screen, *f.container, {.what = QStringLiteral("test ok")},
                                         [client]() -> QCoro::Task<> { co_await client->postJson(QStringLiteral("/test/ok")); }));
            QVERIFY(waitUntil([&] { return !kit::screenActionRunning(&screen); }));
        }
        if (engine == QLatin1String("gone after"))
            f.supervisor().publishState(testing::restartingState());
        kit::InterruptedActionsNotice notice;
        // showFrom reports whether there was anything to tell, and must agree with the text. It
        // also empties the record, so the take() below finds nothing and a second notice could not
        // repeat it.
        QCOMPARE(notice.showFrom(*record), !told.isEmpty());
        QCOMPARE(notice.text(), told);
        // Told once.
        QVERIFY(record->take().empty());
    }

    void interruptedActionsTexts_data()
    {
        QTest::addColumn<QStringList>("titles"); // "" for an action without a name
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("text");
        QTest::newRow("two") << QStringList{"Add a note", "Save a version"} << false
                             << QStringLiteral("These actions could not be completed because the engine stopped: “Add a note”, "
                                               "“Save a version”. Check them, and do them again if needed.");
        // Three entries but one name: "Send" is given once, and the unnamed one is left out of the
        // list. The sentence stays in the plural all the same, since its form follows the number
        // of entries and not the number of names.
        QTest::newRow("the same twice, one unnamed") << QStringList{"Send", "", "Send"} << false
                             << QStringLiteral("These actions could not be completed because the engine stopped: “Send”. "
                                               "Check them, and do them again if needed.");
        QTest::newRow("unnamed") << QStringList{""} << false
                             << QStringLiteral("An action could not be completed because the engine stopped. Check it, and do "
                                               "it again if needed.");
        QTest::newRow("one, French") << QStringList{"Ajouter une note"} << true
                             << QStringLiteral("« Ajouter une note » n’a pas pu aboutir car le moteur s’est arrêté. Vérifiez, "
                                               "et recommencez si besoin.");
        // Two entries without a name give the plural sentence with no list at all, whereas a
        // single one gives "An action" in the row for one.
        QTest::newRow("unnamed ones, French") << QStringList{"", ""} << true
                             << QStringLiteral("Des actions n’ont pas pu aboutir car le moteur s’est arrêté. Vérifiez-les, et "
                                               "recommencez si besoin.");
    }
    void interruptedActionsTexts()
    {
        QFETCH(QStringList, titles);
        QFETCH(bool, french);
        QFETCH(QString, text);
        // Set before the text is made, since the sentence is put together in the language in force
        // at that moment. It goes back to English at the end.
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        std::vector<kit::InterruptedActions::Entry> entries;
        for (const QString &t : titles) {
            kit::InterruptedActions::Entry e{QStringLiteral("x"), {}};
            // An action without a name is one whose title function is empty, not one whose title
            // returns an empty string. The entry's first value, "x", must not appear in the text.
            if (!t.isEmpty())
                e.title = [t] { return t; };
            entries.push_back(e);
        }
        QCOMPARE(kit::interruptedActionsText(entries), text);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    void aSecondRunWhileBusyIsRefused()
    {
        ActionFixture f;
        Screen screen;
        screen.show();
        ManualEvent<bool> gate;
        int runs = 0;
        // One task serves all three runs: runs counts how often it was really entered, and the
        // shared gate holds the first of them.
        auto task = [gate, &runs]() -> QCoro::Task<> {
            ++runs;
            co_await gate.wait();
        };
        QVERIFY(kit::runScreenAction(&screen, *f.container, {.what = QStringLiteral("first"), .busyButton = screen.busy}, task));
        // Refusal goes by the screen, not by the button: this call names no button at all and is
        // still turned down. It lists a cell to refresh so that the count of 0 further down shows
        // that a refused call has no effect there either.
        QVERIFY(!kit::runScreenAction(&screen, *f.container,
                                      {.what = QStringLiteral("second"), .invalidate = {&counterProvider}}, task));
        QCOMPARE(runs, 1);
        QVERIFY(screen.busy->busy()); // the refused run changed nothing
        gate.set(true);
        QVERIFY(waitUntil([&] { return !kit::screenActionRunning(&screen); }));
        QVERIFY(!screen.busy->busy());
        f.container->read(counterProvider);
        QCOMPARE(counterBuilds, 0);
        // Once it is over, the screen runs again.
        QVERIFY(kit::runScreenAction(&screen, *f.container, {.what = QStringLiteral("third")}, task));
        // The first and the third run entered the task, the second never did. The gate is still
        // open from before, so the third passes it without another set().
        QCOMPARE(runs, 2);
        QVERIFY(waitUntil([&] { return !kit::screenActionRunning(&screen); }));
    }

    // Disabling the buttons hands the focus from one to the next; the one pressed from the
    // keyboard has it back once the run is over, unless the user has moved it on meanwhile.
    void thePressedButtonHasTheFocusBack_data()
    {
        QTest::addColumn<bool>("movedOn");
        QTest::newRow("left where it went") << false;
        QTest::newRow("moved on by the user") << true;
    }
    void thePressedButtonHasTheFocusBack()
    {
        QFETCH(bool, movedOn);
        ActionFixture f;
        Screen screen;
        auto *next = new QLineEdit(&screen); // where the focus goes when the buttons are disabled
        auto *field = new QLineEdit(&screen);
        screen.layout()->addWidget(next);
        screen.layout()->addWidget(field);
        screen.show();
        QApplication::setActiveWindow(&screen);
        // hasFocus() is true only in the active window, so without this wait the focus checks
        // would fail for reasons that have nothing to do with the runner.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.busy->setFocus(Qt::TabFocusReason);
        QVERIFY(screen.busy->hasFocus());
        ManualEvent<bool> gate;
        // Disabling busy hands the focus to other, and disabling other hands it on to next. The
        // runner must therefore note the focused button before it disables the first one.
        QVERIFY(kit::runScreenAction(&screen, *f.container,
                                     {.what = QStringLiteral("save"), .buttons = {screen.busy, screen.other}},
                                     [gate]() -> QCoro::Task<> { co_await gate.wait(); }));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(next));
        QVERIFY(!screen.other->isEnabled());
        // The focus is now on a control the run did not choose. At the end the runner must see
        // that it has moved since and leave it, or it would pull the user out of a field while
        // typing.
        if (movedOn)
            field->setFocus(Qt::TabFocusReason);
        gate.set(true);
        QVERIFY(waitUntil([&] { return !kit::screenActionRunning(&screen); }));
        QVERIFY(screen.busy->isEnabled() && screen.other->isEnabled());
        QCOMPARE(QApplication::focusWidget(), movedOn ? static_cast<QWidget *>(field) : screen.busy);
    }


    // A change the engine never answers gives up at the brief limit with the catalogue's
    // text in the user's language (a provider's test says the provider did not answer); a
    // lengthy one waits on, says it is still working, and ends as it ends.
    void anActionWithoutAnswerGivesUp_data()
    {
        QTest::addColumn<QString>("noAnswerCode");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("lengthy");
        QTest::addColumn<QString>("slotText");
        QTest::newRow("engine, English") << QString() << false << false
                                         << QStringLiteral("The local engine did not answer in time. Try again.");
        QTest::newRow("engine, French") << QString() << true << false
                                        << QStringLiteral("Le moteur local n\u2019a pas répondu à temps. Réessayez.");
        QTest::newRow("provider, English") << QStringLiteral("provider_timeout") << false << false
                                           << QStringLiteral("The provider did not answer in time.");
        QTest::newRow("provider, French") << QStringLiteral("provider_timeout") << true << false
                                          << QStringLiteral("Le fournisseur n'a pas répondu à temps.");
        // An empty slot text is expected because this action succeeds in the end, only later than
        // the brief limit.
        QTest::newRow("lengthy, answered late") << QString() << false << true << QString();
    }
    void anActionWithoutAnswerGivesUp()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, noAnswerCode);
        QFETCH(bool, french);
        QFETCH(bool, lengthy);
        QFETCH(QString, slotText);
        ActionFixture f;
        // Shortens the brief limit to 300 ms so that giving up is quick to test. It has to be in
        // place before the action starts.
        f.container->overrideWithValue(kit::actionLimitsProvider, kit::ActionLimits{300ms});
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        // The lengthy case answers after 900 ms, three times the brief limit, so a runner that
        // applied that limit to it would end it with an error. The brief case gets no answer at
        // all and can end only through the limit.
        const char *fault = lengthy ? R"({"method":"POST","path":"/api/v1/test/ok","after_ms":900})"
                                    : R"({"method":"POST","path":"/api/v1/test/ok","never":true})";
        doubleControl(*f.engineDouble, QStringLiteral("fault"), fault);
        Screen screen;
        screen.show();
        kit::ScreenAction action{.what = QStringLiteral("save"), .busyButton = screen.busy, .errorSlot = screen.error};
        action.successText = [] { return QStringLiteral("Saved"); };
        action.length = lengthy ? kit::ActionLength::lengthy : kit::ActionLength::brief;
        // Set only when the row names a code, so that the engine rows test the action's default
        // code.
        if (!noAnswerCode.isEmpty())
            action.noAnswerCode = noAnswerCode;
        auto client = f.client;
        bool answered = false;
        QVERIFY(kit::runScreenAction(&screen, *f.container, std::move(action), [client, &answered]() -> QCoro::Task<> {
            co_await client->postJson(QStringLiteral("/test/ok"));
            answered = true;
        }));
        QVERIFY(screen.busy->busy());
        // Must be seen between the start and the answer at 900 ms, hence the polling before the
        // wait for the end. The later check for "Saved" shows that the success text takes its
        // place.
        if (lengthy)
            QTRY_COMPARE(snackbarText(&screen, kit::Snackbar::Kind::Message),
                         QStringLiteral("Still working: this can take a few minutes."));
        QTRY_VERIFY_WITH_TIMEOUT(!kit::screenActionRunning(&screen), 5000);
        QVERIFY(!screen.busy->busy());
        QCOMPARE(screen.error->error(), slotText);
        // When the runner gives up, the coroutine never gets past its await and answered stays
        // false. The lengthy one goes on to its last line.
        QCOMPARE(answered, lengthy);
        if (lengthy)
            QCOMPARE(snackbarText(&screen, kit::Snackbar::Kind::Message), QStringLiteral("Saved"));
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // A refusal is the catalogue's text for its code in the user's language, with the field it
    // names by the form's own name for it, and the engine's words under the details.
    void aRefusalIsToldInTheUsersLanguage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("slotText");
        QTest::addColumn<QString>("details");
        QTest::newRow("mail server, French")
            << 422 << R"({"code":"smtp_test_failed","detail":"the mail server refused the sign-in"})" << true
            << "Le serveur d'e-mail a refusé la connexion. Vérifiez le serveur, le port, l'identifiant et le mot de passe."
            << "the mail server refused the sign-in";
        // The field "max_per_day" matches the object name of the line edit in the form, and the
        // text uses that widget's accessible name, "Limite par jour".
        QTest::newRow("limits with a field, French")
            << 422 << R"({"code":"validation_error","detail":"the limits are whole numbers from 0","field":"max_per_day"})"
            << true << "Certains champs sont invalides. Champ concerné : Limite par jour."
            << "the limits are whole numbers from 0";
        // No separate field is given, so it comes from the last part of the location:
        // ["body","url"] gives "url". The form has no control of that name, so the bare name is
        // shown.
        QTest::newRow("field in the errors' loc, English")
            << 422 << R"({"code":"validation_failed","detail":"bad url","errors":[{"loc":["body","url"],"msg":"bad url"}]})"
            << false << "Some fields are invalid. Field concerned: url." << "bad url";
        QTest::newRow("a code the catalogue lacks, French")
            << 409 << R"({"code":"already_running","detail":"a run is going on"})" << true
            << "Le moteur local a refusé cette action." << "a run is going on";
        // For a failure of the engine itself the code is not explained and the generic text is
        // used, but the engine's word "boom" is still to be found under the details.
        QTest::newRow("a failure of the engine, English")
            << 500 << R"({"code":"internal_error","detail":"boom"})" << false << kit::genericErrorText({text::Language::English})
            << "boom";
    }
    void aRefusalIsToldInTheUsersLanguage()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, french);
        QFETCH(QString, slotText);
        QFETCH(QString, details);
        ActionFixture f;
        f.engineDouble->route("POST", QStringLiteral("/api/v1/test/refusal"), [status, body](const enginedouble::Request &) {
            return enginedouble::Response::json(json::parse(body.toStdString()).as_object(), status);
        });
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        Screen screen;
        auto *limit = new QLineEdit(&screen);
        // The object name ties the control to the engine's field name; renaming it would make the
        // message fall back to the bare "max_per_day".
        limit->setObjectName(QStringLiteral("max_per_day"));
        limit->setAccessibleName(QStringLiteral("Limite par jour"));
        screen.layout()->addWidget(limit);
        screen.show();
        auto client = f.client;
        QVERIFY(kit::runScreenAction(&screen, *f.container,
                                     {.what = QStringLiteral("save"), .busyButton = screen.busy, .errorSlot = screen.error},
                                     [client]() -> QCoro::Task<> { co_await client->postJson(QStringLiteral("/test/refusal")); }));
        QTRY_VERIFY(!kit::screenActionRunning(&screen));
        QCOMPARE(screen.error->error(), slotText);
        // Checked before it is used below, since there may be no details part. Its visibility is
        // asked relative to the screen, so it also fails if the slot around it is hidden.
        QVERIFY(screen.error->details());
        QCOMPARE(screen.error->details()->details(), details);
        QVERIFY(screen.error->details()->isVisibleTo(&screen));
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // An action started from a control leaves the focus on it, or on the control in its place
    // once the page is built again, never on the sidebar.
    void theFocusStaysWhereTheActionStarted_data()
    {
        QTest::addColumn<QStringList>("after");  // the rows read back; empty: a form instead
        QTest::addColumn<bool>("duringAction");  // read back while the action runs
        QTest::addColumn<QString>("row");        // where the focus ends: a row's control ...
        QTest::addColumn<QString>("control");    // ... or, without a row, the control's name
        const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("the same row built again") << abc << false << "b" << "delete";
        // The pressed row "b" was at index 1 of a, b, c. In the new list a, c that index holds
        // "c", so the focus goes to the button of the same name there.
        QTest::newRow("the next row, its own gone") << QStringList{"a", "c"} << false << "c" << "delete";
        // No rows means a form, which has no "delete" button: the focus has to go to the first
        // field instead.
        QTest::newRow("the new form's first field") << QStringList{} << false << QString() << "name";
        QTest::newRow("built again while it runs") << abc << true << "b" << "delete";
    }
    void theFocusStaysWhereTheActionStarted()
    {
        QFETCH(QStringList, after);
        QFETCH(bool, duringAction);
        QFETCH(QString, row);
        QFETCH(QString, control);
        ActionFixture f;
        gRows = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, false};
        FramedPage framed(*f.container);
        QApplication::setActiveWindow(&framed.window);
        QVERIFY(QTest::qWaitForWindowActive(&framed.window));
        // The rows come from an asynchronous provider, so they appear only after the event loop
        // has turned.
        QTRY_VERIFY(framed.control(QStringLiteral("b"), QStringLiteral("delete")));
        auto *pressed = qobject_cast<QPushButton *>(framed.control(QStringLiteral("b"), QStringLiteral("delete")));
        pressed->setFocus(Qt::TabFocusReason);
        ManualEvent<bool> gate;
        cells::Container *c = f.container.get();
        const Rows next{after, after.isEmpty()};
        // The screen handed over is the row itself, not the page. The rebuild deletes it, so the
        // runner must find the place for the focus without the widget it was started from.
        QVERIFY(kit::runScreenAction(pressed->parentWidget(), *f.container,
                                     {.what = QStringLiteral("delete"), .buttons = {pressed}, .invalidate = {&rowsProvider}},
                                     [gate, c, next, duringAction, old = QPointer<QPushButton>(pressed)]() -> QCoro::Task<> {
                                         co_await gate.wait();
                                         // Changed only after the gate, so the list on screen
                                         // keeps its old rows while the busy state is checked.
                                         // Unless the row asks for a refresh during the action,
                                         // the new ones appear when the runner invalidates the
                                         // provider after success.
                                         gRows = next;
                                         if (duringAction) {
                                             // Ends once the list stands again without its old row.
                                             c->invalidate(rowsProvider);
                                             // The pointer becomes null when the old button is
                                             // deleted, and the loop also ends once it is merely
                                             // hidden. Sleeping gives control back to the event
                                             // loop, without which the list could never be
                                             // rebuilt.
                                             while (old && old->isVisible())
                                                 co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                                         }
                                     }));
        // The pressed button, a plain one, turns its ring while the action runs.
        auto *ring = pressed->findChild<QWidget *>(QStringLiteral("actionBusyRing"));
        QVERIFY(ring && ring->isVisible() && !pressed->isEnabled());
        gate.set(true);
        QWidget *expected = nullptr;
        // For a row the visible control is looked up in it; for the form, the visible widget of
        // that name anywhere in the view. Hidden leftovers of the old list are passed over in both
        // cases.
        const auto shown = [&]() -> QWidget * {
            if (!row.isEmpty())
                return framed.control(row, control);
            for (auto *w : framed.view->findChildren<QWidget *>(control))
                if (w->isVisible())
                    return w;
            return nullptr;
        };
        // On failure the message gives the view's state and the names of its widgets, with the
        // hidden ones marked, to tell "never rebuilt" from "rebuilt with other rows".
        QTRY_VERIFY2((expected = shown()), qPrintable([&] {
            QStringList names;
            for (auto *w : framed.view->findChildren<QWidget *>())
                names << w->objectName() + (w->isVisible() ? QString() : QStringLiteral("(hidden)"));
            return QString::number(int(framed.view->shown())) + QLatin1Char(' ') + names.join(QLatin1Char(','));
        }()));
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        QCoreApplication::processEvents();
        // Asked a second time after pending events have run, because a queued focus change could
        // still take the focus away after it was right once.
        QCOMPARE(QApplication::focusWidget(), expected);
        QVERIFY(!framed.sidebar->hasFocus());
    }

    // While a long action runs from a page's last control, the focus that its disabling hands
    // on (to a part the action then hides) stays on the page, on the control before it, and
    // comes back to the control at the end: never the sidebar.
    void theFocusStaysOnThePageWhileTheActionRuns()
    {
        ActionFixture f;
        FramedPage framed(*f.container);
        auto *column = static_cast<QVBoxLayout *>(framed.page->layout());
        // Creation order is the tab order: field, analyse, chip. Chip is the last control on the
        // page, so once it is hidden Qt's own choice would wrap round to the sidebar, while field
        // is the one before analyse.
        auto *field = new QLineEdit(framed.page);
        auto *analyse = new kit::BusyButton(framed.page);
        analyse->setLabel(QStringLiteral("Analyse"));
        auto *chip = new QPushButton(QStringLiteral("Suggestion"), framed.page); // hidden while it runs
        column->addWidget(field);
        column->addWidget(analyse);
        column->addWidget(chip);
        QApplication::setActiveWindow(&framed.window);
        QVERIFY(QTest::qWaitForWindowActive(&framed.window));
        analyse->setFocus(Qt::TabFocusReason);
        ManualEvent<bool> gate;
        QVERIFY(kit::runScreenAction(framed.page, *f.container,
                                     {.what = QStringLiteral("analyse"), .busyButton = analyse, .length = kit::ActionLength::lengthy},
                                     [gate]() -> QCoro::Task<> { co_await gate.wait(); }));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(chip));
        // The run is still held at the gate, so the runner has to react to the loss of focus as it
        // happens and not only at the end.
        chip->hide();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
        gate.set(true);
        // Chip can take the focus again now, but it only held it for the pressed button. Analyse
        // must get it back all the same.
        chip->show();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(analyse));
        QVERIFY(!framed.sidebar->hasFocus());
    }

    // A list read again while a row's action runs (its switch pressed, the row's buttons
    // disabled, the focus held by the next row meanwhile): the new row's switch has the focus,
    // not the row that only held it, and keeps it when the action ends.
    void aRowBuiltAgainDuringItsActionHasTheFocus()
    {
        ActionFixture f;
        QWidget screen;
        auto *column = new QVBoxLayout(&screen);
        QList<QWidget *> rows;
        // Deletes at once, not later, so after the second build() the pointer in pressed and those
        // handed to the runner are dead. The test looks the new switch up again, and the runner
        // must not touch the old ones when its action ends.
        const auto build = [&] {
            for (QWidget *row : std::as_const(rows))
                delete row;
            rows.clear();
            for (const char *key : {"a", "b"}) {
                auto *row = new QWidget(&screen);
                // The key identifies a row across rebuilds: the widgets are new, but keyOf gives
                // the same "a" and "b".
                row->setProperty("key", QString::fromLatin1(key));
                auto *inside = new QHBoxLayout(row);
                for (const char *name : {"view", "switch"}) {
                    auto *button = new QPushButton(QString::fromLatin1(name), row);
                    button->setObjectName(QString::fromLatin1(name));
                    inside->addWidget(button);
                }
                column->addWidget(row);
                row->show();
                rows << row;
            }
        };
        const auto keyOf = [](QWidget *row) { return row->property("key").toString(); };
        build();
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *pressed = rows[0]->findChild<QPushButton *>(QStringLiteral("switch"));
        pressed->setFocus(Qt::TabFocusReason);
        ManualEvent<bool> gate;
        bool ended = false;
        std::vector<QAbstractButton *> buttons;
        // Both buttons of the row are disabled, so the focus cannot stay inside it and moves on to
        // row "b".
        for (QAbstractButton *b : rows[0]->findChildren<QAbstractButton *>())
            buttons.push_back(b);
        QVERIFY(kit::runScreenAction(rows[0], *f.container, {.what = QStringLiteral("switch"), .buttons = buttons},
                                     [gate, &ended]() -> QCoro::Task<> {
                                         co_await gate.wait();
                                         ended = true;
                                     }));
        QVERIFY(rows[1]->isAncestorOf(QApplication::focusWidget())); // held by the next row meanwhile

        // Taken before the rebuild, while the old widgets still exist, and applied after it. At
        // this moment row "b" holds the focus, so the answer must come from where the running
        // action began, not from the focused widget.
        const auto focus = kit::RowFocus::of(rows, keyOf);
        build();
        focus.restore(rows, keyOf);
        QWidget *again = rows[0]->findChild<QPushButton *>(QStringLiteral("switch"));
        QCOMPARE(QApplication::focusWidget(), again);
        gate.set(true);
        // The row that served as screen has been deleted and cannot be asked whether it still
        // runs. The flag tells that the task is done, and handling the pending events lets the
        // runner finish before the focus is checked again.
        QVERIFY(waitUntil([&] { return ended; }));
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), again);
    }

    void aConnectivityRefusalGoesToTheHandler()
    {
        ActionFixture f;
        Screen screen;
        screen.show();
        struct Seen {
            int calls = 0;
            QWidget *screen = nullptr;
            bool connectivity = false;
            bool hasRetry = false;
            bool hasLocal = false;
        };
        // Shared because the handler keeps its own hold on it and stays registered until
        // cleanup(), after this function has returned.
        auto seen = std::make_shared<Seen>();
        kit::setConnectivityErrorHandler([seen](QWidget *s, cells::Container &, std::exception_ptr error,
                                                kit::ConnectivityFallbacks fallbacks) -> QCoro::Task<bool> {
            seen->calls++;
            seen->screen = s;
            seen->connectivity = engine::isConnectivityError(error);
            seen->hasRetry = bool(fallbacks.retry);
            seen->hasLocal = bool(fallbacks.localFallback);
            // The user answers "retry": the action runs again at once, not refused as busy.
            if (seen->calls == 1)
                co_await fallbacks.retry();
            co_return true;
        });
        int runs = 0;
        auto client = f.client;
        kit::ScreenAction action{.what = QStringLiteral("needs the network"), .busyButton = screen.busy, .errorSlot = screen.error};
        // Does nothing and is not started by this handler; it is set so that the handler can see a
        // local fallback on offer.
        action.localFallback = []() -> QCoro::Task<> { co_return; };
        QVERIFY(kit::runScreenAction(&screen, *f.container, std::move(action), [client, &runs]() -> QCoro::Task<> {
            ++runs;
            co_await client->postJson(QStringLiteral("/connectivity/refused-action"));
        }));
        QVERIFY(waitUntil([&] { return seen->calls == 2 && !kit::screenActionRunning(&screen); }));
        QCOMPARE(runs, 2);
        QCOMPARE(seen->screen, &screen);
        QVERIFY(seen->connectivity);
        QVERIFY(seen->hasRetry);
        QVERIFY(seen->hasLocal);
        // The handler answered true, so the refusal counts as dealt with: neither the slot nor a
        // snackbar may show it as well.
        QVERIFY(screen.error->error().isEmpty());
        QVERIFY(!kit::Snackbar::shownIn(&screen));
        QVERIFY(!screen.busy->busy());
    }

    // Without a handler (or when it declines), the refusal is shown as any other error.
    void aConnectivityRefusalWithoutAHandlerIsShown()
    {
        ActionFixture f;
        Screen screen;
        screen.show();
        auto client = f.client;
        // The same request as in the test before, but no handler is registered, so the text has to
        // arrive in the slot.
        QVERIFY(kit::runScreenAction(&screen, *f.container, {.what = QStringLiteral("offline"), .errorSlot = screen.error},
                                     [client]() -> QCoro::Task<> {
                                         co_await client->postJson(QStringLiteral("/connectivity/refused-action"));
                                     }));
        QVERIFY(waitUntil([&] { return !screen.error->error().isEmpty(); }));
    }

    // A failure after the screen went is still told in a host that outlives it.
    void aHostOfItsOwnOutlivesTheScreen()
    {
        ActionFixture f;
        QWidget window;
        window.resize(600, 400);
        window.show();
        auto *screen = new QWidget(&window);
        ManualEvent<bool> gate;
        // The host is the window around the screen. Without one, a failure after the screen has
        // gone is only logged, as the "screen deleted, error" row of runnerOutcomes shows.
        QVERIFY(kit::runScreenAction(screen, *f.container, {.what = QStringLiteral("sign out"), .snackbarHost = &window},
                                     [gate]() -> QCoro::Task<> {
                                         co_await gate.wait();
                                         throw engine::ApiException(QStringLiteral("session_locked"));
                                     }));
        delete screen;
        gate.set(true);
        QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(&window) != nullptr; }));
        QCOMPARE(snackbarText(&window, kit::Snackbar::Kind::Error), QStringLiteral("Your session is locked."));
    }

    void openExternalUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://example.org/grants" << true;
        QTest::newRow("https") << "https://example.org/a?b=c" << true;
        // Schemes are compared without regard to case: QUrl turns "HTTPS" into "https" when it
        // parses the address.
        QTest::newRow("https upper case") << "HTTPS://example.org/" << true;
        QTest::newRow("mailto") << "mailto:help@example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>hi</b>" << false;
        QTest::newRow("relative path") << "grants/12" << false;
        QTest::newRow("absolute path") << "/home/user/.ssh" << false;
        QTest::newRow("empty") << "" << false;
        // Has an allowed scheme but no host, so checking the scheme alone would let it through.
        QTest::newRow("http without host") << "http:relative" << false;
        QTest::newRow("custom scheme") << "tessaryn-engine://run" << false;
    }
    void openExternalUrl()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        cells::Container container;
        auto opener = std::make_shared<RecordingOpener>();
        plugins::Plugins p;
        // The opener is the only plugin set, and the container holds no engine: opening an address
        // needs nothing else.
        p.urlOpener = opener;
        container.overrideWithValue(plugins::pluginsProvider, p);
        LogCapture logs;
        QCOMPARE(kit::openExternalUrl(container, address), opens);
        QCOMPARE(opener->opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(opener->opened.first(), QUrl(address));
        // Each refusal leaves exactly one log line and an accepted address none, so a link that
        // does nothing can be traced.
        QCOMPARE(logs.messages(QStringLiteral("refused")).size(), opens ? 0 : 1);
    }

    void openExternalUrlWithoutAnOpenerIsLogged()
    {
        cells::Container container;
        LogCapture logs;
        // The address itself is a good one, so the false result comes from the absence of an
        // opener alone, and it is logged in words of its own, not as "refused".
        QVERIFY(!kit::openExternalUrl(container, QStringLiteral("https://example.org/")));
        QCOMPARE(logs.messages(QStringLiteral("no URL opener")).size(), 1);
    }

    void actionTextShowsTheAmpersand_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("one") << "Grants & funding";
        // Qt reads a single "&" in a label as the mark of a shortcut: unescaped, this would be
        // drawn as "RD" with the D underlined.
        QTest::newRow("before a letter") << "R&D";
        QTest::newRow("two in a row") << "A && B";
        QTest::newRow("at the end") << "Tom &";
        QTest::newRow("none") << "Funding";
    }
    void actionTextShowsTheAmpersand()
    {
        QFETCH(QString, label);
        QMenu menu;
        auto *action = menu.addAction(kit::actionText(label));
        // Qt derives iconText from the text by removing the shortcut marks, so it gives the label
        // back only if each "&" was doubled.
        QCOMPARE(action->iconText(), label);
        QVERIFY(QKeySequence::mnemonic(action->text()).isEmpty());

        QPushButton button(kit::actionText(label));
        QVERIFY(button.shortcut().isEmpty());
        QVERIFY(QKeySequence::mnemonic(button.text()).isEmpty());
        // The plain label, as the button draws it: every "&&" drawn as one "&".
        QString drawn = button.text();
        // Pairs are replaced from left to right: "A && B" is stored as "A &&&& B" and comes back
        // as "A && B".
        drawn.replace(QLatin1String("&&"), QLatin1String("&"));
        QCOMPARE(drawn, label);
    }

    // A drop-down entry from the engine: one line, cut, isolated; a plain one unchanged.
    void entryTextIsOneBoundedIsolatedLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Unicode direction marks: the first two open and close an isolated stretch, the third
        // forces right-to-left order. Left open, that override would also reorder the text drawn
        // after the entry.
        const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E));
        QTest::newRow("plain") << "Technical problem" << "Technical problem";
        // Each break character becomes one space, so "\r\n" leaves two: the line stays single, but
        // runs of spaces are not shortened.
        QTest::newRow("line breaks") << "Bug\nreport\r\nnow" << "Bug report  now";
        QTest::newRow("override") << (rlo + "abc") << (fsi + rlo + "abc" + pdi);
        // Cut to the limit and then given an ellipsis, so the result is one character longer than
        // kLabelMaxChars.
        QTest::newRow("long") << QString(100000, QLatin1Char('x')) << (QString(text::kLabelMaxChars, QLatin1Char('x')) + QChar(0x2026));
    }
    void entryTextIsOneBoundedIsolatedLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(kit::entryText(text), shown);
    }
};

// Supplies a main() with a QApplication, which the widgets here need. The generated code included
// after it must stay below the class, since a Q_OBJECT class declared in a .cpp file is completed
// there.
QTEST_MAIN(TestActions)
#include "tst_actions.moc"
