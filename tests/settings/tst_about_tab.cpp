// The About tab and its Updates card against the engine double: the download followed
// by the progress poll, install through the quit routine, the versions, the history,
// the automatic check and the links.
#include "settings/about_api.h"
#include "settings/about_tab.h"
#include "settings/publisher.h"
#include "settings/setting_row.h"
#include "settings/updates_section.h"

#include "kit/actions/quit_routine.h"
#include "kit/dialogs/dialogs.h"
#include "kit/legal/legal.h"
#include "kit/licences/licence_page.h"
#include "kit/licences/licences.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/states.h"
#include "shell/root/quit.h"
#include "kit/widgets/collapsible_section.h"
#include "kit/widgets/toggle_switch.h"
#include "updates_store.h"

#include "failed_calls.h"
#include "settings_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::settings;
using tsy::testing::SettingsFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace bj = boost::json;

// QtTest runs the slots one after another on a single object, so what a test needs is rebuilt in
// init(). A test first sets what the engine double will answer, then calls open(), then clicks and
// waits for the card to follow. That order matters where the first read counts: a fault, a delay
// or a held answer set after open() could miss the request it is meant for.
class TestAboutTab : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;
    // Runs of the counting quit routine that init() installs. A test that puts another routine in
    // the container leaves it at 0.
    int quits = 0;

    // A reference into the running double, so a change made through it while the card is open
    // shows in the answers that follow. It dies with the fixture.
    enginedouble::UpdatesDouble &updates() { return f->server->data<enginedouble::UpdatesDouble>(); }
    AboutTab *tab() { return f->page<AboutTab>(); }
    // Looked up afresh at each call and null while no About tab is shown, so keep no pointer to
    // the card across a navigation.
    UpdatesSection *card() { return tab() ? tab()->updates() : nullptr; }
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(f->window); }
    // Counts requests as they reach the double, so a poll whose answer is being held is included.
    int progressPolls() { return int(updates().progressRequests.size()); }

    // Signs in, goes to the seventh settings location and waits for the card's check button, which
    // may come later than the tab itself. A failed QVERIFY in a helper marks the test failed but
    // returns from the helper alone; the calling test goes on.
    void open()
    {
        f->signIn();
        QVERIFY(f->show(kit::locations::settings(7)));
        QVERIFY(tab());
        QVERIFY(waitUntil([&] { return card()->checkButton() != nullptr; }));
    }
    // An update with a package, its download running and frozen at `progress`.
    void downloading(double progress)
    {
        updates().updateAvailable = true;
        updates().latestVersion = QStringLiteral("2.2.0");
        updates().assetName = QStringLiteral("tessaryn-2.2.0.tar.gz");
        updates().downloadState = QStringLiteral("downloading");
        updates().downloadProgress = progress;
        // With no duration the double does not advance the download by itself, so the percentage a
        // test expects stays put however long the waiting takes.
        updates().downloadDuration = 0ms;
    }
    // Replaces the poll interval for this fixture's container. Call it before open(), so that the
    // card polls at the new pace from its first request.
    void useInterval(std::chrono::milliseconds interval)
    {
        f->container->overrideWithValue(updateProgressIntervalProvider, interval);
    }

private Q_SLOTS:
    // Called by QtTest before each test function and again for each data row, so rows share
    // neither a server nor a container.
    void init()
    {
        // Long enough for a snackbar to be still on screen when a slow machine gets round to
        // checking its text.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<SettingsFixture>();
        // The test object outlives the single tests, so the count of the previous one would
        // otherwise carry over.
        quits = 0;
        // Counts the call where the real routine would close the application under the test. It
        // awaits nothing, so the count is already up when the call returns its task.
        f->container->overrideWithValue(kit::quitRoutineProvider, kit::QuitRoutine([this](cells::Container &) -> QCoro::Task<> {
                                            ++quits;
                                            co_return;
                                        }));
        // The default is 800 ms; at 40 ms a test that waits for several polls ends quickly, and a
        // 300 ms wait spans about seven of them.
        useInterval(40ms);
    }
    void cleanup()
    {
        // Drops the fixture before the next one is made. Left to the assignment in init(), the old
        // one would still be alive while the new one was being built.
        f.reset();
    }

    // Nothing is set in the double beforehand: its initial state offers no update. The three other
    // buttons must exist even now, since they are asked for their visibility and not for null.
    void upToDateShowsOnlyCheck()
    {
        open();
        // Compares just the first two lines; whatever the card lists after them is free to change.
        QCOMPARE(card()->shownLines().mid(0, 2),
                 (QStringList{QStringLiteral("Installed version: 2.1.0"), QStringLiteral("Tessaryn is up to date.")}));
        QVERIFY(card()->checkButton()->isVisible() && card()->checkButton()->isEnabled());
        for (QPushButton *b : {card()->downloadButton(), card()->cancelButton(), card()->installButton()})
            QVERIFY(!b->isVisible());
    }

    // 0.456 reads 46 in both languages, the French with its space before the colon and its
    // narrow no-break space before the sign.
    void downloadPercentInBothLanguages()
    {
        // 0.456 is 45.6 %, which tells rounding (46) from cutting off (45). The label and the bar
        // are both checked, as each could get its number its own way.
        downloading(0.456);
        open();
        QVERIFY(waitUntil([&] { return card()->progressLabel()->isVisible(); }));
        QCOMPARE(card()->progressLabel()->text(), QStringLiteral("Downloading: 46%"));
        QCOMPARE(card()->progressBar()->value(), 46);
        QVERIFY(!card()->checkButton()->isEnabled());
        QVERIFY(card()->cancelButton()->isVisible());
        // Compared straight after the switch, with no waiting: the label has to be rewritten
        // during setLanguage(), not at the next poll.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(card()->progressLabel()->text(), QStringLiteral("Téléchargement : 46\u202F%"));
    }

    // The poll runs at the injected interval, one request at a time, and a download
    // already running when the card opens is followed by itself.
    void pollsAtTheIntervalOneAtATime()
    {
        // Read from a new container, because init() has already overridden the value in the
        // fixture's own.
        QCOMPARE(cells::Container().read(updateProgressIntervalProvider), 800ms);
        // Wider than the 40 ms of the other tests, so that the gaps stand out against the jitter
        // of the machine.
        useInterval(150ms);
        downloading(0.2);
        open();
        QVERIFY(waitUntil([&] { return progressPolls() >= 4; }, 10000));
        // Polls never come faster than the interval allows. Arrival times jitter on a loaded
        // machine (a late request shortens the next gap), so the bound is on the whole span:
        // as many polls as it has intervals, with room for the first one's delay.
        const auto &at = updates().progressRequests;
        const auto span = at.back() - at.front();
        // Four polls have three gaps: 3 × 140 = 420 ms, less the 300 ms of room, so they must span
        // at least 120 ms. Counting 140 and not 150 per gap leaves a little for timer rounding,
        // and the allowance grows with the number of polls.
        QVERIFY2(span + 300ms >= (at.size() - 1) * 140ms,
                 qPrintable(QStringLiteral("%1 polls in %2 ms").arg(at.size()).arg(span / 1ms)));

        // A slow answer holds the next poll back.
        updates().holdProgressAnswers = true;
        // Waits until a request is really stuck in the double. The count taken next then includes
        // it, and any increase means a second request left while the first was unanswered.
        QVERIFY(waitUntil([&] { return updates().heldProgress.size() == 1; }, 10000));
        const int asked = progressPolls();
        QTest::qWait(600); // four intervals, in which no second request may leave
        QCOMPARE(progressPolls(), asked);
        // Holding ends before the stuck answer is released, otherwise the poll that follows would
        // be held as well. Its arrival shows that polling was waiting and had not stopped.
        updates().holdProgressAnswers = false;
        updates().heldProgress.front()();
        updates().heldProgress.clear();
        QVERIFY(waitUntil([&] { return progressPolls() > asked; }, 10000));
    }

    // A download from Check to Install now, over the double's few seconds.
    void downloadRunsToTheEnd()
    {
        // Long enough to be caught in the middle: at 40 ms a poll, 600 ms gives about fifteen of
        // them, so the wait for "downloading" below has time to see that state before "downloaded"
        // replaces it.
        updates().downloadDuration = 600ms;
        open();
        // No update was announced to the double here, so the version lines and the download button
        // can come only from the check this click starts.
        QTest::mouseClick(card()->checkButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return card()->downloadButton()->isVisible(); }));
        QVERIFY(card()->shownLines().contains(QStringLiteral("Version 2.2.0 is available.")));
        QVERIFY(card()->shownLines().contains(QStringLiteral("Latest version available: 2.2.0")));
        QTest::mouseClick(card()->downloadButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return card()->effectiveState() == QStringLiteral("downloading"); }));
        QVERIFY(waitUntil([&] { return card()->installButton()->isVisible(); }, 15000));
        QCOMPARE(card()->effectiveState(), QStringLiteral("downloaded"));
        QVERIFY(!card()->polling());
        QVERIFY(card()->shownLines().contains(
            QStringLiteral("Update downloaded and verified (signature and checksum).")));
    }

    // Once the poll said "downloaded", a status that still says "downloading" (the engine
    // lagging) neither takes the card back nor starts the poll again.
    void downloadedStaysDownloaded()
    {
        // The poll and the status are separate reads that can disagree for a while. The test lets
        // the poll say "downloaded" first and then turns the double back before the next status
        // read.
        downloading(0.9);
        open();
        QVERIFY(waitUntil([&] { return progressPolls() >= 1; }));
        // Taken before the state changes, so that a higher count later proves a status read came
        // after it.
        const int statusReads = f->count("GET", "/updates/status");
        updates().downloadState = QStringLiteral("downloaded");
        QVERIFY(waitUntil([&] { return card()->installButton()->isVisible(); }));
        // The status read that follows still says "downloading".
        updates().downloadState = QStringLiteral("downloading");
        QVERIFY(waitUntil([&] { return f->count("GET", "/updates/status") > statusReads; }));
        const int polls = progressPolls();
        // Some seven intervals: if the late status had started the poll again, the count compared
        // at the end would have grown.
        QTest::qWait(300);
        QCOMPARE(card()->effectiveState(), QStringLiteral("downloaded"));
        QVERIFY(card()->installButton()->isVisible());
        QVERIFY(!card()->progressLabel()->isVisible());
        QCOMPARE(progressPolls(), polls);
    }

    // A poll answered after Cancel is dropped: the card stays where the cancel put it.
    void answerAfterCancelIsDropped()
    {
        // Answers are held from before open(), so the very first poll is the one still under way
        // when Cancel is clicked.
        downloading(0.3);
        updates().holdProgressAnswers = true;
        open();
        QVERIFY(waitUntil([&] { return updates().heldProgress.size() == 1; }));
        QTest::mouseClick(card()->cancelButton(), Qt::LeftButton);
        // Waits for both sides, the cancel having reached the double and the card having taken the
        // new state. Releasing the old answer earlier would test a different order of events.
        QVERIFY(waitUntil([&] { return updates().cancels == 1 && card()->effectiveState() == QStringLiteral("cancelled"); }));
        QVERIFY(!card()->polling());
        updates().holdProgressAnswers = false;
        updates().heldProgress.front()(); // "downloading", 30 %
        updates().heldProgress.clear();
        QTest::qWait(300);
        QCOMPARE(card()->effectiveState(), QStringLiteral("cancelled"));
        QVERIFY(!card()->progressLabel()->isVisible());
        QVERIFY(card()->downloadButton()->isVisible());
        // Still the single held request: neither the cancel nor the late answer sent another poll.
        QCOMPARE(progressPolls(), 1);
    }

    // A refused cancel is told, yet the card stops following the download and reads the status again.
    void refusedCancelStillStopsThePoll()
    {
        downloading(0.5);
        open();
        // The poll must be running before the cancel is refused, or finding it stopped afterwards
        // would prove nothing.
        QVERIFY(waitUntil([&] { return card()->polling() && progressPolls() >= 1; }));
        enginedouble::Fault fault;
        fault.code = QStringLiteral("internal_error");
        fault.detail = QStringLiteral("The cancel failed.");
        f->server->setFault("POST", QStringLiteral("/api/v1/updates/cancel"), fault);
        // Counted before the click, so the read awaited at the end is one that followed the cancel
        // and not one from opening the card.
        const int statusReads = f->count("GET", "/updates/status");
        QTest::mouseClick(card()->cancelButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        // Checked as soon as the error is up, without waiting: by the time the user is told, the
        // poll has already stopped.
        QVERIFY(!card()->polling());
        QVERIFY(waitUntil([&] { return f->count("GET", "/updates/status") > statusReads; }));
    }

    // `applies` counts the apply requests sent, refused ones too, hence 1 for "apply refused",
    // where the application still must not quit. With no routine it is 0: the card has to find out
    // that it cannot quit before it asks the engine to apply anything.
    void install_data()
    {
        QTest::addColumn<QString>("quit");    // "fake", "none", or "real" (the shell's routine, no tray controller)
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("applyFails");
        QTest::addColumn<int>("applies");
        QTest::addColumn<bool>("quitRuns");
        QTest::addColumn<QString>("error"); // the error snackbar, empty when none
        QTest::newRow("confirmed") << "fake" << true << false << 1 << true << "";
        QTest::newRow("cancelled") << "fake" << false << false << 0 << false << "";
        // The text expected is the interface's own wording for the engine_busy code, not the
        // detail "The engine is busy." that the fault carries.
        QTest::newRow("apply refused") << "fake" << true << true << 1 << false << "The local engine is busy. Try again in a moment.";
        QTest::newRow("no quit routine: not applied") << "none" << true << false << 0 << false
                                                      << "Tessaryn cannot close now, so the update was not installed.";
        QTest::newRow("the shell's routine without a tray") << "real" << true << false << 1 << true << "";
    }
    void install()
    {
        QFETCH(QString, quit);
        QFETCH(bool, confirm);
        QFETCH(bool, applyFails);
        QFETCH(int, applies);
        QFETCH(bool, quitRuns);
        QFETCH(QString, error);
        // Overrides the counting routine set by init(). An empty routine stands for an application
        // that has no way to quit.
        if (quit == QLatin1String("none"))
            f->container->overrideWithValue(kit::quitRoutineProvider, kit::QuitRoutine());
        if (quit == QLatin1String("real")) {
            f->container->overrideWithValue(kit::quitRoutineProvider, kit::QuitRoutine([](cells::Container &c) {
                                                return shell::quitApplication(c);
                                            }));
        }
        if (applyFails) {
            enginedouble::Fault fault;
            fault.status = 503;
            fault.code = QStringLiteral("engine_busy");
            fault.detail = QStringLiteral("The engine is busy.");
            f->server->setFault("POST", QStringLiteral("/api/v1/updates/apply"), fault);
        }
        downloading(1.0);
        // Has to follow downloading(), which sets the state to "downloading"; the call is used
        // here for the version and the package name.
        updates().downloadState = QStringLiteral("downloaded");
        open();
        QVERIFY(waitUntil([&] { return card()->installButton()->isVisible(); }));
        // The answer is put in place before the click that opens the dialog, because a modal
        // dialog can keep that click from returning until it is closed.
        f->answerNextDialog([confirm](QDialog *d) {
            auto *dialog = qobject_cast<kit::ConfirmDialog *>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Install the update?"));
            QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(card()->installButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }));
        // Each outcome has its own sign to wait for: the window destroyed by the shell's routine,
        // the counter of the fake one, or the error snackbar. A cancelled install has none, so a
        // short pause gives a wrongly sent request time to arrive.
        if (quitRuns && quit == QLatin1String("real"))
            QVERIFY(waitUntil([&] { return f->windowManager->destroyed == 1; }, 15000));
        else if (quitRuns)
            QVERIFY(waitUntil([&] { return quits == 1; }));
        else if (!error.isEmpty())
            QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        else
            QTest::qWait(200);
        QCOMPARE(f->count("POST", "/updates/apply"), applies);
        // The counter says something just for the counting routine; the two other cases never
        // touch it.
        if (quit == QLatin1String("fake"))
            QCOMPARE(quits, quitRuns ? 1 : 0);
        if (!error.isEmpty())
            QCOMPARE(snackbar()->text(), error);
        if (quit != QLatin1String("real"))
            QCOMPARE(f->windowManager->destroyed, 0);
    }

    // "Version 2.1.0" alone until /version answers, and when it cannot; then the engine
    // and the schema after their words, in the interface's language.
    void versionLine_data()
    {
        // The French of the failed row is the same as its English, so what matters there is that
        // the line stays as short as it was.
        QTest::addColumn<bool>("versionFails");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("answered") << false << "Version 2.1.0 · engine 2.1.0 · schema 14"
                                  << "Version 2.1.0 · moteur 2.1.0 · schéma 14";
        QTest::newRow("failed") << true << "Version 2.1.0" << "Version 2.1.0";
    }
    void versionLine()
    {
        QFETCH(bool, versionFails);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // Slows the answer so that the first comparison after open() sees the line as it stands
        // before the engine has replied.
        f->server->setDelay("GET", QStringLiteral("/api/v1/version"), 500ms);
        if (versionFails) {
            enginedouble::Fault fault;
            fault.code = QStringLiteral("internal_error");
            f->server->setFault("GET", QStringLiteral("/api/v1/version"), fault);
        }
        open();
        QCOMPARE(tab()->versionLabel()->text(), QStringLiteral("Version 2.1.0"));
        QVERIFY(waitUntil([&] { return f->count("GET", "/version") == 1; }));
        // In the failed row the expected text is already on screen, so the wait below would pass
        // before the failure arrives. 800 ms outlasts the 500 ms delay. The answered row needs no
        // pause, since its text can only appear with the answer.
        QTest::qWait(versionFails ? 800 : 0);
        QVERIFY(waitUntil([&] { return tab()->versionLabel()->text() == english; }));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(tab()->versionLabel()->text(), french);
        QVERIFY(tab()->findChildren<kit::ErrorState *>().isEmpty());
    }

    // A failed progress poll is silent (no error, no engine words, the download not taken for
    // failed): the card keeps its Cancel and the next tick shows the progress.
    void failedPollIsSilentAndPollingGoesOn()
    {
        using tsy::testing::Fault;
        // One poll fails and the following ones succeed. The second request shows that polling
        // survived, and 60 % on the label shows that its answer was used.
        downloading(0.6);
        text::Localization::instance().setLanguage(text::Language::French);
        tsy::testing::failOnce(*f->server, QStringLiteral("GET"), QStringLiteral("/updates/progress"), Fault::internal);
        open();
        QVERIFY(waitUntil([&] { return f->count("GET", "/updates/progress") >= 2; }, 10000));
        QVERIFY(waitUntil([&] { return card()->progressLabel() && card()->progressLabel()->isVisible(); }));
        QCOMPARE(card()->progressLabel()->text(), QStringLiteral("Téléchargement : 60\u202F%"));
        QVERIFY(card()->polling());
        QCOMPARE(card()->effectiveState(), QStringLiteral("downloading"));
        QVERIFY(card()->cancelButton()->isVisible() && card()->cancelButton()->isEnabled());
        QVERIFY(!snackbar());
        QVERIFY(!tsy::testing::shownErrorState(card()));
        QVERIFY(!tsy::testing::engineWordsShownRaw(f->window));
    }

    // A failed history read shows "Nothing yet." in the language of the moment, the rest of
    // the card usable; the entries come when the card is read again.
    void failedHistoryReadSaysNothingYet()
    {
        using tsy::testing::Fault;
        // The double does hold an entry, so the "nothing yet" line can come only from the failed
        // read and not from an empty history.
        bj::array items;
        items.push_back(bj::object{{"event", "available"}, {"at", "2026-02-01T10:00:00Z"}, {"version", "2.1.9"}});
        updates().history = items;
        text::Localization::instance().setLanguage(text::Language::French);
        tsy::testing::failOnce(*f->server, QStringLiteral("GET"), QStringLiteral("/updates/history"), Fault::busy);
        open();
        QVERIFY(waitUntil([&] { return f->count("GET", "/updates/history") >= 1; }));
        kit::CollapsibleSection *history = card()->history();
        QVERIFY(history);
        QVERIFY(waitUntil([&] {
            return history->content() && history->content()->findChild<QLabel *>()
                   && history->content()->findChild<QLabel *>()->text() == QStringLiteral("Rien pour le moment.");
        }));
        QVERIFY(history->content()->findChildren<SettingRow *>().isEmpty());
        QVERIFY(card()->checkButton()->isEnabled());
        QVERIFY(!snackbar());
        QVERIFY(!tsy::testing::engineWordsShownRaw(f->window));
        // The failure was used up by the first read, so this one brings the entry. The section is
        // then asked of the card again and not reached through the earlier pointer, which holds
        // even if the refresh builds it anew.
        card()->refreshInPlace();
        QVERIFY(waitUntil([&] { return card()->history()->content()->findChildren<SettingRow *>().size() == 1; }));
        QCOMPARE(card()->history()->content()->findChildren<SettingRow *>().front()->title(),
                 QStringLiteral("La version 2.1.9 est disponible"));
    }

    // The history: the first 10 entries in the engine's order, an unknown event as it
    // came, a refusal without code, and a time that does not parse left as it is.
    void history()
    {
        // 25 entries in all, 2 odd ones and 23 alike, so a card that did not stop at 10 would be
        // noticed. The odd ones come first and must stay first, although the date of the second
        // cannot be read.
        bj::array items;
        items.push_back(bj::object{{"event", "rejected"}, {"at", "2026-03-01T10:00:00Z"}, {"version", "2.2.0"}});
        items.push_back(bj::object{{"event", "channel_moved"}, {"at", "yesterday"}, {"version", "2.2.0"}});
        for (int i = 0; i < 23; ++i)
            items.push_back(bj::object{{"event", "available"}, {"at", "2026-02-01T10:00:00Z"}, {"version", "2.1.9"}});
        updates().history = items;
        open();
        kit::CollapsibleSection *history = card()->history();
        QVERIFY(!history->isExpanded());
        // The rows are filled in although the section is collapsed, so they are looked for as
        // children and not by their visibility.
        QVERIFY(waitUntil([&] { return history->content()->findChildren<SettingRow *>().size() == 10; }));
        const auto rows = history->content()->findChildren<SettingRow *>();
        QCOMPARE(rows[0]->title(), QStringLiteral("Update refused: The download failed."));
        QCOMPARE(rows[1]->title(), QStringLiteral("channel_moved"));
        QCOMPARE(rows[1]->text(), QStringLiteral("yesterday"));
        QCOMPARE(rows[2]->title(), QStringLiteral("Version 2.1.9 is available"));
    }

    // On while nothing came or the read failed, off for an answer without the key; a
    // change is sent and the switch follows the engine once read again.
    void automaticCheck_data()
    {
        QTest::addColumn<int>("settingsAnswer"); // 0: fails, 1: {} , 2: {"auto_check": true}
        QTest::addColumn<bool>("shown");
        QTest::newRow("read fails") << 0 << true;
        QTest::newRow("empty answer") << 1 << false;
        QTest::newRow("on") << 2 << true;
    }
    // The first part compares the switch after one read of the setting; the row with a real value
    // then goes on to turn it off and follow the change to the engine and back.
    void automaticCheck()
    {
        QFETCH(int, settingsAnswer);
        QFETCH(bool, shown);
        if (settingsAnswer == 0) {
            enginedouble::Fault fault;
            fault.count = 1;
            f->server->setFault("GET", QStringLiteral("/api/v1/updates/settings"), fault);
        }
        // Replaces the double's route with an answer that has no auto_check key. For the "on" row
        // nothing is replaced, and the double's own answer is used.
        if (settingsAnswer == 1)
            f->server->route("GET", QStringLiteral("/api/v1/updates/settings"),
                             [](const enginedouble::Request &) { return enginedouble::Response::json(bj::object{}); });
        open();
        QVERIFY(waitUntil([&] { return f->count("GET", "/updates/settings") == 1; }));
        // The switch is already on before an answer comes, and two of the rows expect it on.
        // Waiting for the value would pass too early, so the answer is given a moment to be
        // applied.
        QTest::qWait(100);
        QCOMPARE(card()->autoCheckSwitch()->isChecked(), shown);
        if (settingsAnswer != 2)
            return;
        QTest::mouseClick(card()->autoCheckSwitch(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("PUT", "/updates/settings") == 1; }));
        // The click sends the opposite of what was shown, and nothing but that key.
        QCOMPARE(f->bodies("PUT", "/updates/settings")[0], bj::parse(R"({"auto_check":false})"));
        QVERIFY(waitUntil([&] { return !card()->autoCheckSwitch()->isChecked(); }));
    }

    // A deployment value that is not given hides its row or disables its link: no
    // placeholder name, no address that is not the publisher's.
    void deploymentValues_data()
    {
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("releases");
        QTest::addColumn<QString>("developer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("all given") << "https://brenlow.test/tessaryn" << "https://brenlow.test/releases" << "Ada Okafor"
                                   << "© 2026 Brenlow Labs.";
        QTest::newRow("none given") << "" << "" << "" << "";
        // Spaces and a tab count as not given, so the page has to trim the values before deciding
        // what to show.
        QTest::newRow("blanks are not given") << "  " << " " << "\t" << " ";
        QTest::newRow("only the releases page") << "" << "https://brenlow.test/releases" << "" << "© 2026 Brenlow Labs.";
    }
    void deploymentValues()
    {
        QFETCH(QString, website);
        QFETCH(QString, releases);
        QFETCH(QString, developer);
        QFETCH(QString, notice);
        // Set before open(), so that the tab is built from the facts of this row.
        f->container->overrideWithValue(publisherFactsProvider,
                                        publisher::Facts{QStringLiteral("Brenlow Labs"), website, releases, developer, notice, QString()});
        open();
        const bool hasWebsite = !website.trimmed().isEmpty(), hasReleases = !releases.trimmed().isEmpty();
        // isVisibleTo() asks whether the row itself is hidden within the tab, whatever the state
        // of the windows above it.
        QCOMPARE(tab()->websiteRow()->isVisibleTo(tab()), hasWebsite);
        QCOMPARE(tab()->developerRow()->isVisibleTo(tab()), !developer.trimmed().isEmpty());
        QCOMPARE(tab()->copyrightRow()->isVisibleTo(tab()), !notice.trimmed().isEmpty());
        QCOMPARE(tab()->releasesButton()->isEnabled(), hasReleases);
        if (hasWebsite)
            QCOMPARE(tab()->websiteRow()->text(), website);
        if (!developer.trimmed().isEmpty())
            QCOMPARE(tab()->developerRow()->text(), developer);
        // Clicked in every row on purpose. A disabled button ignores the click, so the list of
        // opened addresses must stay empty when no releases page is given.
        QTest::mouseClick(tab()->releasesButton(), Qt::LeftButton);
        QList<QUrl> expected;
        if (hasReleases)
            expected << QUrl(releases);
        QCOMPARE(f->urlOpener->opened, expected);
    }

    // The deployment of this build gives no placeholder to show.
    void thisBuildShowsNoPlaceholder()
    {
        // Reads the facts directly, with no page opened: it guards the values built in, while the
        // tests around it guard how they are shown.
        const publisher::Facts facts = publisher::deployment();
        for (const QString &value : {facts.websiteUrl, facts.releasesUrl, facts.leadDeveloper, facts.legalNotice, facts.legalNoticeFr}) {
            QVERIFY2(!value.contains(QLatin1String("example.com")), qPrintable(value));
            QVERIFY2(!value.contains(QLatin1String("to be set")), qPrintable(value));
        }
        QCOMPARE(facts.name, QStringLiteral("Brenlow Labs"));
    }

    // The rights statement is in the language of the interface, the build's own included.
    void copyrightFollowsTheLanguage()
    {
        // No facts are overridden, so the text comes from the build's own. Going back to English
        // at the end shows that the row follows the language both ways and is not translated just
        // once.
        open();
        QCOMPARE(tab()->copyrightRow()->text(), QStringLiteral("© 2026 Brenlow Labs. All rights reserved."));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(tab()->copyrightRow()->text(), QStringLiteral("© 2026 Brenlow Labs. Tous droits réservés."));
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(tab()->copyrightRow()->text(), QStringLiteral("© 2026 Brenlow Labs. All rights reserved."));
    }

    void links()
    {
        // Both registrations come before the page is opened, as its list of packages is checked
        // for the fonts as well as the libraries.
        kit::registerFontLicence();
        kit::registerComponentLicences();
        const publisher::Facts facts{QStringLiteral("Brenlow Labs"), QStringLiteral("https://brenlow.test/tessaryn"),
                                     QStringLiteral("https://brenlow.test/releases"), QStringLiteral("Ada Okafor"),
                                     QStringLiteral("© 2026 Brenlow Labs."), QString()};
        f->container->overrideWithValue(publisherFactsProvider, facts);
        open();
        QTest::mouseClick(tab()->websiteButton(), Qt::LeftButton);
        QTest::mouseClick(tab()->releasesButton(), Qt::LeftButton);
        // Compared as a whole list, so the order of the clicks counts and an extra address opened
        // would fail the test.
        QCOMPARE(f->urlOpener->opened, (QList<QUrl>{QUrl(facts.websiteUrl), QUrl(facts.releasesUrl)}));

        QTest::mouseClick(tab()->licencesButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->window->findChild<kit::LicencePage *>() != nullptr; }));
        auto *licences = f->window->findChild<kit::LicencePage *>();
        QStringList packages;
        for (int i = 0; i < licences->packages()->count(); ++i)
            packages << licences->packages()->item(i)->text();
        for (const char *name : {"Inter (font)", "Material Icons (font)", "Qt", "QCoro", "Boost"})
            QVERIFY2(packages.contains(QString::fromUtf8(name)), name);
        // Each text is the package's copyright file, built in.
        const std::pair<const char *, const char *> expected[] = {
            {"Qt", "The Qt Company"}, {"QCoro", "MIT"}, {"Boost", "Boost Software License"},
            {"Material Icons (font)", "Apache"}};
        for (const auto &[name, words] : expected) {
            // indexOf() would give -1 for a missing name, but the loop above has already made sure
            // that these packages are listed.
            licences->packages()->setCurrentRow(int(packages.indexOf(QString::fromUtf8(name))));
            QVERIFY2(licences->licenceText()->toPlainText().contains(QString::fromUtf8(words)), name);
        }
        QTest::mouseClick(licences->closeButton(), Qt::LeftButton);
        // Closing is complete once the page is gone from the window; `licences` must not be used
        // after this point.
        QVERIFY(waitUntil([&] { return f->window->findChild<kit::LicencePage *>() == nullptr; }));

        QTest::mouseClick(tab()->legalButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::legal(); }));
        auto *legal = f->page<kit::TermsPrivacyPage>();
        QVERIFY(legal);
        // Emits the page's own signal in place of a click on its back control. The way back has to
        // end on the same settings tab, with a live About tab in it.
        emit legal->backRequested();
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::settings(7) && tab() != nullptr; }));
    }
};

// Supplies main() with the application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestAboutTab)
#include "tst_about_tab.moc"
