// The tracking sheet through its widgets against the double: loading (and a saved item
// without an application), the status moves, the tracking card's changes, tags, archiving,
// stopping, and the two layouts.
#include "tracking_fixture.h"

#include "double_control.h"

#include "kit/pageparts/sheet_blocks.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/segmented_choice.h"
#include "tracking/application_vocabulary.h"
#include "tracking/status_card.h"
#include "tracking/tags_editor.h"
#include "tracking/tracking_card.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::TrackingFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {
const QString kSheet = QStringLiteral("saved-1"); // seeded: "preparing", app-1
// Paths as the fixture counts them, without the /api/v1 that the patterns given to failNext carry.
const QString kApp = QStringLiteral("/applications/app-1");
const QString kSaved = QStringLiteral("/saved/saved-1");
} // namespace

// Drives the sheet in a fresh fixture per test, so request counts start from nothing and an armed
// failure cannot reach another test. Most checks compare three things: what the widgets show, the
// exact body sent, and how many reads followed. A success is expected to read the record again, a
// failure to leave it unread. The status card and the two-block layout are also tried alone,
// without the double.
class TestTrackingSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void loadsBothRecords()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        QCOMPARE(view->saved().id, kSheet);
        QCOMPARE(view->application().status, QStringLiteral("preparing"));
        // The expected title is read from the double, so the test does not depend on the seeded
        // wording.
        QCOMPARE(view->scaffold()->titleLabel()->text(), QString::fromUtf8(f.tracking().savedRecord(kSheet)->at("opportunity").at("title").as_string().c_str()));
        QCOMPARE(view->packetButton()->text(), QStringLiteral("Prepare the packet"));
        QCOMPARE(view->openButton()->text(), QStringLiteral("Open the sheet"));
        QCOMPARE(view->archiveAction()->text(), QStringLiteral("Archive"));
        QCOMPARE(view->stopTrackingAction()->text(), QStringLiteral("Stop tracking"));
        // The left block keeps the place of the drafts card after the documents.
        QVERIFY(view->draftsSlot());
        QCOMPARE(view->draftsSlot()->parentWidget(), view->blocks()->leftBlock());
    }

    void packetAndOpportunityArePushed()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // Copied before the packet is pushed, because the sheet is looked up anew after coming
        // back and this view may be gone.
        const QString opportunity = view->saved().opportunityId;
        view->packetButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/packet/saved-1"), 10000);
        f.router()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/saved/saved-1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetView(), 10000);
        f.sheetView()->openButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/opportunities/") + opportunity, 10000);
    }

    // Without an application id nothing is asked of /applications; Retry reads the item again.
    void savedItemWithoutApplication()
    {
        // Shows the page directly instead of through showSheet, as no sheet view is expected to
        // appear here.
        TrackingFixture f;
        f.tracking();
        QVERIFY(f.show(*kit::locations::savedItem(QStringLiteral("saved-3"))));
        auto *sheet = f.page<TrackingSheet>();
        QVERIFY(sheet);
        kit::ErrorState *error = nullptr;
        // The error found is kept by the condition itself, so the pointer is set as soon as the
        // wait succeeds.
        QVERIFY(waitUntil([&] { return (error = sheet->findChild<kit::ErrorState *>()) != nullptr; }, 10000));
        QCOMPARE(error->message(), TrackingSheet::noApplicationText());
        QVERIFY(error->retryButton());
        // A request that must not happen cannot be waited for; the pause leaves it time to show up
        // before the count.
        QTest::qWait(100);
        QCOMPARE(f.countUnder(QStringLiteral("/applications")), 0);
        // Taken just before the click, so that the wait looks for a read made by Retry and not for
        // the first one.
        const int reads = f.count("GET", QStringLiteral("/saved/saved-3"));
        error->retryButton()->click();
        QVERIFY(f.waitForRefetch(QStringLiteral("/saved/saved-3"), reads));
        QCOMPARE(f.countUnder(QStringLiteral("/applications")), 0);
        QVERIFY(!sheet->view());
    }

    void failedFetchesShowRetry_data()
    {
        // The same resource in two forms: the path as counted among the requests, and the route
        // pattern the failure is armed on.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("saved item") << kSaved << "/api/v1/saved/{id}";
        QTest::newRow("application") << kApp << "/api/v1/applications/{id}";
    }
    void failedFetchesShowRetry()
    {
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        TrackingFixture f;
        f.tracking();
        // Armed before the page is shown, so the very first read is the one that fails.
        testing::failNext(*f.server, QStringLiteral("GET"), pattern, 500, QStringLiteral("internal_error"));
        QVERIFY(f.show(*kit::locations::savedItem(kSheet)));
        auto *sheet = f.page<TrackingSheet>();
        kit::ErrorState *error = nullptr;
        QVERIFY(waitUntil([&] { return (error = sheet->findChild<kit::ErrorState *>()) != nullptr; }, 10000));
        QVERIFY(error->retryButton());
        error->retryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->view(), 10000);
        // Two reads: the one that failed and the one Retry made.
        QCOMPARE(f.count("GET", path), 2);
    }

    // --- status

    void statusMoves_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("labels");
        // Codes the application knows come in its own order whatever order the engine gave, so
        // preparing passes before submitted. An unknown code goes last and is shown as it is,
        // still with a button.
        QTest::newRow("known first, unknown after") << QStringList{"zzz", "submitted", "preparing"}
                                                    << QStringList{"Preparing", "Submitted", "zzz"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void statusMoves()
    {
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, labels);
        // The card alone, with a callback that does nothing: order and labels need neither sheet
        // nor engine.
        StatusCard card(QStringLiteral("to_review"), allowed, [](const QString &) {});
        QCOMPARE(card.currentChip()->label(), QStringLiteral("To review"));
        QVERIFY(card.findChild<QWidget *>(QStringLiteral("statusArrow")));
        QStringList shown;
        for (const QString &code : card.moves())
            shown << card.moveButton(code)->text();
        QCOMPARE(shown, labels);
        // With the labels compared above, this proves that no push button exists besides the
        // moves; with none allowed there must be none.
        QCOMPARE(card.findChildren<QPushButton *>().size(), labels.size());
        // Present in the first row only; in the other the lookup gives null and there is nothing
        // to check.
        if (auto *unknown = card.moveButton(QStringLiteral("zzz")))
            QCOMPARE(unknown->objectName(), QStringLiteral("move:zzz"));
    }

    // Submitting asks for a date first, and closing that picker gives up the whole move: no
    // request, no message, and buttons that work again.
    void submitWithPickerDismissedSendsNothing()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        auto *submit = view->statusCard()->moveButton(QStringLiteral("submitted"));
        QVERIFY(submit);
        bool disabledWhilePicking = false;
        bool answered = false;
        f.answerNextDialog([&](QDialog *dialog) {
            answered = true;
            // Read from inside the answer, while the picker is still open, since the buttons are
            // enabled again once it closes. Another move than the one pressed is looked at too,
            // because they must all wait.
            disabledWhilePicking = !submit->isEnabled() && !view->statusCard()->moveButton(QStringLiteral("ready"))->isEnabled();
            dialog->reject();
        });
        submit->click();
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY(disabledWhilePicking);
        QTRY_VERIFY_WITH_TIMEOUT(submit->isEnabled(), 10000);
        // Time for a wrongly sent request to arrive before it is counted.
        QTest::qWait(100);
        QCOMPARE(f.count("POST", kApp + QStringLiteral("/status")), 0);
        QVERIFY(f.snackbar().isEmpty());
    }

    void submitWithDate()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        QPointer<StatusCard> card = view->statusCard();
        f.answerNextDate(QDate(2026, 3, 3));
        card->moveButton(QStringLiteral("submitted"))->click();
        // A second press while the picker is open opens nothing more.
        card->moveButton(QStringLiteral("submitted"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", kApp + QStringLiteral("/status")), 1, 10000);
        QCOMPARE(f.lastBody("POST", kApp + QStringLiteral("/status")),
                 QStringLiteral(R"({"status":"submitted","submitted_on":"2026-03-03"})"));
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Status updated: Submitted"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.sheetView()->statusCard()->currentChip()->label(), QStringLiteral("Submitted"), 10000);
        // Counted again after the refresh: the first wait stops as soon as one request is seen and
        // would miss a second one coming later.
        QCOMPARE(f.count("POST", kApp + QStringLiteral("/status")), 1);
        // One dialog for two presses, which shows that the second was ignored while the first was
        // pending.
        QCOMPARE(f.dialogs.answered().size(), 1);
    }

    void refusedMoveKeepsTheRecords()
    {
        TrackingFixture f;
        // The engine offers a move its own table then refuses.
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"allowed_transitions", json::array{"accepted"}}});
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // A copy of the history and the number of reads before the refusal, to compare with
        // afterwards.
        const auto historyBefore = view->application().history;
        const int reads = f.count("GET", kApp);
        auto *accept = view->statusCard()->moveButton(QStringLiteral("accepted"));
        accept->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // The catalogue's text: the engine's English sentence is for the log.
        QCOMPARE(f.snackbar(), QStringLiteral("This status change is not possible."));
        // A refused move must hand the buttons back, or the person could not choose another one.
        QTRY_VERIFY_WITH_TIMEOUT(accept->isEnabled(), 10000);
        QTest::qWait(100);
        // A refusal changes nothing in the engine, so the sheet has no reason to read the
        // application again.
        QCOMPARE(f.count("GET", kApp), reads);
        QCOMPARE(view->statusCard()->currentChip()->label(), QStringLiteral("Preparing"));
        QCOMPARE(f.tracking().applicationRecord(QStringLiteral("app-1"))->at("history").as_array().size(), historyBefore.size());
    }

    // --- the tracking card and tags

    void trackingChanges_data()
    {
        // Written as a control, a colon and an argument: the segment's index for the choices, the
        // reason typed for "ineligible". The test body splits it at the colon.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sent"); // empty: nothing
        QTest::newRow("priority low") << "priority:2" << R"({"priority":"low"})";
        // The seeded priority is already high, the first segment, so choosing it again must send
        // nothing.
        QTest::newRow("the chosen priority again") << "priority:0" << "";
        QTest::newRow("undecided") << "interest:1" << R"({"interest":"undecided"})";
        QTest::newRow("not eligible, prompt cancelled") << "ineligible:cancel" << "";
        // An empty reason is an answer, unlike a cancelled prompt: the change is sent, without the
        // reason's key.
        QTest::newRow("not eligible, empty reason") << "ineligible:" << R"({"interest":"ineligible"})";
        QTest::newRow("not eligible, too far") << "ineligible:too far"
                                               << R"({"interest":"ineligible","ineligible_reason":"too far"})";
        // Holds just a non-empty mark here, as the date depends on the day the test runs; the body
        // builds the real text.
        QTest::newRow("deadline") << "deadline" << "deadline";
    }
    void trackingChanges()
    {
        QFETCH(QString, action);
        QFETCH(QString, sent);
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        TrackingCard *card = view->trackingCard();
        const QDate day = QDate::currentDate().addDays(10);
        if (action.startsWith(QLatin1String("priority:"))) {
            card->priorityChoice()->segment(action.section(QLatin1Char(':'), 1).toInt())->click();
        } else if (action.startsWith(QLatin1String("interest:"))) {
            card->interestChoice()->segment(action.section(QLatin1Char(':'), 1).toInt())->click();
        } else if (action.startsWith(QLatin1String("ineligible:"))) {
            const QString reason = action.section(QLatin1Char(':'), 1);
            // No value cancels the prompt, while an empty string accepts it with nothing typed.
            f.answerNextPrompt(reason == QLatin1String("cancel") ? std::nullopt : std::optional<QString>(reason));
            card->interestChoice()->segment(2)->click();
        } else {
            sent = QStringLiteral(R"({"personal_deadline":"%1"})").arg(day.toString(Qt::ISODate));
            f.answerNextDate(day);
            card->editDeadlineButton()->click();
        }
        if (sent.isEmpty()) {
            // Nothing pending means the queued prompt did open and was answered; the row that
            // opens no dialog passes at once.
            QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
            QTest::qWait(150);
            QCOMPARE(f.count("PATCH", kSaved), 0);
            // The choice shown stays as stored.
            QCOMPARE(f.sheetView()->trackingCard()->interestChoice()->value(), std::optional<QString>(QStringLiteral("interested")));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.count("PATCH", kSaved), 1, 10000);
        QCOMPARE(f.lastBody("PATCH", kSaved), sent);
        // The 1 is the read that loaded the sheet, so this waits for a second one. It comes after
        // the change because the sheet shows what the engine stored, not what was clicked.
        QVERIFY(f.waitForRefetch(kSaved, 1));
        QVERIFY(f.snackbar().isEmpty());
    }

    void reasonIsShown()
    {
        TrackingFixture f;
        // Stored before the sheet opens, so the reason shown comes from the record and not from a
        // prompt just answered.
        f.tracking().setSavedKeys(kSheet, json::object{{"interest", "ineligible"}, {"ineligible_reason", "too far"}});
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // Asks whether the label is hidden within the sheet, whatever the state of the window
        // around it.
        QVERIFY(view->trackingCard()->reasonLabel()->isVisibleTo(view));
        QCOMPARE(view->trackingCard()->reasonLabel()->text(), QStringLiteral("too far"));
        QCOMPARE(view->trackingCard()->interestChoice()->value(), std::optional<QString>(QStringLiteral("ineligible")));
    }

    void failedChangeShowsErrorAndStoredChoice()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        testing::failNext(*f.server, QStringLiteral("PATCH"), QStringLiteral("/api/v1/saved/{id}"), 500,
                          QStringLiteral("internal_error"));
        view->trackingCard()->priorityChoice()->segment(2)->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // The click moved the choice to low; after the failure it must go back to the stored high,
        // or the card would show a priority the engine does not have.
        QTRY_COMPARE_WITH_TIMEOUT(view->trackingCard()->priorityChoice()->value(), std::optional<QString>(QStringLiteral("high")),
                                  10000);
        // The stored value is still known to the sheet, so it is put back without another read.
        QCOMPARE(f.count("GET", kSaved), 1);
    }

    void archive_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sent");
        // The label names what pressing will do, not the present state: an archived item offers
        // "Unarchive" and sends false.
        QTest::newRow("archived as 1: unarchive") << "saved-2" << "Unarchive" << R"({"archived":false})";
        QTest::newRow("not archived: archive") << "saved-1" << "Archive" << R"({"archived":true})";
    }
    void archive()
    {
        QFETCH(QString, saved);
        QFETCH(QString, label);
        QFETCH(QString, sent);
        TrackingFixture f;
        auto *view = f.showSheet(saved);
        QVERIFY(view);
        QCOMPARE(view->archiveAction()->text(), label);
        view->archiveAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("PATCH", QStringLiteral("/saved/") + saved), 1, 10000);
        QCOMPARE(f.lastBody("PATCH", QStringLiteral("/saved/") + saved), sent);
        // The view can be missing for a moment while the record is read again, hence the null
        // check. The opposite label proves that the new state came back.
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetView() && f.sheetView()->archiveAction()->text() != label, 10000);
    }

    void tags_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sent");
        // Tags are sent as the whole list, not as one change. From a, b, a both delete rows expect
        // b, a: whichever of the two equal chips is pressed, the first a leaves the list.
        QTest::newRow("delete the first of two a") << QStringList{"a", "b", "a"} << "delete:0" << R"({"names":["b","a"]})";
        QTest::newRow("delete the second a") << QStringList{"a", "b", "a"} << "delete:2" << R"({"names":["b","a"]})";
        // Spaces around the name are dropped and a name already there is kept twice, so " a "
        // added to a gives a, a.
        QTest::newRow("add an existing tag, trimmed") << QStringList{"a"} << "add: a " << R"({"names":["a","a"]})";
        QTest::newRow("add, prompt cancelled") << QStringList{"a"} << "add" << "";
        QTest::newRow("add blank") << QStringList{"a"} << "add:   " << "";
    }
    void tags()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, action);
        QFETCH(QString, sent);
        TrackingFixture f;
        json::array list;
        for (const QString &t : stored)
            list.push_back(json::string(t.toStdString()));
        f.tracking().setSavedKeys(kSheet, json::object{{"tags", list}});
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // The tag list is fetched again once the tags changed, for those who show it.
        QObject watcher;
        // Something has to watch the tag list for it to be fetched at all, which gives the first
        // GET. The watcher is declared after the fixture, so it goes before the container it
        // watches.
        cells::watch(&watcher, *f.container, tagsProvider, [](const auto &) {});
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", QStringLiteral("/tags")), 1, 10000);
        TagsEditor *editor = view->trackingCard()->tagsEditor();
        // One chip per stored tag, equal names included, which is what lets the rows point at a
        // chip by its index.
        QCOMPARE(editor->tagChips().size(), stored.size());
        if (action.startsWith(QLatin1String("delete:"))) {
            editor->tagChips().at(action.section(QLatin1Char(':'), 1).toInt())->removeButton()->click();
        } else {
            // Without a colon the prompt is cancelled; with one, what follows is typed as it is,
            // spaces included. So "add" and "add:   " reach the same result by different ways.
            const bool cancelled = !action.contains(QLatin1Char(':'));
            f.answerNextPrompt(cancelled ? std::nullopt : std::optional<QString>(action.section(QLatin1Char(':'), 1)));
            editor->addChip()->click();
        }
        if (sent.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
            QTest::qWait(150);
            // Neither a cancelled prompt nor a blank name may replace the stored list.
            QCOMPARE(f.count("PUT", kSaved + QStringLiteral("/tags")), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.count("PUT", kSaved + QStringLiteral("/tags")), 1, 10000);
        QCOMPARE(f.lastBody("PUT", kSaved + QStringLiteral("/tags")), sent);
        QVERIFY(f.waitForRefetch(kSaved, 1));
        // The list of all tags is read again as well as the item, because a new name may have
        // joined it.
        QVERIFY(f.waitForRefetch(QStringLiteral("/tags"), 1));
    }

    // A change the sheet reads back from the engine builds its card again: the focus stays on
    // the control the keyboard used, or on the one in its place, never the window's next one.
    void aChangeReadBackKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("priority") << "priority";
        QTest::newRow("personal deadline") << "deadline";
        QTest::newRow("tag added") << "addTag";
        QTest::newRow("first tag removed") << "removeTag";
        QTest::newRow("status") << "status";
    }
    void aChangeReadBackKeepsTheFocus()
    {
        QFETCH(QString, action);
        TrackingFixture f;
        // Two tags, so that once alpha is removed another chip, beta, stands at index 0 to receive
        // the focus.
        f.tracking().setSavedKeys(kSheet, json::object{{"tags", json::array{"alpha", "beta"}}});
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // Qt gives no focus widget to the application while none of its windows is active.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        // The page's arrival has put the focus on its first control before the keyboard moves it
        // (the sheet's own turn of it comes a little after the router's).
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view->packetButton(), 10000);
        QTest::qWait(100);
        // These become null when the old cards are destroyed, which is how the test learns that
        // the sheet was built again. A plain pointer would be left dangling.
        QPointer<TrackingCard> card = view->trackingCard();
        QPointer<StatusCard> status = view->statusCard();
        QWidget *control = nullptr;
        if (action == QLatin1String("priority")) {
            control = card->priorityChoice()->segment(2);
        } else if (action == QLatin1String("deadline")) {
            f.answerNextDate(QDate::currentDate().addDays(10));
            control = card->editDeadlineButton();
        } else if (action == QLatin1String("addTag")) {
            f.answerNextPrompt(QStringLiteral("gamma"));
            control = card->tagsEditor()->addChip();
        } else if (action == QLatin1String("removeTag")) {
            control = card->tagsEditor()->tagChips().at(0)->removeButton();
        } else {
            control = status->moveButton(QStringLiteral("ready"));
        }
        QVERIFY(control);
        // Focus and Space, as from the keyboard: a bare click() would not put the focus on the
        // control first, and there would be nothing to keep.
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
        // Waits for the card that holds the control pressed to go. Looking for the focus sooner
        // could find it still on the old control, and the check would prove nothing.
        if (action == QLatin1String("status"))
            QTRY_VERIFY_WITH_TIMEOUT(!status, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!card, 10000);
        // Asked of the sheet again, since the controls expected below belong to the new card.
        TrackingCard *now = f.sheetView()->trackingCard();
        QWidget *expected = nullptr;
        if (action == QLatin1String("priority"))
            expected = now->priorityChoice()->segment(2);
        else if (action == QLatin1String("deadline"))
            expected = now->editDeadlineButton();
        else if (action == QLatin1String("addTag"))
            expected = now->tagsEditor()->addChip();
        else if (action == QLatin1String("removeTag"))
            expected = now->tagsEditor()->tagChips().at(0)->removeButton();
        // The status row names no control: once the move to ready is made, that button has no
        // reason to be offered again. There the focus may be on whichever control of the status
        // card took its place, but not outside the card.
        if (expected) {
            QTRY_COMPARE(QApplication::focusWidget(), expected);
        } else {
            QTRY_VERIFY(QApplication::focusWidget());
            QVERIFY2(f.sheetView()->statusCard()->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
    }

    void failedTagChangeIsReported()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        testing::failNext(*f.server, QStringLiteral("PUT"), QStringLiteral("/api/v1/saved/{id}/tags"), 500,
                          QStringLiteral("internal_error"));
        // Removing a tag asks nothing, so no answer is queued. The pause after the error leaves
        // time for a read that must not come: the count stays at the one that loaded the sheet.
        view->trackingCard()->tagsEditor()->tagChips().at(0)->removeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        QTest::qWait(100);
        QCOMPARE(f.count("GET", kSaved), 1);
    }

    // --- stop tracking

    void stopTracking_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void stopTracking()
    {
        QFETCH(bool, confirm);
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        QString title, confirmLabel;
        // Both rows record the title and the button's label before answering, so the wait on the
        // label also shows that the dialog did open.
        f.answerNextDialog([&](QDialog *dialog) {
            auto *confirmDialog = qobject_cast<kit::ConfirmDialog *>(dialog);
            title = dialog->windowTitle();
            // Another kind of dialog leaves the label empty and makes the wait below fail, instead
            // of crashing on a null pointer.
            confirmLabel = confirmDialog ? confirmDialog->confirmButton()->text() : QString();
            if (confirm && confirmDialog)
                confirmDialog->confirmButton()->click();
            else
                dialog->reject();
        });
        view->stopTrackingAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(confirmLabel, QStringLiteral("Stop tracking"), 10000);
        if (!confirm) {
            // Cancelling must send nothing, so the pause comes before the count of deletions.
            QTest::qWait(150);
            QCOMPARE(f.count("DELETE", kSaved), 0);
            QCOMPARE(f.location(), QStringLiteral("/saved/saved-1"));
            return;
        }
        // Once the item is gone its sheet has nothing to show, so the page returns to the list of
        // saved items.
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/saved"), 10000);
        QCOMPARE(f.count("DELETE", kSaved), 1);
        QVERIFY(!f.tracking().savedRecord(kSheet));
    }

    void failedStopStaysAndIsReported()
    {
        TrackingFixture f;
        auto *view = f.showSheet(kSheet);
        QVERIFY(view);
        // The pattern is also the one used for reading and changing the item; the method is what
        // limits the failure to the deletion.
        testing::failNext(*f.server, QStringLiteral("DELETE"), QStringLiteral("/api/v1/saved/{id}"), 500,
                          QStringLiteral("internal_error"));
        f.answerNextDialog([](QDialog *dialog) { qobject_cast<kit::ConfirmDialog *>(dialog)->confirmButton()->click(); });
        view->stopTrackingAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        // The item still exists, so its sheet must stay open with the error shown over it.
        QCOMPARE(f.location(), QStringLiteral("/saved/saved-1"));
    }

    // --- layout

    void blocks_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // Either side of the limit: 1000 is still one column and 1001 is the first width with two.
        QTest::newRow("1000: one column") << 1000 << false;
        QTest::newRow("1001: two") << 1001 << true;
        QTest::newRow("700: one column") << 700 << false;
    }
    void blocks()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        kit::SheetBlocks blocks;
        auto *a = new QLabel(QStringLiteral("left"));
        auto *b = new QLabel(QStringLiteral("right"));
        blocks.left()->addWidget(a);
        blocks.right()->addWidget(b);
        blocks.resize(width, 400);
        blocks.show();
        QVERIFY(QTest::qWaitForWindowExposed(&blocks));
        QCOMPARE(blocks.sideBySide(), sideBySide);
        // The blocks have no size worth measuring until the layout has run.
        QTRY_VERIFY(blocks.leftBlock()->width() > 0);
        if (sideBySide) {
            QCOMPARE(blocks.leftBlock()->y(), blocks.rightBlock()->y());
            // QRect's right() is the last pixel inside, x + width - 1, so one more is taken off to
            // get the gap: a block from 0 to 99 and the next at 124 leave 124 - 99 - 1 = 24. The
            // shares checked next allow for rounding: at 1001 the blocks divide 977, about 586 and
            // 391, and 586 * 2 - 391 * 3 = -1, well within 6.
            QCOMPARE(blocks.rightBlock()->x() - blocks.leftBlock()->geometry().right() - 1, 24);
            // 3 parts to 2.
            QVERIFY(std::abs(blocks.leftBlock()->width() * 2 - blocks.rightBlock()->width() * 3) <= 6);
        } else {
            // In one column the block takes the full width, and the gap is measured downwards in
            // the same way, 16 this time.
            QCOMPARE(blocks.leftBlock()->width(), width);
            QCOMPARE(blocks.rightBlock()->y() - blocks.leftBlock()->geometry().bottom() - 1, 16);
        }
    }

    // Whatever the window's width, the page is never wider than its view.
    void neverScrollsSideways_data()
    {
        // One width with two columns, the widest with one, and a narrow window, where a row too
        // long to shrink would show first.
        QTest::addColumn<int>("width");
        QTest::newRow("1600") << 1600;
        QTest::newRow("1000") << 1000;
        QTest::newRow("760") << 760;
    }
    void neverScrollsSideways()
    {
        QFETCH(int, width);
        TrackingFixture f;
        auto *view = f.showSheet(kSheet, width);
        QVERIFY(view);
        f.window->resize(width, 900);
        auto *area = view->scaffold()->findChild<QScrollArea *>();
        QVERIFY(area);
        // The page is taller than the 900 given to the window, so a vertical range above 0 tells
        // that the content has been laid out. Before that the horizontal range could be 0 just
        // because nothing was there yet.
        QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->maximum() > 0, 3000);
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
    }
};

QTEST_MAIN(TestTrackingSheet)
#include "tst_tracking_sheet.moc"
