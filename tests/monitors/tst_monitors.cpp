// The monitors tab, its cards and their actions, the editor's request bodies and its
// failures, and the run history, against the double.
#include "monitors/monitor_card.h"
#include "monitors/monitor_editor_dialog.h"
#include "monitors/monitor_run_history_dialog.h"
#include "monitors/monitors_api.h"
#include "monitors/monitors_tab.h"

#include "ai/ai_consent.h"
#include "kit/forms/form_field.h"
#include "kit/format/formatters.h"
#include "kit/theme/theme.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/widgets/segmented_choice.h"
#include "kit/widgets/toggle_switch.h"

#include "ai_store.h"
#include "monitors_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::monitors;
using tsy::testing::MonitorsFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// Waits until the tab's view shows its cards or its empty state, and gives null when there is no
// tab or the wait runs out first. An error state isn't waited for, so the tests that make the
// list's read fail look the tab up with `f.page` instead.
MonitorsTab *monitorsTab(MonitorsFixture &f)
{
    auto *tab = f.page<MonitorsTab>();
    if (!tab || !waitUntil([tab] { return tab->view()->shown() == kit::AsyncView::Shown::Data || tab->view()->shown() == kit::AsyncView::Shown::Empty; }))
        return nullptr;
    return tab;
}

} // namespace

// QtTest runs the private slots in turn, and a slot with a `_data` partner once per row of its
// table. The tests that need the page build their own MonitorsFixture, so their request counts and
// queued dialog answers start afresh. The time zone belongs to the whole process, and `cleanup`
// takes it back after each run.
class TestMonitors : public QObject {
    Q_OBJECT

    static void setZone(const QByteArray &zone)
    {
        // The C library keeps the zone it has already read, so the variable alone changes nothing
        // for it until `tzset` reads it again. In these POSIX texts the number is what is added to
        // local time to get UTC, hence the reversed sign: "XXX+5" is five hours behind UTC.
        qputenv("TZ", zone);
        tzset();
    }

private slots:
    void cleanup()
    {
        // QtTest calls this after each test function and each data row, a failed one included, so
        // a zone set by one row can't shift the times of the next.
        qunsetenv("TZ");
        tzset();
    }

    // The schedule is the computer's clock time, as the user picked it, shown as the engine
    // keeps it in any zone, with the weekday named in the language.
    void scheduleLines_data()
    {
        // The `english` and `french` columns hold the schedule part alone; the test appends the
        // minimum score, the same in all rows.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("daily at UTC") << QByteArray("UTC0") << "daily" << "08:00" << "Every day at 08:00" << "Tous les jours à 08:00";
        QTest::newRow("daily at UTC-5") << QByteArray("XXX+5") << "daily" << "02:15" << "Every day at 02:15"
                                        << "Tous les jours à 02:15";
        QTest::newRow("weekly at UTC") << QByteArray("UTC0") << "weekly" << "mon 08:00" << "Every week: Monday at 08:00"
                                       << "Chaque semaine : lundi à 08:00";
        QTest::newRow("weekly at UTC+1") << QByteArray("XXX-1") << "weekly" << "sun 23:30" << "Every week: Sunday at 23:30"
                                         << "Chaque semaine : dimanche à 23:30";
        // A daily text that can't be read as a time still gets the "Every day at" wording, with
        // the text put in as it came.
        QTest::newRow("daily text that is not a time") << QByteArray("XXX-1") << "daily" << "8h" << "Every day at 8h"
                                                       << "Tous les jours à 8h";
        // "lun" is not one of the engine's day codes, so the whole text follows "Every week:"
        // unchanged, without the "at" that a known day gets.
        QTest::newRow("weekly with an unknown day") << QByteArray("XXX-1") << "weekly" << "lun 08:00" << "Every week: lun 08:00"
                                                    << "Chaque semaine : lun 08:00";
        // A kind other than daily or weekly has no wording of its own: the expression stands
        // alone, the same in both languages.
        QTest::newRow("another kind as received") << QByteArray("XXX-1") << "cron" << "0 8 * * *" << "0 8 * * *" << "0 8 * * *";
    }
    void scheduleLines()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, kind);
        QFETCH(QString, expr);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // Set before the line is made, so that a conversion between zones would show: at UTC-5,
        // 02:15 taken for UTC would read 21:15.
        setZone(zone);
        MonitorRecord m;
        m.scheduleKind = kind;
        m.scheduleExpr = expr;
        m.minScore = 60;
        QCOMPARE(monitorScheduleLine({text::Language::English}, m), english + QStringLiteral(" · minimum score 60"));
        QCOMPARE(monitorScheduleLine({text::Language::French}, m), french + QStringLiteral(" · score minimal 60"));
    }

    // The card read "Every day at 08:00" beside "Next run … 07:00": the engine's next run
    // must fall on the schedule's clock in the computer's zone, whatever that zone is.
    void scheduleAndNextRunAgree_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC0");
        QTest::newRow("UTC+1") << QByteArray("XXX-1");
        QTest::newRow("UTC-5") << QByteArray("XXX+5");
        // An offset with a half hour also moves the minutes, which the whole-hour rows can't show.
        QTest::newRow("UTC+5:30") << QByteArray("XXX-5:30");
    }
    // Back on the page within the kept-data delay, the tab is built with the kept list at once
    // (the list is filled while the tab is still being made) and shows its cards.
    void keptListShowsAtOnceOnReturn()
    {
        MonitorsFixture f;
        QVERIFY(f.open());
        QTRY_VERIFY(monitorsTab(f) && !monitorsTab(f)->cards().isEmpty());
        // The number of cards before leaving is what the return is measured against, so the test
        // doesn't depend on how many monitors the double starts with.
        const qsizetype shown = monitorsTab(f)->cards().size();
        QVERIFY(f.show(kit::locations::dashboard()));
        QVERIFY(f.show(kit::locations::monitors()));
        // Looked up again rather than kept from before: the page was left in between, and the tab
        // is built anew on return.
        auto *tab = monitorsTab(f);
        QVERIFY(tab);
        QCOMPARE(tab->cards().size(), shown);
    }

    void scheduleAndNextRunAgree()
    {
        QFETCH(QByteArray, zone);
        // The zone comes before the fixture, so that whatever is worked out from local time while
        // the page is built and filled already uses it.
        setZone(zone);
        MonitorsFixture f;
        auto *screen = f.open();
        QVERIFY(screen);
        auto *tab = monitorsTab(f);
        QVERIFY(tab);
        const auto cards = tab->findChildren<MonitorCard *>();
        QVERIFY(!cards.isEmpty());
        for (MonitorCard *card : cards) {
            const MonitorRecord &m = card->monitor();
            // Weekly monitors and those without a next run have nothing to compare here. The first
            // daily monitor with a next run decides the test.
            if (m.scheduleKind != QLatin1String("daily") || !m.nextRunAt)
                continue;
            const QString next = card->nextRunLabel()->text();
            // The last five characters of the next run's label are its clock time. With a label
            // ending in "08:00", the schedule must begin "Every day at 08:00"; `startsWith` leaves
            // room for the minimum score that follows.
            QVERIFY2(card->scheduleLabel()->text().startsWith(QStringLiteral("Every day at ") + next.right(5)),
                     qPrintable(card->scheduleLabel()->text() + QStringLiteral(" | ") + next));
            return;
        }
        // Reached when no card could be compared. Without it, a list with no daily monitor would
        // pass without having checked anything.
        QFAIL("no daily monitor with a next run");
    }

    // The editor offers the weekdays by their names in the language.
    void weekdayLabels()
    {
        QCOMPARE(weekdayLabel({text::Language::English}, QStringLiteral("mon")), QStringLiteral("Monday"));
        QCOMPARE(weekdayLabel({text::Language::French}, QStringLiteral("mon")), QStringLiteral("Lundi"));
        QCOMPARE(weekdayLabel({text::Language::French}, QStringLiteral("sun")), QStringLiteral("Dimanche"));
        // A code that is no weekday comes back as it is, so the caller gets a text to show rather
        // than an empty one.
        QCOMPARE(weekdayLabel({text::Language::English}, QStringLiteral("xyz")), QStringLiteral("xyz"));
    }

    void editorBodies_data()
    {
        // A value of -1 or an invalid time means that the control is left alone. `weekday` is an
        // index in the box, where 4 is Friday, and `tens` is the slider's position, a tenth of the
        // score sent: 7 gives 70.
        QTest::addColumn<int>("weekday");
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<bool>("backToDaily");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("tens");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expr");
        QTest::addColumn<int>("score");
        QTest::addColumn<QByteArray>("zone"); // the computer's time zone (POSIX: "XXX-1" is UTC+1)
        // Nothing but the two texts is touched, so this row fixes the editor's own defaults:
        // daily, 08:00 and a score of 50.
        QTest::newRow("name and query alone") << -1 << false << false << QTime() << -1 << "daily" << "08:00" << 50 << QByteArray("UTC0");
        QTest::newRow("weekly friday 7:05") << 4 << true << false << QTime(7, 5) << 7 << "weekly" << "fri 07:05" << 70 << QByteArray("UTC0");
        // Midnight and a score of 0 are real values, and must not be taken for "nothing chosen"
        // and replaced by the defaults.
        QTest::newRow("daily midnight") << -1 << false << false << QTime(0, 0) << 0 << "daily" << "00:00" << 0 << QByteArray("UTC0");
        // Wednesday is picked, then the kind goes back to daily: the expression must be "21:30"
        // alone, with no trace of the day.
        QTest::newRow("weekly then daily") << 2 << true << true << QTime(21, 30) << 10 << "daily" << "21:30" << 100 << QByteArray("UTC0");
        // The time picked is sent as it reads, in any zone.
        QTest::newRow("daily 8:00 at UTC+1") << -1 << false << false << QTime(8, 0) << 5 << "daily" << "08:00" << 50 << QByteArray("XXX-1");
        // A conversion to UTC would send "fri 05:30" here, and 07:00 for the 08:00 of the row
        // above.
        QTest::newRow("weekly friday 0:30 at UTC-5") << 4 << true << false << QTime(0, 30) << 5 << "weekly" << "fri 00:30" << 50
                                                   << QByteArray("XXX+5");
    }
    void editorBodies()
    {
        QFETCH(int, weekday);
        QFETCH(bool, weekly);
        QFETCH(bool, backToDaily);
        QFETCH(QTime, time);
        QFETCH(int, tens);
        QFETCH(QString, kind);
        QFETCH(QString, expr);
        QFETCH(int, score);
        QFETCH(QByteArray, zone);
        setZone(zone);
        MonitorsFixture f;
        auto *screen = f.open();
        QVERIFY(screen && monitorsTab(f));
        // The editor may be deleted as soon as it closes. A QPointer then turns null by itself,
        // where a plain pointer would be left dangling.
        QPointer<MonitorEditorDialog> editor;
        bool weekdayShownWhileWeekly = false;
        // Starts true so that the check at the end holds for the rows that never go back to daily;
        // those that do overwrite it with what they saw.
        bool weekdayHiddenAfter = true;
        bool opened = false;
        // The answer is queued before the click that opens the editor, and runs with the dialog it
        // is given. What it sees is stored in the flags above and checked outside, where a failed
        // check can end the test.
        f.answerNextDialog([&](QDialog *d) {
            editor = qobject_cast<MonitorEditorDialog *>(d);
            opened = editor != nullptr;
            if (!editor)
                return d->reject();
            // The spaces around both texts are there to be trimmed: the body must hold "Stages",
            // and the query without its outer spaces.
            editor->nameField()->lineEdit()->setText(QStringLiteral("  Stages  "));
            editor->queryField()->lineEdit()->setText(QStringLiteral("  stage en informatique à Douala "));
            if (weekly) {
                editor->kindChoice()->segment(1)->click();
                weekdayShownWhileWeekly = editor->weekdayBox()->isVisible();
                editor->weekdayBox()->setCurrentIndex(weekday);
                // Qt sends `activated` for a user's choice, not for `setCurrentIndex`, so the test
                // sends it itself to stand for the user picking the day.
                emit editor->weekdayBox()->activated(weekday);
            }
            if (backToDaily) {
                editor->kindChoice()->segment(0)->click();
                weekdayHiddenAfter = !editor->weekdayBox()->isVisible();
            }
            if (tens >= 0)
                editor->scoreSlider()->setValue(tens);
            if (time.isValid()) {
                // The time's answer is queued before the button that asks for it is pressed.
                // Saving is then left to the code after the callback, because the editor doesn't
                // have the new time yet; rows without a time save right here.
                f.answerNextTime(time);
                editor->timeButton()->click();
            } else {
                editor->saveButton()->click();
            }
        });
        screen->newMonitorButton()->click();
        // Saved from the answer itself, the editor may already be closed and gone by the next look.
        QVERIFY(waitUntil([&] { return opened; }));
        if (time.isValid()) {
            // Saving before the editor has taken the time would send the old one.
            QVERIFY(waitUntil([&] { return editor && editor->time() == time; }));
            editor->saveButton()->click();
        }
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/monitors")) == 1; }));
        const json::object body = f.bodies("POST", QStringLiteral("/monitors")).front().as_object();
        // The interpretation answer whole, with the trimmed query as "raw", and no other query key
        // (AI is switched off: the rules interpret).
        const json::object interpreted =
            f.search().interpret(json::object{{"text", "stage en informatique à Douala"}, {"use_ai", false}}, true).json.as_object();
        // The expected filters are built from the double's own answer to the same text, so the
        // test follows that answer whatever it holds. Comparing JSON objects ignores the order of
        // their keys.
        json::object filters = interpreted;
        filters["raw"] = "stage en informatique à Douala";
        QCOMPARE(body.at("filters"), json::value(filters));
        // The interpretation answer has a "filters" key of its own, so the body nests one inside
        // the other. This fails if only the inner part were sent.
        QVERIFY(body.at("filters").as_object().contains("filters"));
        QCOMPARE(body.at("name"), json::value("Stages"));
        QCOMPARE(body.at("schedule_kind"), json::value(kind.toStdString()));
        QCOMPARE(body.at("schedule_expr"), json::value(expr.toStdString()));
        // Checked before the value is read, because `as_int64` refuses a number of another kind:
        // the score must go out as the integer 70, not as 70.0.
        QVERIFY(body.at("min_score").is_int64());
        QCOMPARE(body.at("min_score").as_int64(), std::int64_t(score));
        // Name, filters, kind, expression and minimum score: the count shows that no further key,
        // such as a separate weekday, is sent along.
        QCOMPARE(body.size(), std::size_t(5));
        if (weekly)
            QVERIFY(weekdayShownWhileWeekly);
        QVERIFY(weekdayHiddenAfter);
        // Closed once created, and the new monitor is listed.
        QVERIFY(waitUntil([&] { return editor.isNull() || !editor->isVisible(); }));
        QVERIFY(waitUntil([&] {
            auto *tab = f.page<MonitorsTab>();
            // The double starts with two monitors, so three cards mean that the list has been read
            // again since the creation.
            return tab && tab->cards().size() == 3;
        }));
    }

    void editorKeepsItsValuesOnFailure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("failing"); // "", "interpret" or "post"
        // Spaces alone count as blank: the rows with a blank text expect no request at all.
        QTest::newRow("blank name") << "  " << "stage" << "";
        QTest::newRow("blank query") << "Stages" << " " << "";
        QTest::newRow("interpretation fails") << "Stages" << "stage" << "interpret";
        QTest::newRow("creation fails") << "Stages" << "stage" << "post";
    }
    void editorKeepsItsValuesOnFailure()
    {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(QString, failing);
        MonitorsFixture f;
        auto *screen = f.open();
        QVERIFY(screen && monitorsTab(f));
        // The faults are set once the list is shown and are tied to POST, so the monitors' first
        // read, on the same path as the creation, isn't touched.
        if (failing == QLatin1String("interpret"))
            f.server->setFault("POST", QStringLiteral("/api/v1/search/interpret"), testing::serverError());
        if (failing == QLatin1String("post"))
            f.server->setFault("POST", QStringLiteral("/api/v1/monitors"), testing::serverError());
        QPointer<MonitorEditorDialog> editor;
        f.answerNextDialog([&](QDialog *d) {
            editor = qobject_cast<MonitorEditorDialog *>(d);
            if (!editor)
                return d->reject();
            editor->nameField()->lineEdit()->setText(name);
            editor->queryField()->lineEdit()->setText(query);
            // Weekly, because daily is the editor's default: a form that had been reset after the
            // failure would show in its kind.
            editor->kindChoice()->segment(1)->click();
            editor->saveButton()->click();
        });
        screen->newMonitorButton()->click();
        QVERIFY(waitUntil([&] { return !editor.isNull(); }));
        if (failing.isEmpty()) {
            // There is no event to wait for when nothing should be sent, so a short pause gives an
            // unwanted request the time to appear before the count.
            QTest::qWait(100);
            QCOMPARE(f.count("POST", QStringLiteral("/search/interpret")), 0);
        } else {
            // Told in the editor's own window, which stays open.
            QVERIFY(waitUntil([&] { return editor && kit::Snackbar::shownIn(editor) != nullptr; }));
            // The Save button works again once the failed call is over. Waiting for it matters for
            // the second try below, as a click on a disabled button does nothing.
            QVERIFY(waitUntil([&] { return editor && editor->saveButton()->isEnabled(); }));
        }
        // The interpretation comes before the creation: when it fails, no monitor is sent, and the
        // creation is reached only in the row where it is the one to fail.
        QCOMPARE(f.count("POST", QStringLiteral("/monitors")), failing == QLatin1String("post") ? 1 : 0);
        QVERIFY(editor && editor->isVisible());
        // The fields keep the text as typed, spaces included, since the trimming applies to what
        // is sent.
        QCOMPARE(editor->nameField()->text(), name);
        QCOMPARE(editor->queryField()->text(), query);
        QCOMPARE(editor->scheduleKind(), QStringLiteral("weekly"));
        // Saved at the second try, from the same values.
        if (failing == QLatin1String("post")) {
            // The fault has been used up by the first call, so this second one reaches the
            // double's store. The editor may be deleted on closing, hence the test for null in the
            // wait.
            editor->saveButton()->click();
            QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/monitors")) == 2 && (!editor || !editor->isVisible()); }));
        }
        // The editor is still open in the rows that saved nothing; it is closed here so that it
        // doesn't outlast the test.
        if (editor)
            editor->reject();
    }

    void editorAsksForTheAiConsent_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::newRow("allowed") << true;
        QTest::newRow("declined") << false;
    }
    void editorAsksForTheAiConsent()
    {
        QFETCH(bool, allow);
        MonitorsFixture f;
        // Both settings are made before the page opens: AI is on, but the interpretation still
        // needs the user's consent.
        f.server->data<enginedouble::AiStore>().setEnabled(true);
        f.search().setAiConsentRequired(true);
        auto *screen = f.open();
        QVERIFY(screen && monitorsTab(f));
        f.answerNextDialog([](QDialog *d) {
            auto *editor = qobject_cast<MonitorEditorDialog *>(d);
            editor->nameField()->lineEdit()->setText(QStringLiteral("Stages"));
            editor->queryField()->lineEdit()->setText(QStringLiteral("stage"));
            editor->saveButton()->click();
        });
        // The answers are used in the order they were queued: the first fills in and saves the
        // editor, and this one meets the consent dialog which that save brings up.
        f.answerNextDialog([allow](QDialog *d) {
            auto *consent = qobject_cast<ai::AiConsentDialog *>(d);
            if (!consent)
                return d->reject();
            allow ? consent->allowButton()->click() : consent->declineButton()->click();
        });
        screen->newMonitorButton()->click();
        // The monitor is created whichever answer is given: declining changes how the query is
        // interpreted, not whether the monitor is saved.
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/monitors")) == 1; }));
        const auto asked = f.bodies("POST", QStringLiteral("/search/interpret"));
        // The first call asks for AI and leads to the consent dialog; the second repeats the query
        // with the user's answer, so `use_ai` is true once allowed and false once declined.
        QCOMPARE(int(asked.size()), 2);
        QCOMPARE(asked.at(0).at("use_ai"), json::value(true));
        QCOMPARE(asked.at(1).at("use_ai"), json::value(allow));
        QCOMPARE(f.dialogs.answered(), (QStringList{QStringLiteral("tsy::monitors::MonitorEditorDialog"),
                                                    QStringLiteral("tsy::ai::AiConsentDialog")}));
    }

    void cards_data()
    {
        QTest::addColumn<QString>("monitor");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("nextRun");
        QTest::addColumn<QString>("lastRun"); // "" for no line
        QTest::addColumn<bool>("viewResults");
        // The number 1 counts as on, and a score of 60.7 is cut to 60, not rounded to 61. The last
        // run has no `search_run_id`, so the card tells about it but offers no results to open.
        QTest::newRow("enabled 1, last run without its run")
            << R"({"id":"a","name":"A","enabled":1,"schedule_kind":"daily","schedule_expr":"08:00","min_score":60.7,"last_run":{"started_at":"2026-12-16T07:00:00Z","new_items":4}})"
            << true << "Every day at 08:00 · minimum score 60" << "Next run: —" << "Last run: %1 · 4 new" << false;
        // A missing `enabled` reads as off, a missing score as 0, and without a `last_run` the
        // card has no line for it.
        QTest::newRow("enabled missing, weekly as received")
            << R"({"id":"b","name":"B","schedule_kind":"weekly","schedule_expr":"mon 08:00"})" << false
            << "Every week: Monday at 08:00 · minimum score 0" << "Next run: —" << "" << false;
        // The run's id holds a slash on purpose: it must arrive in the address as "r%2F1", or it
        // would read as part of a path.
        QTest::newRow("other kind, a run to show")
            << R"({"id":"c","name":"C","enabled":true,"schedule_kind":"cron","schedule_expr":"0 8 * * *","min_score":10,"next_run_at":"2026-12-17T07:00:00Z","last_run":{"started_at":"2026-12-16T07:00:00Z","new_items":2,"search_run_id":"r/1"}})"
            << true << "0 8 * * * · minimum score 10" << "Next run: %2" << "Last run: %1 · 2 new" << true;
    }
    void cards()
    {
        QFETCH(QString, monitor);
        QFETCH(bool, on);
        QFETCH(QString, schedule);
        QFETCH(QString, nextRun);
        QFETCH(QString, lastRun);
        QFETCH(bool, viewResults);
        setZone("UTC0");
        MonitorsFixture f;
        const json::object item = json::parse(monitor.toStdString()).as_object();
        // The store is replaced before the page opens, so the first read already gives this single
        // monitor.
        f.store().setMonitors({item});
        QVERIFY(f.open());
        auto *tab = monitorsTab(f);
        QVERIFY(tab && tab->cards().size() == 1);
        MonitorCard *card = tab->cards().front();
        const auto l = text::current();
        QCOMPARE(card->enabledSwitch()->isChecked(), on);
        QCOMPARE(card->enabledSwitch()->accessibleName(), QStringLiteral("Turn on or off: ") + card->monitor().name);
        QCOMPARE(card->scheduleLabel()->text(), schedule);
        // `QString::arg` fills the lowest-numbered marker it finds, so "%2" standing alone takes
        // this one argument. A text without a marker, such as "Next run: —", comes back unchanged.
        QCOMPARE(card->nextRunLabel()->text(), nextRun.arg(kit::formatDateTime(l, QStringLiteral("2026-12-17T07:00:00Z"))));
        // A card without a last run has no label at all, and the missing label is compared as an
        // empty text.
        QCOMPARE(card->lastRunLabel() ? card->lastRunLabel()->text() : QString(),
                 lastRun.isEmpty() ? QString() : lastRun.arg(kit::formatDateTime(l, QStringLiteral("2026-12-16T07:00:00Z"))));
        QCOMPARE(card->viewResultsButton() != nullptr, viewResults);
        if (viewResults) {
            card->viewResultsButton()->click();
            QVERIFY(waitUntil([&] { return f.location() == QLatin1String("/search?run=r%2F1"); }));
        }
    }

    // The steps share one page and build on each other: "mon-internships" starts switched on and
    // "mon-scholarships" off. Cards are looked up by id at each step because reading the list
    // again may replace them.
    void cardActions()
    {
        MonitorsFixture f;
        QVERIFY(f.open());
        auto *tab = monitorsTab(f);
        QVERIFY(tab);
        // A refused switch: the snackbar, the switch as it was, no new read.
        f.server->setFault("PATCH", QStringLiteral("/api/v1/monitors/{id}"), testing::serverError());
        // Counted before the click, so that the check below shows whether the refused change made
        // the list be read again.
        const int reads = f.count("GET", QStringLiteral("/monitors"));
        tab->card(QStringLiteral("mon-internships"))->enabledSwitch()->click();
        QVERIFY(waitUntil([&] { return !f.snackbar().isEmpty(); }));
        // The body holds the state asked for and nothing else: the switch was on, so the click
        // asks for false.
        QCOMPARE(f.bodies("PATCH", QStringLiteral("/monitors/mon-internships")).front(), json::value(json::object{{"enabled", false}}));
        // The click itself has already turned the switch off on the screen, so being on here means
        // that the refusal put it back.
        QVERIFY(tab->card(QStringLiteral("mon-internships"))->enabledSwitch()->isChecked());
        QCOMPARE(f.count("GET", QStringLiteral("/monitors")), reads);

        // Answered: the switch follows the list read again.
        tab->card(QStringLiteral("mon-scholarships"))->enabledSwitch()->click();
        QVERIFY(waitUntil([&] {
            auto *card = tab->card(QStringLiteral("mon-scholarships"));
            return card && card->enabledSwitch()->isChecked();
        }));

        // Run now: its buttons wait for the call, then "Monitor started".
        f.server->setDelay("POST", QStringLiteral("/api/v1/monitors/{id}/run"), std::chrono::milliseconds(300));
        MonitorCard *card = tab->card(QStringLiteral("mon-internships"));
        card->runNowButton()->click();
        // Checked straight after the click, before the event loop turns: the buttons must be
        // disabled while the click is handled, not when the answer comes, or a second click could
        // start another run.
        QVERIFY(!card->runNowButton()->isEnabled() && !card->deleteButton()->isEnabled());
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Monitor started"); }));
        QCOMPARE(f.count("POST", QStringLiteral("/monitors/mon-internships/run")), 1);

        // Delete asks with the name; declined sends nothing, confirmed deletes.
        QString asked;
        // The dialog's labels are joined with bars so that the check below can ask for a label
        // that is exactly the monitor's name, not a sentence that contains it.
        f.answerNextDialog([&](QDialog *d) {
            for (QLabel *label : d->findChildren<QLabel *>())
                asked += label->text() + QLatin1Char('|');
            d->reject();
        });
        tab->card(QStringLiteral("mon-scholarships"))->deleteButton()->click();
        QVERIFY(waitUntil([&] { return f.dialogs.pending() == 0 && !asked.isEmpty(); }));
        QVERIFY(asked.contains(QStringLiteral("|Bourses de master|")));
        // A pause for a DELETE that should not come; without it the count could be read before a
        // wrong request was sent.
        QTest::qWait(50);
        QCOMPARE(f.count("DELETE", QStringLiteral("/monitors/mon-scholarships")), 0);
        f.answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
        tab->card(QStringLiteral("mon-scholarships"))->deleteButton()->click();
        // The card goes once the deletion is done, leaving one of the two monitors.
        QVERIFY(waitUntil([&] { return tab->cards().size() == 1; }));
        QCOMPARE(f.count("DELETE", QStringLiteral("/monitors/mon-scholarships")), 1);
    }

    void emptyListAndError()
    {
        MonitorsFixture f;
        // An empty list is an answer, not a failure, so the view must show its empty state first;
        // the fault is added afterwards for the second read.
        f.store().setMonitors({});
        QVERIFY(f.open());
        auto *tab = monitorsTab(f);
        QVERIFY(tab);
        QCOMPARE(tab->view()->shown(), kit::AsyncView::Shown::Empty);
        f.server->setFault("GET", QStringLiteral("/api/v1/monitors"), testing::serverError());
        f.page<MonitorsScreen>()->tabBar()->setCurrentIndex(1);
        QTest::qWait(50); // the list's cell goes once nothing has watched it for a turn
        f.page<MonitorsScreen>()->tabBar()->setCurrentIndex(0);
        // `monitorsTab` would wait for cards or the empty state and give null here, since an error
        // is expected.
        auto *again = f.page<MonitorsTab>();
        QVERIFY(waitUntil([&] { return again->view()->shown() == kit::AsyncView::Shown::Error; }));
        // One read at the opening and one on return: the failed read isn't repeated by itself.
        QCOMPARE(f.count("GET", QStringLiteral("/monitors")), 2);
    }

    // Back on the tab while its list is still kept: the cards are built at once, as the tab is
    // made, and the list's read again then fails. The tab shows the error with Retry in the
    // cards' place (the kept cards came from before and may be stale), and Retry brings them.
    void keptListWhoseReadFailsShowsTheError_data()
    {
        // Without a body the read fails by its status; with one, it is answered with status 200
        // and a text that can't be parsed. Both must end in the same error state.
        QTest::addColumn<std::optional<QByteArray>>("rawBody");
        QTest::newRow("a 500") << std::optional<QByteArray>();
        QTest::newRow("not JSON") << std::optional<QByteArray>("<html>Service Unavailable</html>");
    }
    void keptListWhoseReadFailsShowsTheError()
    {
        QFETCH(std::optional<QByteArray>, rawBody);
        MonitorsFixture f;
        QVERIFY(f.open());
        auto *tab = monitorsTab(f);
        QVERIFY(tab && !tab->cards().isEmpty());
        const auto shown = tab->cards().size();
        f.page<MonitorsScreen>()->tabBar()->setCurrentIndex(1);
        QTest::qWait(50); // the list's cell is left unwatched for a turn: it keeps its data
        // Makes sure that the list's data outlived the switch of tabs. Had it been dropped, the
        // return would be a plain first load and the checks below would not concern kept cards.
        QVERIFY(f.container->exists(monitorsProvider));
        enginedouble::Fault fault = testing::serverError();
        enginedouble::FaultPlay play;
        if (rawBody) {
            // The status must be a success here, so that the failure can come only from reading
            // the body.
            fault.status = 200;
            play.rawBody = rawBody;
        }
        f.server->setFault("GET", QStringLiteral("/api/v1/monitors"), fault, play);
        f.page<MonitorsScreen>()->tabBar()->setCurrentIndex(0);
        auto *again = f.page<MonitorsTab>();
        // Checked without waiting: the kept cards must be there as soon as the tab is made, before
        // the new read has had a turn to fail.
        QCOMPARE(again->view()->shown(), kit::AsyncView::Shown::Data);
        QCOMPARE(again->cards().size(), shown);
        QVERIFY(waitUntil([&] { return again->view()->shown() == kit::AsyncView::Shown::Error; }));
        auto *error = qobject_cast<kit::ErrorState *>(again->view()->content());
        QVERIFY(error && error->retryButton());
        error->retryButton()->click();
        QVERIFY(waitUntil([&] { return again->view()->shown() == kit::AsyncView::Shown::Data; }));
        QCOMPARE(again->cards().size(), shown);
        // The opening, the failed read on return and the one made by Retry.
        QCOMPARE(f.count("GET", QStringLiteral("/monitors")), 3);
    }

    void history()
    {
        MonitorsFixture f;
        // The runs cover what may be missing: the second has no date and no counts, and the third
        // alone has a `search_run_id`. The 1.9 must be shown as a whole number.
        f.store().setHistory({json::object{{"status", "completed"}, {"name", "A"}, {"started_at", "2026-12-16T07:00:00Z"}, {"new_items", 3}, {"updated_items", 1.9}},
                              json::object{{"status", "failed"}, {"name", "B"}},
                              json::object{{"status", "running"}, {"name", "C"}, {"search_run_id", "run-9"}}});
        auto *screen = f.open();
        QVERIFY(screen);
        QPointer<MonitorRunHistoryDialog> dialog;
        // The answer keeps the dialog and leaves it open, so that its rows can be looked at once
        // they are loaded.
        f.answerNextDialog([&](QDialog *d) { dialog = qobject_cast<MonitorRunHistoryDialog *>(d); });
        screen->historyButton()->click();
        QVERIFY(waitUntil([&] { return dialog && dialog->rows().size() == 3; }));
        const auto rows = dialog->rows();
        const auto icon = [](QWidget *row) { return row->findChild<kit::IconGlyph *>(QStringLiteral("monitorRunIcon")); };
        QVERIFY(icon(rows[0])->icon() == kit::icons::checkCircle);
        QVERIFY(icon(rows[1])->icon() == kit::icons::error);
        QCOMPARE(icon(rows[1])->color(), kit::currentTheme().scheme.error);
        // A run still running is neither a success nor a failure.
        QVERIFY(!(icon(rows[2])->icon() == kit::icons::error) && !(icon(rows[2])->icon() == kit::icons::checkCircle));
        // Being neither icon is not enough: a running run must not borrow the colour of a failure
        // or of a success either.
        QVERIFY(icon(rows[2])->color() != kit::currentTheme().scheme.error);
        QVERIFY(icon(rows[2])->color() != kit::currentTheme().status.success.foreground);
        // Each icon tells its state in words, never the engine's code.
        QCOMPARE(icon(rows[0])->accessibleName(), QStringLiteral("Completed"));
        QCOMPARE(icon(rows[1])->accessibleName(), QStringLiteral("Failed"));
        QCOMPARE(icon(rows[2])->accessibleName(), QStringLiteral("Running"));
        QCOMPARE(monitorRunStatusLabel({text::Language::French}, QStringLiteral("running")), QStringLiteral("En cours"));
        // A status without a label of its own comes back as received.
        QCOMPARE(monitorRunStatusLabel({text::Language::French}, QStringLiteral("odd")), QStringLiteral("odd"));
        // The 1.9 updated items are cut to 1, as the scores are on the cards.
        QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("monitorRunSubtitle"))->text(),
                 kit::formatDateTime(text::current(), QStringLiteral("2026-12-16T07:00:00Z")) + QStringLiteral(" · 3 new · 1 changed"));
        // A missing date shows as a dash and missing counts as 0, so the line keeps its shape.
        QCOMPARE(rows[1]->findChild<QLabel *>(QStringLiteral("monitorRunSubtitle"))->text(), QStringLiteral("— · 0 new · 0 changed"));
        QVERIFY(!rows[0]->findChild<QToolButton *>(QStringLiteral("monitorRunViewResults")));
        // Opening a run's results goes to the search page and also closes the dialog, which would
        // otherwise stay in front of them.
        rows[2]->findChild<QToolButton *>(QStringLiteral("monitorRunViewResults"))->click();
        QVERIFY(waitUntil([&] { return f.location() == QLatin1String("/search?run=run-9"); }));
        QVERIFY(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    }
};

// Makes the application object and runs the slots above. The class is declared in a .cpp file, so
// the moc output for its Q_OBJECT has to be included below it.
QTEST_MAIN(TestMonitors)
#include "tst_monitors.moc"
