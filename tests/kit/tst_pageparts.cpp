/*
 * Drives the shared page widgets (async view, error panel, cards, charts, menus, tabbed page) and
 * checks what a user would see: pixels, texts, visibility, announcements and logs. The AsyncView
 * tests replace one cell's body with a coroutine that waits on an event, so the test decides when
 * a read ends and with what. A read then goes from invalidate, bump or a Retry click to a new
 * pending event, and set() carries the answer through the cell into the view. Containers and
 * answers are made afresh in each test, while language and theme are global to the process, so a
 * test that changes them sets them back at its end.
 */
#include "engine_connection/api_exception.h"
#include "kit/errors/error_message.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/details_disclosure.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/navigation/navigation.h"
#include "kit/format/json_readers.h"
#include "platform/text/text.h"
#include "kit/theme/theme.h"

#include "manualevent.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include "a11y_probe.h"

#include <QTest>
#include <QToolButton>

using namespace tsy;
using namespace tsy::kit;
using testing::LogCapture;
using testing::ManualEvent;

// Lets an exception pointer travel in a test data column, as the error rows further down need. The
// macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// A dependency that tests change by hand.
class Source : public cells::Notifier<int> {
public:
    Source() : Notifier(0) {}
    // The number itself is not used anywhere; it only has to differ from the last one so that
    // cells watching this source read again.
    void bump() { setState(state() + 1); }
};
const cells::NotifierProvider<Source> sourceProvider{"source", [](cells::Ref) { return std::make_shared<Source>(); }};

// Each build waits for the answer the test gives it.
struct Answers {
    // One event per build, in build order, so back() belongs to the newest read. Answering an
    // older entry would not finish the read a test is waiting for.
    std::vector<ManualEvent<int>> pending;
    // Goes up together with pending, so it equals the number of events. Tests compare it to prove
    // that a Retry really started another read.
    int builds = 0;
};
// The body here only gives the cell its type and a default. Tests that read the cell first put
// answerWith's coroutine in its place.
const cells::FutureProvider<int> valueProvider{"value", [](cells::Ref) -> QCoro::Task<int> { co_return 0; }};

// Replaces the cell's body in this container alone. Call it before the first view or read, or the
// cell starts with the default body and no event is there to answer.
void answerWith(cells::Container &container, std::shared_ptr<Answers> answers)
{
    // The closure holds its own shared pointer, so the answers live as long as the override does,
    // even after the caller has dropped its copy.
    container.overrideWith(valueProvider, [answers](cells::Ref ref) -> QCoro::Task<int> {
        // Watched before the wait, so the dependency is in place while the read is still pending.
        // This is what lets bump() cause a new read that differs from a plain invalidate.
        ref.watch(sourceProvider);
        answers->builds++;
        answers->pending.emplace_back();
        // Copied into the coroutine on purpose: a later build appends to the vector and may move
        // its elements, so a reference held across the co_await could dangle. The copy and the
        // stored event stand for the same answer, which is why set() on back() wakes this wait.
        ManualEvent<int> event = answers->pending.back();
        const int v = co_await event.wait();
        // Negative answers stand for a failed read: set(-1) ends in a "not_found" exception, while
        // set(0) and above are data.
        if (v < 0)
            throw engine::ApiException(QStringLiteral("not_found"));
        co_return v;
    });
}

// Shows the value as plain text, so a test can read back which answer the view built from: 5 gives
// the label "5".
QLabel *dataLabel(int v) { return new QLabel(QString::number(v)); }

// The cell as a screen that comes back finds it: shown once with 1, left, and reading again.
void shownOnceThenReadAgain(cells::Container &container, std::shared_ptr<Answers> answers)
{
    answerWith(container, answers);
    {
        // The inner scope ends this view's life before the invalidate below. The cell is left with
        // the value 1 and without a view, as when a user has gone to another screen.
        AsyncView first(container, valueProvider, dataLabel);
        answers->pending.back().set(1);
    }
    // Starts the second read and leaves it unanswered. The caller decides whether it succeeds or
    // fails through the newest pending event.
    container.invalidate(valueProvider);
}

// A filter field over a long list whose rows carry the value: what a refresh must not reset.
class FilteredList : public QWidget {
public:
    explicit FilteredList(int v)
    {
        auto *layout = new QVBoxLayout(this);
        filter = new QLineEdit(this);
        list = new QListWidget(this);
        // The rows are added empty and get their text from setValue, so building and refreshing
        // write the rows through the same code.
        for (int i = 0; i < 200; ++i)
            list->addItem(QString());
        layout->addWidget(filter);
        layout->addWidget(list);
        setValue(v);
    }
    // Rewrites the texts of the existing items and neither adds nor removes any, which is why the
    // scroll position and the filter survive. With the value 2, the last row becomes "row 199 of
    // 2". The const reference parameter matches what the view's update step passes.
    void setValue(const int &v)
    {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(QStringLiteral("row %1 of %2").arg(i).arg(v));
    }
    // Both fields are children of this widget and go with it. They are public so that tests can
    // type and scroll in them directly.
    QLineEdit *filter;
    QListWidget *list;
};

// Three tabs whose pages are line edits named by their index; `builds` lists each build.
TabbedPage::Args threeTabs(std::vector<int> &builds, int initialTab = 0, TabbedPage::Keep second = TabbedPage::Keep::kept)
{
    // The build function keeps a reference to the caller's vector, so that vector must outlive the
    // page; the tests declare it first for this reason. The second tab's title holds an ampersand,
    // which the language test uses to check how the bar escapes it.
    return {.name = QStringLiteral("sample"),
            .title = [] { return text::tx("Exemple", "Sample"); },
            .tabs = {{[] { return text::tx("Un", "One"); }},
                     {[] { return text::tx("Deux & trois", "Two & three"); }, {}, second},
                     {[] { return text::tx("Quatre", "Four"); }}},
            .build = [&builds](int index) -> QWidget * {
                // Recorded before the widget exists, so the list shows the order of builds and any
                // repeat: {0, 2} means that tab 1 was not built.
                builds.push_back(index);
                auto *edit = new QLineEdit;
                // The index as object name lets a test tell which tab's page it was handed,
                // without comparing pointers.
                edit->setObjectName(QString::number(index));
                return edit;
            },
            .initialTab = initialTab,
            .tabsName = [] { return text::tx("Onglets", "Sample tabs"); }};
}

} // namespace

// Each private slot is a test of its own, and a slot with a matching _data function runs once per
// row. QVERIFY and QCOMPARE return from the function on failure, so the checks after a failed one
// do not run.
class TestPageParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests and sets the common starting point. Expected texts such as "Item
    // not found." and the light colours depend on it.
    void initTestCase()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        ThemeManager::instance().apply(false);
    }

    void lightCardIsWhiteOnTheLightPage()
    {
        PageScaffold page({.title = QStringLiteral("T"), .body = new SectionCard({.child = new QLabel(QStringLiteral("x"))})});
        page.resize(800, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage image = page.grab().toImage();
        // This point lies in the page's margin, outside the card, so it shows the page's own
        // background.
        QCOMPARE(image.pixelColor(8, 8), QColor("#F6F8FB"));
        auto *card = page.body();
        // A point 20 pixels in from the card's right edge and 8 up from its bottom, clear of the
        // one-letter label. It is mapped to page coordinates because the image was taken of the
        // whole page.
        const QPoint inside = card->mapTo(&page, QPoint(card->width() - 20, card->height() - 8));
        QCOMPARE(image.pixelColor(inside), QColor("#FFFFFF"));
    }

    // A page leaves its background to the window beneath only where the window fills the
    // same colour: under a part that fills another one, or a window of another colour, it
    // paints its own, and after a change of theme it shows the new colour either way.
    void pageBackgroundOverWhatIsBeneath_data()
    {
        QTest::addColumn<QString>("beneath");
        QTest::newRow("window") << QStringLiteral("window");
        QTest::newRow("filled parent") << QStringLiteral("filled");
        QTest::newRow("window of another colour") << QStringLiteral("otherWindow");
        QTest::newRow("another page") << QStringLiteral("page");
    }
    void pageBackgroundOverWhatIsBeneath()
    {
        QFETCH(QString, beneath);
        QWidget window;
        window.resize(800, 400);
        auto *holder = new QWidget(&window);
        // The holder covers the whole window, so in the "filled" and "page" rows it is the holder,
        // not the window, that lies directly beneath the page.
        holder->setGeometry(0, 0, 800, 400);
        if (beneath == QLatin1String("filled")) {
            QPalette red = holder->palette();
            red.setColor(QPalette::Window, Qt::red);
            holder->setPalette(red);
            // A child widget does not fill itself from its palette by default. Without this flag
            // the red would not be painted and the row would test the same thing as the plain
            // window.
            holder->setAutoFillBackground(true);
        } else if (beneath == QLatin1String("otherWindow")) {
            // A top-level window does fill itself from its palette, so here the colour alone is
            // enough and the holder stays transparent.
            QPalette red = window.palette();
            red.setColor(QPalette::Window, Qt::red);
            window.setPalette(red);
        } else if (beneath == QLatin1String("page")) {
            holder->setProperty("tsyPage", true);
            // A plain QWidget paints a style sheet background only with this attribute. It is set
            // before the page is created, so the page finds its parent already in this state.
            holder->setAttribute(Qt::WA_StyledBackground);
        }
        auto *page = new PageScaffold({.title = QStringLiteral("T")}, holder);
        // The offset leaves a 20 pixel strip of what is beneath visible around the page; the red
        // check below reads from that strip.
        page->setGeometry(20, 20, 700, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Light, dark and light again, so the change is tested in both directions and the theme
        // ends as the other tests expect it.
        for (const bool dark : {false, true, false}) {
            ThemeManager::instance().apply(dark);
            // Lets the posted style, palette and paint events arrive before the picture is taken.
            QCoreApplication::processEvents();
            const QImage image = window.grab().toImage();
            // Reads 4 pixels in from the page's lower left corner, away from the title. With a
            // page 300 high at (20, 20), the point (4, 296) becomes (24, 316) in the window.
            QCOMPARE(image.pixelColor(page->mapTo(&window, QPoint(4, page->height() - 4))), currentTheme().pageBackground());
            // In the two red rows the surroundings must stay red after a theme change. This also
            // proves that the page's colour above was painted by the page and did not come from
            // beneath.
            if (beneath != QLatin1String("window") && beneath != QLatin1String("page"))
                QCOMPARE(image.pixelColor(4, 4), QColor(Qt::red));
        }
    }

    void darkThemeColours()
    {
        ThemeManager::instance().apply(true);
        QCOMPARE(currentTheme().pageBackground(), QColor("#161C2A"));
        // The application palette has to agree with the theme, since widgets without a style sheet
        // rule take their colours from it.
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#161C2A"));
        QCOMPARE(statusColorsOf().danger.background, QColor("#4A1F1F"));
        QVERIFY(styleSheetFor(currentTheme()).contains(QStringLiteral("border-radius: 14px")));
        QCOMPARE(QApplication::font().family(), QStringLiteral("Inter"));
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
        // Back to light both for the primary colour checked next and for the tests that follow.
        ThemeManager::instance().apply(false);
        QCOMPARE(currentTheme().scheme.primary, QColor("#1E5BC6"));
        QVERIFY(loadEmbeddedFonts());
    }

    // ---- AsyncView
    void errorStaysAfterRetryUntilTheResultArrives()
    {
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        answerWith(container, answers);
        AsyncView view(container, valueProvider, dataLabel);
        // The coroutine is waiting on its event, so there is neither a value nor an error yet.
        QCOMPARE(view.shown(), AsyncView::Shown::Loading);
        answers->pending.back().set(-1);
        QCOMPARE(view.shown(), AsyncView::Shown::Error);
        auto *error = qobject_cast<ErrorState *>(view.content());
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Item not found."));
        QVERIFY(error->retryButton());
        // The click starts a second read. Until it is answered the view must keep the very same
        // error panel, so the user does not see it flicker to Loading; the pointer comparison
        // below checks that.
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QCOMPARE(answers->builds, 2);
        QCOMPARE(view.shown(), AsyncView::Shown::Error);
        QCOMPARE(view.content(), error);
        // back() is now the event of the second read. The first one was used up by the failure.
        answers->pending.back().set(5);
        QCOMPARE(view.shown(), AsyncView::Shown::Data);
        QCOMPARE(qobject_cast<QLabel *>(view.content())->text(), QStringLiteral("5"));
    }

    void dataStaysDuringRefreshButADependencyChangeShowsLoading()
    {
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        answerWith(container, answers);
        AsyncView view(container, valueProvider, dataLabel);
        answers->pending.back().set(1);
        QCOMPARE(view.shown(), AsyncView::Shown::Data);
        // An invalidate asks for the same thing again, so the old data still answers the question
        // and stays on screen.
        container.invalidate(valueProvider);
        QCOMPARE(view.shown(), AsyncView::Shown::Data);
        answers->pending.back().set(2);
        QCOMPARE(qobject_cast<QLabel *>(view.content())->text(), QStringLiteral("2"));
        // A changed dependency asks for something else, so the old data no longer fits and the
        // view must go back to Loading. The answer 3 then goes to the third read.
        container.notifier(sourceProvider)->bump();
        QCOMPARE(view.shown(), AsyncView::Shown::Loading);
        answers->pending.back().set(3);
        QCOMPARE(qobject_cast<QLabel *>(view.content())->text(), QStringLiteral("3"));
    }

    void emptyTest()
    {
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        answerWith(container, answers);
        auto isZero = [](const int &v) { return v == 0; };
        // This view has a test for emptiness but no panel for it, so a 0 must fall through to the
        // normal builder and count as data.
        AsyncView withoutEmptyState(container, valueProvider, dataLabel, {.isEmpty = isZero});
        AsyncView withEmptyState(container, valueProvider, dataLabel,
                                 {.isEmpty = isZero, .emptyState = [] { return new EmptyState(icons::inbox, QStringLiteral("None")); }});
        // Its only difference is the missing Retry. The last check makes sure that the error panel
        // then has no button at all.
        AsyncView withoutRetry(container, valueProvider, dataLabel, {.noRetry = true});
        // The three views share one cell and so one read; this single answer reaches them all.
        answers->pending.back().set(0);
        QCOMPARE(withoutEmptyState.shown(), AsyncView::Shown::Data);
        QCOMPARE(withEmptyState.shown(), AsyncView::Shown::Empty);
        container.invalidate(valueProvider);
        answers->pending.back().set(-1);
        QCOMPARE(withoutRetry.shown(), AsyncView::Shown::Error);
        QVERIFY(!qobject_cast<ErrorState *>(withoutRetry.content())->retryButton());
    }

    // A builder that meets a field of the wrong type: the error with Retry, logged once; Retry
    // loads and builds again.
    void throwingBuilderShowsTheErrorWithRetry()
    {
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        answerWith(container, answers);
        int built = 0;
        AsyncView view(container, valueProvider, [&built](const int &v) {
            // Counted before the field is read, so an attempt that throws counts as well. That is
            // why the total is 1 after the failure and 2 after the retry.
            ++built;
            boost::json::object entry;
            // For the value 1 the field holds text where readInt wants a number, so the builder
            // throws although the cell itself has good data. For other values the field is a
            // number and the label is built.
            if (v == 1)
                entry["count"] = "seven";
            else
                entry["count"] = v;
            return dataLabel(int(readInt(entry, "count").value_or(0)));
        });
        // Starts just before the answer, so the records hold only what the failing builder causes.
        LogCapture logs;
        answers->pending.back().set(1);
        QCOMPARE(built, 1);
        QCOMPARE(view.shown(), AsyncView::Shown::Error);
        auto *error = qobject_cast<ErrorState *>(view.content());
        QVERIFY(error);
        QVERIFY(!error->message().isEmpty());
        QVERIFY(error->retryButton());
        QCOMPARE(logs.records().size(), std::size_t(1));
        QCOMPARE(logs.records()[0].logger, QStringLiteral("errors"));
        QCOMPARE(logs.records()[0].level, log::Level::Warning);
        // The log names the field at fault, in quotes, so that the bad answer can be traced.
        QVERIFY(logs.records()[0].message.contains(QStringLiteral("\"count\"")));

        // The read had succeeded and only the builder failed, yet Retry must still read the cell
        // again: another build of the same value would fail the same way.
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QCOMPARE(answers->builds, 2);
        answers->pending.back().set(2);
        QCOMPARE(built, 2);
        QCOMPARE(view.shown(), AsyncView::Shown::Data);
        QCOMPARE(qobject_cast<QLabel *>(view.content())->text(), QStringLiteral("2"));
        // Still the one record from the first attempt; the build that worked adds nothing.
        QCOMPARE(logs.records().size(), std::size_t(1));
    }

    // With an update step a refresh goes to the shown widget: the scroll position and the typed
    // filter stay. Without one, the widget is built anew.
    void refreshUpdatesTheShownWidgetInPlace_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("with update") << true;
        QTest::newRow("without update") << false;
    }
    void refreshUpdatesTheShownWidgetInPlace()
    {
        QFETCH(bool, inPlace);
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        answerWith(container, answers);
        int built = 0;
        // Left without an update step, these options make the view call the builder for each new
        // value. The two rows differ in nothing else.
        AsyncView::Options<int> options;
        if (inPlace)
            options.update = AsyncView::updateWith(&FilteredList::setValue);
        AsyncView view(container, valueProvider, [&built](const int &v) {
            ++built;
            return new FilteredList(v);
        }, options);
        view.resize(400, 300);
        view.show();
        // The list has a scroll range only after it has been laid out at its real size, so the
        // window must be up before anything is scrolled.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        answers->pending.back().set(1);
        auto *shown = static_cast<FilteredList *>(view.content());
        QTest::keyClicks(shown->filter, QStringLiteral("rust"));
        auto *bar = shown->list->verticalScrollBar();
        // Guards the test itself: with a maximum of 0 the position would be 0 before and after,
        // and the later comparison would prove nothing.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();

        container.invalidate(valueProvider);
        answers->pending.back().set(2);
        QCOMPARE(view.shown(), AsyncView::Shown::Data);
        // Without an update step the second value gives a second widget, and the typed text and
        // scroll position are not expected to survive, so the rest does not apply.
        if (!inPlace) {
            QCOMPARE(built, 2);
            QVERIFY(view.content() != shown);
            return;
        }
        // The builder ran only for the value 1. The 2 reached the same widget through setValue, as
        // the new row text shows while scroll and filter are unchanged.
        QCOMPARE(built, 1);
        QCOMPARE(view.content(), shown);
        QCOMPARE(shown->list->item(199)->text(), QStringLiteral("row 199 of 2"));
        QCOMPARE(shown->list->verticalScrollBar()->value(), scrolled);
        QCOMPARE(shown->filter->text(), QStringLiteral("rust"));

        // After a state panel (here loading after a change of an input) the builder runs again.
        container.notifier(sourceProvider)->bump();
        answers->pending.back().set(3);
        QCOMPARE(built, 2);
        QVERIFY(view.content() != shown);
    }

    // A refresh that brings the same value (a page come back to data that did not change)
    // builds nothing and updates nothing: the cell hands over the value already shown.
    void refreshOfTheSameValueTouchesNothing_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("with update") << true;
        QTest::newRow("without update") << false;
    }
    void refreshOfTheSameValueTouchesNothing()
    {
        QFETCH(bool, inPlace);
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        answerWith(container, answers);
        int built = 0;
        // Counts calls of the update step, which here does nothing else. It stays 0 in the row
        // without one.
        int updated = 0;
        AsyncView::Options<int> options;
        if (inPlace)
            options.update = [&updated](QWidget *, const int &) { ++updated; };
        AsyncView view(container, valueProvider, [&built](const int &v) {
            ++built;
            return dataLabel(v);
        }, options);
        answers->pending.back().set(1);
        // Kept for comparison after each refresh: it must match again when the answer is 1 once
        // more and differ when the answer is 2.
        const auto before = container.read(valueProvider).shared();
        QWidget *shown = view.content();

        container.invalidate(valueProvider);
        answers->pending.back().set(1);
        QCOMPARE(container.read(valueProvider).shared(), before);
        // Proves that the second read has finished. Otherwise the unchanged counters could just
        // mean that the view was still waiting.
        QVERIFY(!container.read(valueProvider).isLoading());
        QCOMPARE(built, 1);
        QCOMPARE(updated, 0);
        QCOMPARE(view.content(), shown);

        // The counterpart with a different value: now exactly one of the two paths must run, one
        // update with the step in place or a second build without it. This shows that the counters
        // do move when there is something to show.
        container.invalidate(valueProvider);
        answers->pending.back().set(2);
        QVERIFY(container.read(valueProvider).shared() != before);
        QCOMPARE(built, inPlace ? 1 : 2);
        QCOMPARE(updated, inPlace ? 1 : 0);
    }

    // A view opened while its cell reads again (a screen that came back to kept data) shows
    // the data at once, not Loading, and then the new data in place.
    void viewOpenedDuringARefreshShowsTheKeptData()
    {
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        shownOnceThenReadAgain(container, answers);
        // Makes sure the setup gave the state this test is about: a kept value with a read under
        // way.
        QVERIFY(container.read(valueProvider).isRefreshing());
        int built = 0;
        AsyncView view(container, valueProvider, [&built](const int &v) {
            ++built;
            return new FilteredList(v);
        }, {.update = AsyncView::updateWith(&FilteredList::setValue)});
        // Nothing has been answered since the view was made, so what it shows can only come from
        // the kept 1, as the row text below confirms.
        QCOMPARE(view.shown(), AsyncView::Shown::Data);
        auto *shown = static_cast<FilteredList *>(view.content());
        QCOMPARE(shown->list->item(0)->text(), QStringLiteral("row 0 of 1"));
        answers->pending.back().set(2);
        QCOMPARE(view.content(), shown);
        QCOMPARE(shown->list->item(0)->text(), QStringLiteral("row 0 of 2"));
        // The one build was for the kept value. The fresh 2 went through the update step into the
        // same widget.
        QCOMPARE(built, 1);
    }

    // The read behind kept data fails: the data shown came from an earlier visit, so it must not
    // pass for fresh. The error with Retry takes its place, said like a failed first read, and
    // Retry brings the content back.
    void keptDataWhoseReadFailsGivesWayToTheError()
    {
        // The announcement and the panel's message are compared as text, so the language is set
        // here and not left to whatever ran before.
        text::Localization::instance().setLanguage(text::Language::English);
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        shownOnceThenReadAgain(container, answers);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *view = new AsyncView(container, valueProvider, dataLabel);
        column->addWidget(view);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(view->shown(), AsyncView::Shown::Data);
        // Recording starts once the kept data is on screen and before the read fails, so what is
        // heard belongs to the error.
        testing::A11yEvents events;
        answers->pending.back().set(-1);
        QCOMPARE(view->shown(), AsyncView::Shown::Error);
        auto *error = qobject_cast<ErrorState *>(view->content());
        QVERIFY(error);
        QVERIFY(error->retryButton());
        // Waits with the event loop running, so an announcement that comes a turn after the panel
        // is still counted.
        QTRY_VERIFY(events.announcements().contains(error->message()));
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        answers->pending.back().set(3);
        QCOMPARE(view->shown(), AsyncView::Shown::Data);
        QCOMPARE(qobject_cast<QLabel *>(view->content())->text(), QStringLiteral("3"));
    }

    // An update step that throws shows the error like a builder that throws.
    void throwingUpdateShowsTheError()
    {
        cells::Container container;
        auto answers = std::make_shared<Answers>();
        answerWith(container, answers);
        // The first value goes through the builder and the update step is not used for it, so this
        // view starts well and breaks only on its second value.
        AsyncView view(container, valueProvider, dataLabel,
                       {.update = [](QWidget *, const int &) { throw std::runtime_error("cannot refresh"); }});
        answers->pending.back().set(1);
        QCOMPARE(view.shown(), AsyncView::Shown::Data);
        // Opened after the first build, so the single record expected below comes from the update
        // that throws.
        LogCapture logs;
        container.invalidate(valueProvider);
        answers->pending.back().set(2);
        QCOMPARE(view.shown(), AsyncView::Shown::Error);
        QCOMPARE(logs.messages(QStringLiteral("cannot refresh")).size(), 1);
    }

    // ---- display parts
    // The panel speaks the active language: the engine's own words, in whatever language the
    // engine wrote them, are only under "Technical details".
    void errorStateShowsTheCatalogueTextAndTheEngineWordsApart_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("details");
        // Both texts are fetched for a named language, so the rows do not depend on which language
        // is active while the table is made.
        const QString genericEn = genericErrorText({text::Language::English});
        const QString genericFr = genericErrorText({text::Language::French});
        QTest::newRow("unknown code, French detail")
            << std::make_exception_ptr(engine::ApiException(QStringLiteral("http_502"), 502, QStringLiteral("Passerelle défaillante")))
            << genericEn << genericFr << QStringLiteral("Passerelle défaillante");
        // A refusal says the catalogue's text; what the engine said stays under the details.
        QTest::newRow("known code, its detail apart")
            << std::make_exception_ptr(engine::ApiException(QStringLiteral("not_found"), 404, QStringLiteral("no row 7")))
            << QStringLiteral("Item not found.") << QStringLiteral("Élément introuvable.") << QStringLiteral("no row 7");
        // The error carries a detail, yet the expected details are empty: with no status there was
        // no answer from the engine, so these are not its words and must not be shown as such.
        QTest::newRow("known code without an answer keeps its detail out")
            << std::make_exception_ptr(engine::ApiException(QStringLiteral("engine_unreachable"), std::nullopt,
                                                            QStringLiteral("engine not ready")))
            << QStringLiteral("The local engine is not responding. It may be restarting.")
            << QStringLiteral("Le moteur local ne répond pas. Il redémarre peut-être.") << QString();
        // Here too the detail describes the problem from this side of the connection, so it stays
        // out of the panel even though a status of 200 is present.
        QTest::newRow("malformed answer")
            << std::make_exception_ptr(engine::ApiException(QStringLiteral("malformed_response"), 200,
                                                            QStringLiteral("the answer to GET /x is not a JSON object")))
            << QStringLiteral("The local engine's answer could not be read. Try again; if it keeps happening, export the "
                              "logs from Settings \u203A Maintenance.")
            << QStringLiteral("La réponse du moteur local est illisible. Réessayez ; si le problème persiste, exportez les "
                              "journaux depuis Paramètres \u203A Maintenance.")
            << QString();
        QTest::newRow("unknown code without detail")
            << std::make_exception_ptr(engine::ApiException(QStringLiteral("http_500"), 500)) << genericEn << genericFr << QString();
        // A thrown string is the message itself. It is shown word for word in both languages and
        // has no details.
        QTest::newRow("thrown text") << std::make_exception_ptr(QStringLiteral("Déjà fait")) << QStringLiteral("Déjà fait")
                                     << QStringLiteral("Déjà fait") << QString();
    }
    void errorStateShowsTheCatalogueTextAndTheEngineWordsApart()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QFETCH(QString, details);
        text::Localization::instance().setLanguage(text::Language::English);
        ErrorState state(error, [] {});
        QCOMPARE(state.message(), english);
        // The disclosure must exist exactly when there is something to put in it; an empty one
        // would offer the user a toggle that opens nothing.
        QCOMPARE(state.details() != nullptr, !details.isEmpty());
        if (state.details()) {
            QCOMPARE(state.details()->details(), details);
            QVERIFY(state.details()->toggle()->text().contains(QStringLiteral("Technical details")));
        }
        // The panel is not made again here. The one on hand has to change its message and its
        // button when the language changes.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(state.message(), french);
        QCOMPARE(state.retryButton()->text(), QStringLiteral("Réessayer"));
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // An error panel in a page's place was shown and never said: a reader heard nothing.
    void errorStateIsSaidWhenItShows()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        // Must be listening before the panel is shown, since showing it is what causes the
        // announcement.
        testing::A11yEvents events;
        ErrorState state(std::make_exception_ptr(engine::ApiException(QStringLiteral("internal_error"), 500, QStringLiteral("boom"))),
                         [] {});
        state.show();
        QVERIFY(QTest::qWaitForWindowExposed(&state));
        QVERIFY(events.announcements().contains(state.message()));
    }

    // However narrow or wide the place, an error panel shows every line of a long text and
    // its Retry whole: a page gives it the height it asks for at that width.
    void errorStateShowsItsWholeTextAndButton_data()
    {
        QTest::addColumn<int>("width");
        for (const int width : {240, 320, 420, 520, 700, 960, 1280})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void errorStateShowsItsWholeTextAndButton()
    {
        QFETCH(int, width);
        QString text;
        // Fourteen numbered sentences force the text to wrap even at the widest size, and the
        // numbers make a cut in the middle show up in the comparison.
        for (int i = 0; i < 14; ++i)
            text += QStringLiteral("The engine said something rather long about what went wrong, sentence %1. ").arg(i);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        // A thrown string is shown unchanged, which lets the test choose the panel's whole text.
        auto *state = new ErrorState(std::make_exception_ptr(text), [] {});
        column->addWidget(state);
        page.resize(width, 100);
        // The second resize gives the page the height it asks for at this width. heightForWidth is
        // -1 for a layout whose height does not depend on its width, so the minimum size serves as
        // the lower bound.
        page.resize(width, std::max(page.heightForWidth(width), page.minimumSizeHint().height()));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *label = state->findChild<QLabel *>(QStringLiteral("errorMessage"));
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // Measured at the label's own width, which may be less than the page's. A label lower than
        // this would cut off its last lines.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        QPushButton *retry = state->retryButton();
        QVERIFY(retry->width() >= retry->sizeHint().width());
        QVERIFY(retry->height() >= retry->sizeHint().height());
        // The button's rectangle in page coordinates, so that it can be compared with the page's
        // edges and with the end of the text.
        const QRect inPage(retry->mapTo(&page, QPoint(0, 0)), retry->size());
        QVERIFY2(page.rect().contains(inPage), qPrintable(QStringLiteral("%1 %2 %3 %4").arg(inPage.x()).arg(inPage.y()).arg(inPage.width()).arg(inPage.height())));
        // The button has to start at or below the label's lower edge; being inside the page alone
        // would still allow it to cover the text.
        QVERIFY(inPage.top() >= label->mapTo(&page, QPoint(0, label->height())).y());
    }

    void barChartShares()
    {
        // Shares are taken of the largest value, not of the sum: with 4 on top, 4 gives 1.0 and 2
        // gives 0.5. A negative value counts as 0.
        QCOMPARE(BarChart::fractionsOf({{"a", 4}, {"b", 2}, {"c", -3}}), (QList<double>{1.0, 0.5, 0.0}));
        // With no positive value there is nothing to divide by, and the bars must come out as 0.0
        // here and in the next line.
        QCOMPARE(BarChart::fractionsOf({{"a", 0}, {"b", 0}}), (QList<double>{0.0, 0.0}));
        QCOMPARE(BarChart::fractionsOf({{"a", -5}}), (QList<double>{0.0}));
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *empty = new BarChart(QStringLiteral("Title"), {}, {});
        layout->addWidget(empty);
        host.show();
        // Showing the host would normally show its children too, so a chart without entries has to
        // hide itself. The next line accepts either of two ways of taking no height.
        QVERIFY(!empty->isVisible());
        QCOMPARE(empty->sizeHint().height() <= 0 || empty->maximumHeight() == 0, true);
    }

    void statusTileColours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<int>("icon"); // the glyph's code point
        QTest::newRow("ok") << "ok" << "success" << int(icons::checkCircle.codepoint);
        QTest::newRow("unknown") << "unknown" << "muted" << int(icons::help.codepoint);
        QTest::newRow("config_missing") << "config_missing" << "muted" << int(icons::configMissing.codepoint);
        QTest::newRow("timeout") << "timeout" << "error" << int(icons::hourglass.codepoint);
        QTest::newRow("rate_limited") << "rate_limited" << "error" << int(icons::hourglass.codepoint);
        // An empty code is not treated as "unknown": it gets the error colour and the general
        // error glyph.
        QTest::newRow("empty") << "" << "error" << int(icons::errorOutline.codepoint);
        // Codes are matched with their case, so "OK" is not "ok" and ends as an error like any
        // code the tile does not know.
        QTest::newRow("unexpected") << "OK" << "error" << int(icons::errorOutline.codepoint);
    }
    void statusTileColours()
    {
        QFETCH(QString, code);
        QFETCH(QString, tone);
        QFETCH(int, icon);
        StatusTile tile(QStringLiteral("Service"), code, QStringLiteral("sub"));
        // The "error" rows take the last branch. Colours are read from the active theme instead of
        // being written out, so the table holds only the tone's name.
        const QColor expected = tone == QLatin1String("success") ? statusColorsOf().success.foreground
            : tone == QLatin1String("muted")                     ? currentTheme().scheme.onSurfaceVariant
                                                                 : currentTheme().scheme.error;
        QCOMPARE(tile.iconGlyph()->color(), expected);
        QCOMPARE(int(tile.iconGlyph()->icon().codepoint), icon);
    }

    void sectionCardHeaderOnlyWithTitle()
    {
        // A subtitle and a trailing widget are both given, and still no header may appear: the
        // title alone decides.
        SectionCard noTitle({.subtitle = QStringLiteral("sub"), .child = new QLabel, .trailing = new QLabel});
        QVERIFY(!noTitle.hasHeader());
        SectionCard titled({.title = QStringLiteral("T"), .child = new QLabel});
        QVERIFY(titled.hasHeader());
    }

    void authLayoutSwitchesAt980_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // The two rows sit on either side of the switch, so a change from "at least 980" to "more
        // than 980" would fail the second.
        QTest::newRow("979") << 979 << false;
        QTest::newRow("980") << 980 << true;
    }
    void authLayoutSwitchesAt980()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        AuthLayout layout({.title = QStringLiteral("Sign in"), .child = new QLabel});
        layout.resize(width, 700);
        layout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layout));
        QCOMPARE(layout.isWide(), wide);
        // The brand panel and the small lockup take turns, so the brand shows exactly once at
        // either width.
        QCOMPARE(layout.brandPanel()->isVisible(), wide);
        QCOMPARE(layout.lockup()->isVisible(), !wide);
        // At 980 the expected width is 980 * 5 / 11 = 445 in whole numbers. The 2 pixels allow for
        // how the layout shares out the remainder.
        if (wide) // 5 parts of 11 for the brand panel
            QVERIFY(qAbs(layout.brandPanel()->width() - width * 5 / 11) <= 2);
    }

    void addFromMenuListsWhatIsNotChosen()
    {
        QStringList picked;
        AddFromMenuButton button(QStringLiteral("Add"), {{"b", "Bee"}, {"a", "Ay"}, {"c", "Sea"}}, {QStringLiteral("a")},
                                 [&picked](const QString &key) { picked.append(key); });
        QStringList labels;
        for (auto *action : button.optionsMenu()->actions())
            labels.append(action->text());
        // The chosen "a" is left out and the others keep the order they were given in; they are
        // not sorted.
        QCOMPARE(labels, (QStringList{"Bee", "Sea"}));
        // Position 1 counts within the filtered menu, so this is "Sea". The callback must get its
        // key "c", not the label and not the second option of the full list.
        button.optionsMenu()->actions().at(1)->trigger();
        QCOMPARE(picked, QStringList{QStringLiteral("c")});
        // Choosing everything has to refill the menu that is already there, since the button keeps
        // using it.
        button.setChosen({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QVERIFY(button.optionsMenu()->actions().isEmpty());
        QCOMPARE(button.menu(), button.optionsMenu()); // still opens, empty
    }

    // The route's "?tab=" picks the first tab shown, held to the tabs; only that tab is built.
    void tabbedPageOpensTheRouteTab_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("no tab") << false << "" << 0;
        QTest::newRow("1") << true << "1" << 1;
        QTest::newRow("2 is the last") << true << "2" << 2;
        QTest::newRow("7 is above: the last") << true << "7" << 2;
        QTest::newRow("-3 is below: the first") << true << "-3" << 0;
        QTest::newRow("x is not a number: the first") << true << "x" << 0;
        QTest::newRow("1.5 is not whole: the first") << true << "1.5" << 0;
    }
    void tabbedPageOpensTheRouteTab()
    {
        QFETCH(bool, given);
        QFETCH(QString, value);
        QFETCH(int, shown);
        std::vector<int> builds;
        // The raw text goes through tabArgument and then in as the initial tab, so the rows check
        // both steps together: "7" ends at 2 and "1.5" at 0.
        TabbedPage page(threeTabs(builds, tabArgument(given ? std::optional<QString>(value) : std::nullopt)));
        page.show();
        QCOMPARE(page.currentTab(), shown);
        // The list holds the shown tab and nothing else, so the page did not first build tab 0 and
        // then move on.
        QCOMPARE(builds, std::vector<int>{shown});
        QVERIFY(page.currentPage() && page.currentPage()->isVisible());
        QCOMPARE(page.currentPage()->objectName(), QString::number(shown));
        // page() gives null for a tab that has not been built, and asking for it must not build
        // it.
        for (int other = 0; other < 3; ++other)
            if (other != shown)
                QVERIFY(!page.page(other));
    }

    // A tab is built the first time it is shown, then kept with what the user did in it.
    void tabbedPageBuildsATabOnceWhenFirstShown()
    {
        std::vector<int> builds;
        TabbedPage page(threeTabs(builds));
        page.show();
        QCOMPARE(builds, std::vector<int>{0});
        page.tabBar()->setCurrentIndex(2); // as a click or an arrow key does
        QCOMPARE(builds, (std::vector<int>{0, 2}));
        // A QPointer turns null when its widget is deleted, so the later checks can tell a kept
        // page from a lost one.
        QPointer<QLineEdit> third = qobject_cast<QLineEdit *>(page.currentPage());
        QVERIFY(third && third->isVisible());
        third->setText(QStringLiteral("typed"));
        // Positions outside the bar are held to its ends: -4 selects 0, and 9 further down selects
        // 2.
        page.selectTab(-4);
        QCOMPARE(page.currentTab(), 0);
        QVERIFY(!third->isVisible());
        page.selectTab(9);
        QCOMPARE(page.currentTab(), 2);
        // Runs pending deleteLater calls, which do not run by themselves without an event loop. A
        // page wrongly marked for deletion would be gone before the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(builds, (std::vector<int>{0, 2}));
        QCOMPARE(page.currentPage(), third.data());
        QCOMPARE(third->text(), QStringLiteral("typed"));
        QVERIFY(!page.page(1));
    }

    // A rebuilt tab's page goes when another tab shows, and comes back new: at once when the
    // tab is chosen on the bar, on the next turn when code (an action of that page) asks.
    void tabbedPageRebuildsARebuiltTab()
    {
        std::vector<int> builds;
        // Opens on tab 1, the one that is rebuilt, so the first switch already has to remove a
        // page.
        TabbedPage page(threeTabs(builds, 1, TabbedPage::Keep::rebuilt));
        page.show();
        QPointer<QLineEdit> first = qobject_cast<QLineEdit *>(page.page(1));
        QVERIFY(first);
        first->setText(QStringLiteral("typed"));
        page.tabBar()->setCurrentIndex(0);
        QVERIFY(!page.page(1));
        // No events have been processed since the switch, so the page was deleted directly and not
        // queued.
        QVERIFY(!first);
        page.selectTab(1);
        // Tab 1 appears twice, once for the start and once for the return. The empty text below
        // shows that the second page is a new one.
        QCOMPARE(builds, (std::vector<int>{1, 0, 1}));
        QPointer<QLineEdit> again = qobject_cast<QLineEdit *>(page.currentPage());
        QVERIFY(again && again->isVisible());
        QVERIFY(again->text().isEmpty());
        page.selectTab(2);
        QVERIFY(!page.page(1));
        // Already hidden and no longer reported by page(1), but still alive: the code that asked
        // for the switch may be running inside this very page and must be able to return first.
        QVERIFY(again && !again->isVisible());
        // Stands in for the next turn of the event loop, on which the old page is really deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!again);
        // The kept tab stayed.
        QCOMPARE(page.page(0)->objectName(), QStringLiteral("0"));
    }

    // The heading, the tabs' labels and the bar's name follow the language.
    void tabbedPageFollowsTheLanguage()
    {
        std::vector<int> builds;
        TabbedPage page(threeTabs(builds));
        page.show();
        // Reads the texts from the live widgets on each call, so the same function serves before
        // and after the change of language.
        const auto texts = [&page] {
            QStringList out{page.titleLabel()->text(), page.tabBar()->accessibleName()};
            for (int i = 0; i < page.tabBar()->count(); ++i)
                out << page.tabBar()->tabText(i);
            return out;
        };
        // Qt takes a single & in a tab's text as a shortcut mark, so the page must double it for
        // the user to see one. The title "Two & three" is therefore stored as "Two && three".
        QCOMPARE(texts(), (QStringList{"Sample", "Sample tabs", "One", "Two && three", "Four"}));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(texts(), (QStringList{"Exemple", "Onglets", "Un", "Deux && trois", "Quatre"}));
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(testing::headings(&page), QStringList{QStringLiteral("Sample")});
        // The bar's object name is the page's name with "Tabs" added: "sample" gives "sampleTabs".
        // It does not change with the language.
        QCOMPARE(page.tabBar()->objectName(), QStringLiteral("sampleTabs"));
    }
};

// Supplies main(), creates the application object the widgets need and runs the slots. The moc
// include after it is required because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TestPageParts)
#include "tst_pageparts.moc"
