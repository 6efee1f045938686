// The Calendar tab against the double: the range of each month, its title, the rows of
// each entry type, a failed fetch and a late answer, and the .ics export read back with
// libical. The time zone is fixed, so a UTC time has one local form.
#include "a11y_probe.h"
#include "saved_fixture.h"

#include "kit/pageparts/states.h"
#include "kit/widgets/compact_row.h"
#include "tracking/saved_screen.h"
#include "saved_lists_double.h"

#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <boost/json.hpp>
#include <libical/ical.h>

#include <cstdlib>
#include <ctime>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::SavedFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// The full path, as routes, delays and injected faults take it. The request log is asked with the
// shorter form, without the /api/v1 prefix.
const QString kCalendarPath = QStringLiteral("/api/v1/applications/calendar");

// The calendar route of the double answers `items` whatever the range.
void answerCalendar(SavedFixture &f, json::array items)
{
    // The result is not used. The call comes before the route is set, and lateAnswerOfAnotherMonth
    // keeps the same order.
    f.tracking();
    // The items are captured by value because requests reach the handler long after this function
    // has returned. A second call for the same path takes over from the first, which
    // comesBackOnItsMonthAndReadsItAgainInPlace relies on to change the answer midway.
    f.server->route("GET", kCalendarPath, [items](const enginedouble::Request &) {
        return enginedouble::Response::json(json::object{{"items", items}});
    });
}

// One decoded query string per fetch, in the order received. Tests use the size as the number of
// fetches made so far and an index as "the nth fetch", so they wait for a size before they read an
// entry.
QStringList calendarQueries(SavedFixture &f)
{
    QStringList out;
    for (const auto &r : f.received("GET", QStringLiteral("/applications/calendar")))
        out << r.query.toString(QUrl::FullyDecoded);
    return out;
}

// Null when there is no row i or when it is not a CompactRow. The tests dereference the result
// directly, so they first wait until the expected number of rows is there.
kit::CompactRow *row(ApplicationCalendar *calendar, int i)
{
    return qobject_cast<kit::CompactRow *>(calendar->entryRows().value(i));
}

} // namespace

// Each test slot builds its own fixture, so request counts start from zero and are compared as
// absolute numbers.
class TestSavedCalendar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once, before the other tests, so the zone is in place before any date
    // is formatted.
    void initTestCase()
    {
        // tzset() reads TZ from the environment, so the variable has to be set first. Paris is two
        // hours ahead of UTC in May: 13:30Z is shown as 15:30.
        qputenv("TZ", "Europe/Paris");
        tzset();
    }

    void monthRange_data()
    {
        // The rows cover a leap February (29 days), an ordinary one (28) and a December, whose
        // range must end in the same year. The 2027 row passes the 14th, so the range has to start
        // on the 1st whatever day is given.
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("query");
        QTest::newRow("February 2028") << QDate(2028, 2, 1) << "start=2028-02-01&end=2028-02-29";
        QTest::newRow("February 2027") << QDate(2027, 2, 14) << "start=2027-02-01&end=2027-02-28";
        QTest::newRow("December 2026") << QDate(2026, 12, 1) << "start=2026-12-01&end=2026-12-31";
    }
    void monthRange()
    {
        QFETCH(QDate, month);
        QFETCH(QString, query);
        SavedFixture f;
        QVERIFY(f.showSaved(2));
        auto *calendar = f.calendar();
        QVERIFY(calendar);
        // Opening the tab asks once by itself, for the current month. That fetch takes index 0,
        // the one for January 2000 index 1, and the month under test index 2.
        QTRY_COMPARE_WITH_TIMEOUT(calendarQueries(f).size(), 1, 10000);
        // The namespace has to be written out: inside the class, a plain monthRange would name
        // this test slot.
        const auto [first, last] = tracking::monthRange(QDate::currentDate());
        QCOMPARE(calendarQueries(f).first(),
                 QStringLiteral("start=%1&end=%2").arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate)));
        // From a month far away, so that each row's month is a change whatever today is.
        calendar->setMonth(QDate(2000, 1, 1));
        // Waiting for this fetch before the next change fixes the order of the log, so that at(2)
        // below is surely the month of the row.
        QTRY_COMPARE_WITH_TIMEOUT(calendarQueries(f).size(), 2, 10000);
        calendar->setMonth(month);
        QTRY_COMPARE_WITH_TIMEOUT(calendarQueries(f).size(), 3, 10000);
        QCOMPARE(calendarQueries(f).at(2), query);
    }

    void monthSteps()
    {
        SavedFixture f;
        QVERIFY(f.showSaved(2));
        auto *calendar = f.calendar();
        QCOMPARE(calendar->month(), initApplicationsCalendarState());
        // Starting from December makes one step forward cross the year: month 12 of 2026 becomes
        // month 1 of 2027, not month 13 or January 2026.
        calendar->setMonth(QDate(2026, 12, 1));
        calendar->nextButton()->click();
        QCOMPARE(calendar->month(), QDate(2027, 1, 1));
        QCOMPARE(calendar->monthLabel()->text(), QStringLiteral("January 2027"));
        // The switch is made while the calendar is on screen: label and tooltip must follow at
        // once, without a new fetch, as the count at the end confirms.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(calendar->monthLabel()->text(), QStringLiteral("janvier 2027"));
        QCOMPARE(calendar->nextButton()->toolTip(), QStringLiteral("Mois suivant"));
        // The language belongs to a single instance shared by the whole process, so English is put
        // back for the comparisons that follow here and in later tests.
        text::Localization::instance().setLanguage(text::Language::English);
        calendar->previousButton()->click();
        QCOMPARE(calendar->monthLabel()->text(), QStringLiteral("December 2026"));
        QCOMPARE(calendar->previousButton()->toolTip(), QStringLiteral("Previous month"));
        QCOMPARE(calendar->exportButton()->text(), QStringLiteral("Export calendar (.ics)"));
        // Each shown month is asked once: the start month, December (when it is another),
        // January, December again.
        const int asked = initApplicationsCalendarState() == QDate(2026, 12, 1) ? 3 : 4;
        QTRY_COMPARE_WITH_TIMEOUT(calendarQueries(f).size(), asked, 10000);
        // The wait above ends as soon as the count is reached. This pause gives a surplus request
        // time to show up before the count is compared again.
        QTest::qWait(50);
        QCOMPARE(calendarQueries(f).size(), asked);
    }

    void entryRows()
    {
        SavedFixture f;
        // The entries are sent out of date order: 31, 4, 6 and 20 May. They are shown as rows 3,
        // 0, 1 and 2, which explains the indexes below. The month on screen does not matter, since
        // the route ignores the range.
        answerCalendar(f, json::array{
                              json::object{{"type", "deadline"}, {"title", "Grant"}, {"date", "2026-05-31"}, {"saved_id", "saved-1"}},
                              json::object{{"type", "interview"}, {"title", "Talk"}, {"date", "2026-05-04T13:30:00Z"}, {"saved_id", "saved-1"}},
                              json::object{{"type", "meeting"}, {"title", "Visit"}, {"date", "2026-05-06T08:00:00Z"}, {"saved_id", "saved-1"}},
                              json::object{{"type", "personal_deadline"}, {"title", "Mine"}, {"date", "2026-05-20"}, {"saved_id", "saved-1"}},
                          });
        QVERIFY(f.showSaved(2));
        auto *calendar = f.calendar();
        QTRY_COMPARE_WITH_TIMEOUT(calendar->entryRows().size(), 4, 10000);
        // In the order they happen, not the engine's.
        QCOMPARE(row(calendar, 3)->title(), QStringLiteral("Grant"));
        QCOMPARE(row(calendar, 3)->subtitle(), QStringLiteral("31/05/2026 · Official deadline"));
        // Entries with a time are shown in local time, here 13:30Z plus two hours. Entries with a
        // date alone get no time and no shift of zone.
        QCOMPARE(row(calendar, 0)->subtitle(), QStringLiteral("04/05/2026 15:30 · Interview"));
        // A type the calendar has no words for is shown as the engine sent it, so "meeting" stays
        // in lower case.
        QCOMPARE(row(calendar, 1)->subtitle(), QStringLiteral("06/05/2026 10:00 · meeting"));
        QCOMPARE(row(calendar, 2)->subtitle(), QStringLiteral("20/05/2026 · Personal deadline"));
        auto *meetingIcon = qobject_cast<kit::IconGlyph *>(row(calendar, 1)->leading());
        QVERIFY(meetingIcon);
        // Any unknown type gets the same fallback icon. The next check shows that interviews have
        // another one; without it, a function returning one icon for everything would pass.
        QCOMPARE(meetingIcon->icon(), calendarEntryIcon(QStringLiteral("some other type")));
        QVERIFY(!(calendarEntryIcon(QStringLiteral("interview")) == meetingIcon->icon()));
        // Rows already built must translate their subtitle in place. No new answer comes in
        // between.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(row(calendar, 3)->subtitle(), QStringLiteral("31/05/2026 · Date limite officielle"));
        text::Localization::instance().setLanguage(text::Language::English);
        // A click leads to the saved item named by the entry's saved_id.
        row(calendar, 3)->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/saved/saved-1"), 10000);
    }

    // A month reads in date order whatever order the engine sent: 05/12 before 31/12, a day-only
    // deadline before a later time of the same day's events, an entry with no date last.
    void entriesInDateOrder_data()
    {
        QTest::addColumn<QStringList>("dates"); // as sent
        QTest::addColumn<QStringList>("titles"); // as shown
        QTest::newRow("days sent as text sorts them") << QStringList{"2026-12-31", "2026-12-05", "2026-12-15"}
                                                      << QStringList{"2026-12-05", "2026-12-15", "2026-12-31"};
        // A date without a time sorts as the start of its day: after 4 December 09:00Z and before
        // 5 December 16:00Z.
        QTest::newRow("days and times") << QStringList{"2026-12-05T16:00:00Z", "2026-12-05", "2026-12-04T09:00:00Z"}
                                        << QStringList{"2026-12-04T09:00:00Z", "2026-12-05", "2026-12-05T16:00:00Z"};
        // "soon" is no date, so it ranks with the missing one. Between these two the order sent is
        // kept, which needs a stable sort.
        QTest::newRow("no date, a bad one: last, in their order") << QStringList{"", "soon", "2026-12-09"}
                                                                  << QStringList{"2026-12-09", "", "soon"};
    }
    void entriesInDateOrder()
    {
        QFETCH(QStringList, dates);
        QFETCH(QStringList, titles);
        SavedFixture f;
        json::array items;
        for (const QString &date : dates) {
            // The title repeats the date, so the titles read from the rows tell the order. An
            // entry without a date is titled "(none)", and its date key is left out altogether
            // instead of being sent empty.
            json::object item{{"type", "interview"}, {"title", date.isEmpty() ? "(none)" : date.toStdString()}, {"saved_id", "saved-1"}};
            if (!date.isEmpty())
                item["date"] = date.toStdString();
            items.push_back(item);
        }
        answerCalendar(f, items);
        QVERIFY(f.showSaved(2));
        auto *calendar = f.calendar();
        QTRY_COMPARE_WITH_TIMEOUT(calendar->entryRows().size(), int(dates.size()), 10000);
        QStringList shown;
        for (int i = 0; i < dates.size(); ++i)
            shown << row(calendar, i)->title();
        // The expected list writes the entry without a date as an empty string. It is turned into
        // the title that entry was given above.
        for (QString &t : titles)
            if (t.isEmpty())
                t = QStringLiteral("(none)");
        QCOMPARE(shown, titles);
        // The month is the heading of what follows.
        QCOMPARE(testing::a11yNode(calendar->monthLabel()).role, QAccessible::Heading);
    }

    void emptyAndFailedMonths()
    {
        SavedFixture f;
        answerCalendar(f, json::array{});
        // The fault takes the first request alone. The retry then reaches the route set above and
        // gets an empty month, so one test sees both states.
        tsy::testing::failNext(*f.server, QStringLiteral("GET"), kCalendarPath, 500, QStringLiteral("boom"));
        QVERIFY(f.showSaved(2));
        auto *calendar = f.calendar();
        // A failure is said as one, with Retry; Retry asks again.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<kit::ErrorState *>(calendar->content()), 10000);
        auto *error = qobject_cast<kit::ErrorState *>(calendar->content());
        QVERIFY(error->retryButton());
        // Pressed from the keyboard: the focus stays in the calendar once the month is back
        // (the error panel went with the focus inside it, which left the focus on nothing).
        calendar->window()->activateWindow();
        // Qt gives keyboard focus to a widget only in the active window. Without this wait,
        // setFocus() would not take effect and the focus check further down would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(calendar->window()));
        error->retryButton()->setFocus();
        QTest::keyClick(error->retryButton(), Qt::Key_Space);
        // The error panel is replaced by the empty state here, so `error` must not be used from
        // this point on.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<kit::EmptyState *>(calendar->content()), 10000);
        QTRY_VERIFY(QApplication::focusWidget() && calendar->isAncestorOf(QApplication::focusWidget()));
        QStringList texts;
        for (auto *label : calendar->content()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("No deadlines this month.")));
        // One failed fetch and one retry: nothing is asked again unprompted.
        QCOMPARE(calendarQueries(f).size(), 2);
    }

    // Back on the saved page a moment later: the calendar as it was left, on its month,
    // reads that month again and keeps its entries until the answer.
    void comesBackOnItsMonthAndReadsItAgainInPlace()
    {
        using namespace std::chrono_literals;
        SavedFixture f;
        const json::object entry{{"type", "deadline"}, {"title", "Bourse"}, {"date", "2031-02-10"}, {"saved_id", "saved-1"}};
        answerCalendar(f, json::array{entry});
        QVERIFY(f.showSaved());
        // The tab is chosen by hand, not through the route. The second showSaved() below does not
        // name it either, so the calendar can only be back because the page itself was kept.
        f.page<SavedScreen>()->tabBar()->setCurrentIndex(2);
        QTRY_VERIFY_WITH_TIMEOUT(f.calendar() && f.calendar()->answersLanded() == 1, 10000);
        // A QPointer turns null if the calendar is destroyed, so the comparison after the return
        // proves that it is the same object and not a new one at the same address.
        QPointer<ApplicationCalendar> calendar = f.calendar();
        calendar->nextMonth();
        QTRY_COMPARE_WITH_TIMEOUT(calendar->entryRows().size(), 1, 10000);
        const QDate month = calendar->month();

        QVERIFY(f.show(kit::locations::dashboard()));
        // The new answer has two entries where the kept one has one, so the row count tells which
        // of them is on screen.
        answerCalendar(f, json::array{entry, entry});
        // Holding the answer back leaves time to check the kept month, its single row and the
        // absence of a loading state before the new rows arrive.
        f.server->setDelay("GET", kCalendarPath, 300ms);
        QVERIFY(f.showSaved());
        QCOMPARE(f.calendar(), calendar.data());
        QCOMPARE(calendar->month(), month);
        QCOMPARE(calendar->entryRows().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(calendarQueries(f).size(), 3, 10000);
        // The third fetch repeats the second, that of the month stepped to, and not the first,
        // that of the month the tab opened on.
        QCOMPARE(calendarQueries(f).last(), calendarQueries(f).at(1));
        QVERIFY(!qobject_cast<kit::LoadingState *>(calendar->content()));
        QTRY_COMPARE_WITH_TIMEOUT(calendar->entryRows().size(), 2, 10000);
    }

    // January's answer arrives after February is shown: February stays.
    void lateAnswerOfAnotherMonth()
    {
        SavedFixture f;
        f.tracking();
        // Shared between the handler, which fills it when January is asked for, and the test,
        // which answers through it later. It is empty until then, which is what the wait below
        // watches.
        auto january = std::make_shared<std::optional<enginedouble::Responder>>();
        f.server->routeLater("GET", kCalendarPath, [january](const enginedouble::Request &r, enginedouble::Responder responder) {
            const QString start = r.query.queryItemValue(QStringLiteral("start"));
            // Only January is held back. Any other month is answered at once with its own start
            // date as the title, so a row tells which request it came from.
            if (start == QLatin1String("2031-01-01")) {
                *january = responder;
                return;
            }
            responder.send(enginedouble::Response::json(json::object{
                {"items", json::array{json::object{{"type", "deadline"}, {"title", s(start)}, {"date", "2031-02-10"}, {"saved_id", "saved-1"}}}}}));
        });
        QVERIFY(f.showSaved(2));
        auto *calendar = f.calendar();
        QTRY_COMPARE_WITH_TIMEOUT(calendar->answersLanded(), 1, 10000);
        calendar->setMonth(QDate(2031, 1, 1));
        QTRY_VERIFY_WITH_TIMEOUT(january->has_value(), 10000);
        calendar->setMonth(QDate(2031, 2, 1));
        QTRY_COMPARE_WITH_TIMEOUT(calendar->entryRows().size(), 1, 10000);
        QCOMPARE(row(calendar, 0)->title(), QStringLiteral("2031-02-01"));
        (*january)->send(enginedouble::Response::json(json::object{
            {"items", json::array{json::object{{"type", "deadline"}, {"title", "January"}, {"date", "2031-01-10"}, {"saved_id", "saved-1"}}}}}));
        // The late answer is counted although it is not shown: the opening month is 1, February 2,
        // January 3. Without this wait the checks below could run before January has arrived and
        // would pass for no reason.
        QTRY_COMPARE_WITH_TIMEOUT(calendar->answersLanded(), 3, 10000);
        QCOMPARE(calendar->entryRows().size(), 1);
        QCOMPARE(row(calendar, 0)->title(), QStringLiteral("2031-02-01"));
        QCOMPARE(calendar->monthLabel()->text(), QStringLiteral("February 2031"));
    }

    void exportCancelled()
    {
        SavedFixture f;
        QVERIFY(f.showSaved(2));
        // No value stands for a file dialog closed without a choice.
        f.chooseNextFile(std::nullopt);
        f.calendar()->exportButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(int(f.fileRequests().size()), 1, 10000);
        QCOMPARE(f.fileRequests().front().suggestedName, QStringLiteral("tessaryn.ics"));
        // The file is asked for before anything is downloaded, so a cancelled dialog must lead to
        // no request. The pause gives a wrong one time to appear.
        QTest::qWait(50);
        QCOMPARE(f.count("GET", QStringLiteral("/applications/calendar.ics")), 0);
    }

    // The engine's file saved byte for byte; libical reads every entry back.
    void exportSaved()
    {
        SavedFixture f;
        // Comma, semicolon and backslash have to be escaped in iCalendar text. The accents take
        // several bytes each, and the length forces the line to be folded, possibly next to one of
        // them.
        const QString tricky = QString::fromUtf8("Entretien, étape 2; équipe \\ Dakar – «Sénégal» avec un titre assez long pour être plié");
        f.tracking().setApplicationKeys(
            QStringLiteral("app-1"),
            json::object{{"events", json::array{json::object{{"id", "ev-9"},
                                                              {"event_type", "interview"},
                                                              {"title", tricky.toStdString()},
                                                              {"scheduled_at", "2026-05-04T13:30:00Z"}}}}});
        f.tracking().setSavedKeys(QStringLiteral("saved-1"), json::object{{"personal_deadline", "2026-06-15"}});
        QVERIFY(f.showSaved(2));
        const QString path = f.dir.filePath(QStringLiteral("out/tessaryn.ics"));
        f.chooseNextFile(path);
        f.calendar()->exportButton()->click();
        // The message is the sign that the file is complete, so it is read only after this.
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Export saved"), 10000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The expected bytes are produced from the same state as the download, so any change of
        // line ends or encoding on the way to the disk shows as a difference.
        const auto answer = enginedouble::calendarIcsAnswer(f.tracking(), f.search());
        QVERIFY(answer.bytes);
        QCOMPARE(saved, *answer.bytes);
        QVERIFY(saved.contains("\r\n"));

        // The parsed tree belongs to the caller and is freed after the loop. The events and
        // properties read from it are part of it and must not be used later.
        icalcomponent *calendar = icalparser_parse_string(saved.constData());
        QVERIFY(calendar);
        bool sawInterview = false;
        bool sawPersonal = false;
        for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            const icaltimetype start = icalcomponent_get_dtstart(event);
            const QString summary = QString::fromUtf8(icalcomponent_get_summary(event));
            icalproperty *categories = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY);
            const QString type = QString::fromUtf8(categories ? icalproperty_get_categories(categories) : "");
            // Matches both "deadline" and "personal_deadline". These are whole days, so their
            // start is a date without a time; the other events carry a UTC time.
            if (type.endsWith(QLatin1String("deadline"))) {
                QVERIFY(start.is_date);
            } else {
                QVERIFY(!start.is_date);
                QVERIFY(icaltime_is_utc(start));
            }
            if (type == QLatin1String("interview")) {
                // The flags are needed because a loop over a file without these events would check
                // nothing and still pass.
                sawInterview = true;
                QCOMPARE(summary, tricky);
                // The file keeps UTC, 13:30 with a Z, while the row on screen shows 15:30.
                QCOMPARE(QString::fromUtf8(icaltime_as_ical_string(start)), QStringLiteral("20260504T133000Z"));
            }
            if (type == QLatin1String("personal_deadline")) {
                sawPersonal = true;
                QCOMPARE(QString::fromUtf8(icaltime_as_ical_string(start)), QStringLiteral("20260615"));
            }
        }
        icalcomponent_free(calendar);
        QVERIFY(sawInterview && sawPersonal);
        // Folded lines stay within 75 octets and every line is whole UTF-8.
        for (const QByteArray &line : saved.split('\n')) {
            // Splitting at the line feed leaves the carriage return on the line: 75 octets plus
            // one make 76.
            QVERIFY2(line.size() <= 76, line.constData());
            // A fold in the middle of a multi-byte character would leave broken bytes. Decoding
            // replaces them, so the line encoded again would differ.
            QVERIFY(QString::fromUtf8(line).toUtf8() == line);
        }
    }

    void failedDownloadWritesNothing()
    {
        SavedFixture f;
        QVERIFY(f.showSaved(2));
        // The failure is set for the .ics path, so the calendar's own fetch of the month is not
        // affected.
        tsy::testing::failNext(*f.server, QStringLiteral("GET"), QStringLiteral("/api/v1/applications/calendar.ics"), 500,
                               QStringLiteral("boom"));
        const QString path = f.dir.filePath(QStringLiteral("tessaryn.ics"));
        f.chooseNextFile(path);
        f.calendar()->exportButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // Not even an empty or partial file may be left at the chosen path, and the button has to
        // be usable again for another try.
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.calendar()->exportButton()->isEnabled());
    }

private:
    // Static, so the request handler can call it without capturing the test object. It is kept out
    // of the slots, as Qt Test would take it for a test there.
    static std::string s(const QString &text) { return text.toStdString(); }
};

QTEST_MAIN(TestSavedCalendar)
#include "tst_saved_calendar.moc"
