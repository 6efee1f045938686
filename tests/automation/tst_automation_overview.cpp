// The automation screen's frame and overview against the double: what a status shows, the
// mode's actions and their bodies, the CV picker, the evaluation run at once, and the
// Emergency Stop from every state.
#include "automation/automation_actions.h"
#include "automation/automation_api.h"
#include "automation/automation_overview_tab.h"
#include "automation/automation_journal_tab.h"

#include "connection/connection_required_dialog.h"
#include "kit/errors/error_message.h"
#include "kit/format/formatters.h"
#include "kit/pageparts/frames.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/toggle_switch.h"
#include "kit/widgets/display.h"

#include "a11y_probe.h"
#include "automation_fixture.h"
#include "double_control.h"

#include <QApplication>
#include <QComboBox>
#include <QtTest>

using namespace tsy;
using namespace tsy::automation;
using tsy::testing::AutomationFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

// The status path as the fixture's counters expect it; most tests count its reads to know that the
// application asked again.
const QString kStatus = QStringLiteral("/automation/status");

// The overview, or null, which the tests check. The one where the status cannot be read goes
// through f.page instead.
AutomationOverviewTab *overview(AutomationFixture &f) { return f.tab<AutomationOverviewTab>(); }

// A missing label reads as an empty text, so a comparison fails plainly instead of following a
// null pointer.
QString textOf(AutomationFixture &f, const QString &name)
{
    auto *label = f.find<QLabel>(name);
    return label ? label->text() : QString();
}

// Says which requirements show as met, in the order of the rows: profile, CV, sending account,
// connection. The result is empty while the card is missing, so callers check for four before they
// use a position.
std::vector<bool> requirementsMet(AutomationFixture &f)
{
    std::vector<bool> met;
    auto *card = f.find<QWidget>(QStringLiteral("automationRequirements"));
    if (!card)
        return met;
    for (auto *row : card->findChildren<ReadinessRow *>())
        met.push_back(row->met());
    return met;
}

// The dialog is a window of its own, outside the fixture's window, so it is looked for among the
// top-level widgets. A hidden one does not count.
connection::ConnectionRequiredDialog *connectionDialog()
{
    for (auto *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<connection::ConnectionRequiredDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// click() on a disabled button does nothing, and the test would fail later on a wait without
// saying why. The check fails here instead, with the button's name.
void pressButton(AutomationFixture &f, const QString &name)
{
    auto *button = f.find<QPushButton>(name);
    QVERIFY2(button && button->isEnabled(), qPrintable(name));
    button->click();
}

} // namespace

// A test either fixes the status outright with statusOverride or prepares the store with
// makeReady() and enable(), in both cases before the screen opens. It then presses what a user
// would and checks requests, widgets and store. Widgets are found again after a redraw, which may
// have replaced them.
class TestAutomationOverview : public QObject {
    Q_OBJECT

private slots:
    // A row gives a raw status and what the overview makes of it: the title, the day's count, the
    // four requirements, the two optional lines, the banner and the state of the Enable button.
    void statusShows_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("today");
        QTest::addColumn<std::vector<bool>>("met");
        QTest::addColumn<bool>("outsideHours");
        QTest::addColumn<bool>("lastRun");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("enable"); // "on", "off" or "none"
        const std::vector<bool> none{false, false, false, false};
        // With nothing given, the mode is off, the counts and caps are 0, and no requirement is
        // met.
        QTest::newRow("an empty status") << "{}" << "Off" << "Sent today: 0 / 0" << none << false << false << "" << "off";
        // A missing connection does not prevent enabling: the first three requirements are enough
        // for "on". A cv_selected of 1 counts as true.
        QTest::newRow("ready without a connection")
            << R"({"readiness":{"profile_validated":true,"cv_selected":1,"smtp_configured":true,"smtp_verified":true,"connectivity":{"runnable":false}}})"
            << "Off" << "Sent today: 0 / 0" << std::vector<bool>{true, true, true, false} << false << false << "" << "on";
        // A configured account is not enough: until it is verified, its requirement is unmet and
        // Enable stays off, even with the other three met.
        QTest::newRow("an account not tested")
            << R"({"readiness":{"profile_validated":true,"cv_selected":true,"smtp_configured":true,"smtp_verified":false,"connectivity":{"runnable":true}}})"
            << "Off" << "Sent today: 0 / 0" << std::vector<bool>{true, true, false, true} << false << false << "" << "off";
        // "Off" wins over "Paused": the pause means nothing while the mode is not enabled.
        QTest::newRow("off while paused") << R"({"enabled":false,"paused":true})" << "Off" << "Sent today: 0 / 0" << none
                                          << false << false << "" << "off";
        // When the mode is on and the engine does not say whether the hours are active, they are
        // shown as outside. The earlier rows have no such line because the mode is off.
        QTest::newRow("on, hours not said")
            << R"({"enabled":true,"counts":{"today":2,"week":7},"caps":{"daily":5,"weekly":20}})"
            << "Autonomous mode active" << "Sent today: 2 / 5" << none << true << false << "" << "none";
        // An enabled of 1 counts as true, the pause gives the title, and hours said to be active
        // remove the line about them.
        QTest::newRow("paused, within hours, a run, an action")
            << R"({"enabled":1,"paused":true,"within_active_hours":true,"last_run":{"started_at":"2026-12-16T07:00:00Z"},"actions_required":1})"
            << "Paused" << "Sent today: 0 / 0" << none << false << true << "Actions required: 1" << "none";
    }
    void statusShows()
    {
        QFETCH(QString, status);
        QFETCH(QString, title);
        QFETCH(QString, today);
        QFETCH(std::vector<bool>, met);
        QFETCH(bool, outsideHours);
        QFETCH(bool, lastRun);
        QFETCH(QString, banner);
        QFETCH(QString, enable);
        AutomationFixture f;
        // Set before the screen opens, so that the first status read is this one.
        f.store().statusOverride = json::parse(status.toStdString()).as_object();
        QVERIFY(f.open());
        QVERIFY(overview(f));
        auto *card = f.find<kit::SectionCard>(QStringLiteral("automationStatusCard"));
        QCOMPARE(card->titleLabel()->text(), title);
        QCOMPARE(textOf(f, QStringLiteral("sentToday")), today);
        QVERIFY(textOf(f, QStringLiteral("sentThisWeek")).startsWith(QStringLiteral("Sent this week: ")));
        // The size is checked on its own first, which tells a missing row from one wrongly marked.
        QCOMPARE(requirementsMet(f).size(), std::size_t(4));
        QCOMPARE(requirementsMet(f), met);
        // Only the presence of the line matters, hence the pointer turned into a bool.
        QCOMPARE(bool(f.find<QLabel>(QStringLiteral("outsideHours"))), outsideHours);
        QCOMPARE(bool(f.find<QLabel>(QStringLiteral("lastEvaluation"))), lastRun);
        // The expected text goes through the application's own formatter, so the check does not
        // depend on the time zone of the machine.
        if (lastRun)
            QCOMPARE(textOf(f, QStringLiteral("lastEvaluation")),
                     QStringLiteral("Last evaluation: ") + kit::formatDateTime(text::current(), QStringLiteral("2026-12-16T07:00:00Z")));
        // No banner reads as an empty title, which is what the rows without actions expect.
        auto *row = f.find<kit::ListRow>(QStringLiteral("actionsRequired"));
        QCOMPARE(row ? row->title() : QString(), banner);
        auto *button = f.find<QPushButton>(QStringLiteral("enableAutomation"));
        // Folds the three cases of the button into one word, so that a missing button and a
        // disabled one are not confused.
        QCOMPARE(button ? (button->isEnabled() ? QStringLiteral("on") : QStringLiteral("off")) : QStringLiteral("none"), enable);
        // The two buttons exclude each other: an evaluation can be run just where there is nothing
        // to enable.
        QCOMPARE(bool(f.find<QPushButton>(QStringLiteral("runEvaluation"))), enable == QLatin1String("none"));
    }

    // A status read again is drawn again only when it changed, in whatever part: the one
    // read unchanged leaves the tab as it stands (the same widgets, the focus where it is).
    void refreshedStatusRedrawsOnlyWhenChanged_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("today");
        QTest::addColumn<std::vector<bool>>("met");
        QTest::addColumn<QString>("banner");
        // Must say the same as the status the test starts from, or the "unchanged" row would bring
        // a change.
        const char *first = R"({"counts":{"today":1},"caps":{"daily":5}})";
        const std::vector<bool> none{false, false, false, false};
        QTest::newRow("unchanged") << first << "Sent today: 1 / 5" << none << "";
        // This row and the two below each change one part of the status, since a comparison that
        // overlooked a part would leave it stale on the screen.
        QTest::newRow("a count") << R"({"counts":{"today":2},"caps":{"daily":5}})" << "Sent today: 2 / 5" << none << "";
        // The two flags of the account together meet the third requirement.
        QTest::newRow("a requirement")
            << R"({"counts":{"today":1},"caps":{"daily":5},"readiness":{"smtp_configured":true,"smtp_verified":true}})"
            << "Sent today: 1 / 5" << std::vector<bool>{false, false, true, false} << "";
        QTest::newRow("an action required") << R"({"counts":{"today":1},"caps":{"daily":5},"actions_required":3})"
                                            << "Sent today: 1 / 5" << none << "Actions required: 3";
    }
    void refreshedStatusRedrawsOnlyWhenChanged()
    {
        QFETCH(QString, next);
        QFETCH(QString, today);
        QFETCH(std::vector<bool>, met);
        QFETCH(QString, banner);
        AutomationFixture f;
        f.store().statusOverride = json::parse(R"({"counts":{"today":1},"caps":{"daily":5}})").as_object();
        QVERIFY(f.open());
        QVERIFY(overview(f));
        // A QPointer turns null when its widget is deleted, which shows whether the overview was
        // drawn again or left as it stood.
        QPointer<QLabel> shown = f.find<QLabel>(QStringLiteral("sentToday"));
        QVERIFY(shown);
        f.store().statusOverride = json::parse(next.toStdString()).as_object();
        // Taken before the refresh, so the wait below cannot be satisfied by the read made on
        // opening.
        const int asked = f.count("GET", kStatus);
        refreshAutomation(*f.container);
        QVERIFY(waitUntil([&] { return f.count("GET", kStatus) > asked; }));
        // Goes by the row's name, so renaming that row means changing this too.
        const bool unchanged = QLatin1String(QTest::currentDataTag()) == QLatin1String("unchanged");
        // In the rows that change, the old label has to go before the new texts are read.
        if (!unchanged)
            QVERIFY(waitUntil([&] { return !shown; }));
        // Leaves time for a redraw that should not happen; without the pause, the unchanged row
        // could pass before it came.
        QTest::qWait(50);
        QCOMPARE(bool(shown), unchanged);
        QCOMPARE(textOf(f, QStringLiteral("sentToday")), today);
        QCOMPARE(requirementsMet(f), met);
        auto *row = f.find<kit::ListRow>(QStringLiteral("actionsRequired"));
        QCOMPARE(row ? row->title() : QString(), banner);
    }

    // A mode that an engine restart or a lock changed behind the user's back is told: a desktop
    // notification at once, wherever the user is, and a notice on the overview until dismissed.
    // The same mode after the break says nothing.
    void modeChangedAcrossABreakIsTold_data()
    {
        // The first two columns are the statuses before and after the break, and the third says
        // which break. The title and text expected are those of the notification, and the text is
        // also that of the notice.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("restart"); // else a lock and an unlock
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");  // empty: nothing told
        QTest::addColumn<QString>("text");
        // An empty status reads as off. The text names the mode now, the mode before and the
        // cause, here the restart.
        QTest::newRow("on, off after a restart")
            << R"({"enabled":true})" << "{}" << true << "en" << "Autonomous mode changed"
            << "Autonomous mode is now off: it was active before the engine restarted. No application is sent; switch it on "
               "again if you want it to go on.";
        // The other break and another change, from paused to active, with the lock named as the
        // cause.
        QTest::newRow("paused, on after a lock, in French")
            << R"({"enabled":true,"paused":true})" << R"({"enabled":true})" << false << "fr" << "Mode autonome modifié"
            << "Le mode autonome est maintenant actif : il était en pause avant le verrouillage du profil.";
        // The break alone is no news: with the same mode on both sides, the empty title stands for
        // silence.
        QTest::newRow("on, still on after a restart") << R"({"enabled":true})" << R"({"enabled":true})" << true << "en" << ""
                                                      << "";
    }
    void modeChangedAcrossABreakIsTold()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, restart);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const bool told = !title.isEmpty();
        AutomationFixture f;
        // Chosen before the screen opens, so that the notification and the notice are both worded
        // in it.
        text::Localization::instance().setLanguage(text::languageFromCode(language));
        f.store().statusOverride = json::parse(before.toStdString()).as_object();
        QVERIFY(f.open());
        QVERIFY(overview(f));
        // The first read has no earlier mode to compare with, so it shows no notice.
        QVERIFY(overview(f)->modeNotice()->isHidden());
        // The overview is left before the break, to show that the notification does not depend on
        // its being open.
        QVERIFY(f.show(kit::locations::dashboard()));
        const int reads = f.count("GET", kStatus);
        // In both branches the status changes during the break, when the application cannot see
        // it; changed sooner, it might be read as an ordinary update.
        if (restart) {
            f.engineGone();
            f.store().statusOverride = json::parse(after.toStdString()).as_object();
            f.engineBackAndSignIn();
        } else {
            testing::run(f.auth()->lockProfile());
            // The lock must have taken effect before the status changes, or a read still under way
            // could pick up the new mode.
            QVERIFY(waitUntil([&] { return accounts::locked(f.state()) != nullptr; }));
            f.store().statusOverride = json::parse(after.toStdString()).as_object();
            testing::run(f.auth()->unlockProfile(f.addProfile(), AutomationFixture::kPassword));
        }
        // Either way the user is signed in again before the status is expected.
        QVERIFY(accounts::isSignedIn(f.state()));
        // Read again at once, with no automation page shown.
        QVERIFY(waitUntil([&] { return f.count("GET", kStatus) > reads; }));
        if (told) {
            QVERIFY(waitUntil([&] { return !f.notifications->shown.empty(); }));
            QCOMPARE(f.notifications->shown.front().title, title);
            QCOMPARE(f.notifications->shown.front().body, text);
        } else {
            // Silence cannot be waited for, so a pause leaves time for a notification that should
            // not come.
            QTest::qWait(100);
            QVERIFY(f.notifications->shown.empty());
        }

        // Coming back to the overview shows the notice that was waiting.
        QVERIFY(f.open());
        auto *tab = overview(f);
        QVERIFY(tab);
        QCOMPARE(tab->modeNotice()->isVisible(), told);
        // Opening the overview must not notify a second time, and the silent row still has none.
        QCOMPARE(f.notifications->shown.size(), std::size_t(told ? 1 : 0));
        if (!told)
            return;
        QCOMPARE(tab->modeNotice()->text(), text);
        // A screen reader is given the whole notice as its accessible name, the same text as on
        // the screen.
        QCOMPARE(testing::a11yNode(tab->modeNotice()).name, text);
        auto *dismiss = tab->modeNotice()->button();
        QVERIFY(dismiss->isVisible());
        dismiss->click();
        // The notice hides at once, without waiting for a request.
        QVERIFY(tab->modeNotice()->isHidden());
        // Said once: a later read of the same mode says nothing more.
        refreshAutomation(*f.container);
        // Leaves time for the read just asked for to bring the notice back, if the change were
        // still held to be new.
        QTest::qWait(100);
        QVERIFY(tab->modeNotice()->isHidden());
        QCOMPARE(f.notifications->shown.size(), std::size_t(1));
    }

    // The mode's actions send what they say, and the status is read again after each.
    void modeActionsSend_data()
    {
        // A row gives the status shown, the button pressed, and the path and body it must send.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        // One button serves both ways, and its body follows the status: paused sends false and
        // running sends true.
        QTest::newRow("resume") << R"({"enabled":true,"paused":true})" << "pauseAutomation" << "/automation/pause" << R"({"paused":false})";
        QTest::newRow("pause") << R"({"enabled":true})" << "pauseAutomation" << "/automation/pause" << R"({"paused":true})";
        // This action and the confirmation of the profile have nothing to say beyond their path,
        // so a JSON null is expected as the body.
        QTest::newRow("disable") << R"({"enabled":true})" << "disableAutomation" << "/automation/disable" << "null";
        QTest::newRow("confirm the profile") << "{}" << "confirmProfile" << "/automation/validate-profile" << "null";
    }
    void modeActionsSend()
    {
        QFETCH(QString, status);
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(QString, body);
        AutomationFixture f;
        f.store().statusOverride = json::parse(status.toStdString()).as_object();
        QVERIFY(f.open());
        QVERIFY(overview(f));
        // Counted before the press, so that a further read can only follow it.
        const int reads = f.count("GET", kStatus);
        pressButton(f, button);
        // Waits for the action and for the new status read, which may arrive well after the action
        // itself.
        QVERIFY(waitUntil([&] { return f.count("POST", path) == 1 && f.count("GET", kStatus) > reads; }));
        QCOMPARE(f.bodies("POST", path).front(), json::parse(body.toStdString()));
        // These actions show their result in the overview and give no message, unlike enabling and
        // stopping.
        QVERIFY(f.snackbar().isEmpty());
    }

    // The redraw after an action keeps the focus in the overview, even when the pressed button
    // is gone (the requirement it served now met).
    void focusStaysInTheOverviewAfterARedraw()
    {
        AutomationFixture f;
        QVERIFY(f.open());
        auto *tab = overview(f);
        QVERIFY(tab);
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // window must be active before focus can be checked.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        auto *confirm = f.find<QPushButton>(QStringLiteral("confirmProfile"));
        confirm->setFocus(Qt::TabFocusReason);
        // The button is pressed with a key, as the keyboard is where a lost focus is felt; click()
        // would not exercise it.
        QTest::keyClick(confirm, Qt::Key_Space);
        // The button served a requirement that is now met, so it goes away. Four rows found again
        // mean that the redraw has put the card back.
        QVERIFY(waitUntil([&] { return !f.find<QPushButton>(QStringLiteral("confirmProfile")) && requirementsMet(f).size() == 4; }));
        // Leaves time for the focus to move once more after the redraw.
        QTest::qWait(50);
        QVERIFY(QApplication::focusWidget());
        // On failure, the message gives the class and the object name of the widget that took the
        // focus.
        QVERIFY2(tab->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget()->metaObject()->className() + QStringLiteral("#") + QApplication::focusWidget()->objectName()));
    }

    // An action pressed from the keyboard leaves the focus on its button, or on the one in its
    // place once the overview is drawn again (Disable where Enable was), never on the sidebar or
    // the page's tabs.
    void theFocusStaysOnTheActionsButton_data()
    {
        // A row gives whether the mode is on, the button pressed and the one that must hold the
        // focus afterwards.
        QTest::addColumn<bool>("enabled"); // the mode on before
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("focused");
        // Enabling removes the pressed button, so the focus has to pass to the one that takes its
        // place.
        QTest::newRow("enable") << false << "enableAutomation" << "disableAutomation";
        QTest::newRow("disable") << true << "disableAutomation" << "enableAutomation";
        // The button keeps its object name whether it pauses or resumes, so the focus is looked
        // for under the same name.
        QTest::newRow("pause") << true << "pauseAutomation" << "pauseAutomation";
        QTest::newRow("run evaluation now") << true << "runEvaluation" << "runEvaluation";
    }
    void theFocusStaysOnTheActionsButton()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, button);
        QFETCH(QString, focused);
        AutomationFixture f;
        // Meets what enabling requires, with a CV that exists in the store.
        f.store().makeReady(f.addCv(QStringLiteral("CV")));
        // Enabled directly in the store, so the mode is on before the application reads it. The
        // status code is checked because a refusal here would leave the wrong buttons on the
        // screen.
        if (enabled)
            QCOMPARE(f.store().enable().status, 200);
        QVERIFY(f.open());
        auto *tab = overview(f);
        QVERIFY(tab);
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        // Set for all rows, because enabling asks for a confirmation.
        f.answerNextConfirm(true);
        auto *pressed = f.find<QPushButton>(button);
        QVERIFY(pressed);
        pressed->setFocus(Qt::TabFocusReason);
        const int reads = f.count("GET", kStatus);
        // From here on, pressed may be deleted by the redraw, so the checks below go by object
        // name and not by this pointer.
        QTest::keyClick(pressed, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return f.count("GET", kStatus) > reads; }));
        // The focus is restored after the status comes back, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == focused,
                     qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none")));
        QVERIFY(tab->isAncestorOf(QApplication::focusWidget()));
        // Still there once the redraws are over.
        QTest::qWait(100);
        // A second look after a pause: a later redraw could still move the focus away.
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    }

    void enableConfirmsWithTheDisclaimer()
    {
        AutomationFixture f;
        f.store().makeReady(f.addCv(QStringLiteral("CV")));
        QVERIFY(f.open());
        QVERIFY(overview(f));
        // Refused first, to show that nothing is sent without consent.
        f.answerNextConfirm(false);
        pressButton(f, QStringLiteral("enableAutomation"));
        // Proves that the question was really asked; otherwise the zero count below would also
        // hold if the button did nothing.
        QVERIFY(waitUntil([&] { return !f.lastConfirmTexts.isEmpty(); }));
        QTest::qWait(50);
        QCOMPARE(f.count("POST", QStringLiteral("/automation/enable")), 0);
        // The disclaimer is compared whole, so any change to its wording must be made here as
        // well.
        const QString message = QStringLiteral("Tessaryn will send applications in your name via email only for verified postings "
                                               "matching your strict criteria.\n\nAutomated applications may fail or not be "
                                               "supported by some platforms. Tessaryn does not guarantee that an application is "
                                               "received or accepted.");
        QVERIFY2(f.lastConfirmTexts.contains(message), qPrintable(f.lastConfirmTexts.join(QStringLiteral(" | "))));

        // An answer serves the next confirmation alone, so it is set again.
        f.answerNextConfirm(true);
        pressButton(f, QStringLiteral("enableAutomation"));
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Autonomous mode enabled"); }));
        // The count covers the refused attempt too: one request in all, from the second press.
        QCOMPARE(f.count("POST", QStringLiteral("/automation/enable")), 1);
        QVERIFY(waitUntil([&] { return f.find<QPushButton>(QStringLiteral("disableAutomation")); }));
    }

    void failedEnableSaysNoSuccess()
    {
        AutomationFixture f;
        f.store().makeReady(f.addCv(QStringLiteral("CV")));
        // Everything is ready and confirmed, so the engine's error is the only thing that stops
        // the mode.
        f.server->setFault("POST", QStringLiteral("/api/v1/automation/enable"), testing::serverError());
        QVERIFY(f.open());
        QVERIFY(overview(f));
        f.answerNextConfirm(true);
        pressButton(f, QStringLiteral("enableAutomation"));
        QVERIFY(waitUntil([&] { return f.snackbarIsError(); }));
        // The store is asked too: the error shown must match a mode that stayed off.
        QVERIFY(!f.store().enabled());
    }

    void cvPicker()
    {
        AutomationFixture f;
        f.addCv(QStringLiteral("CV one"));
        const QString second = f.addCv(QStringLiteral("CV two"));
        auto rules = f.store().rules();
        // The stored rules name a CV that is not in the list, as happens when the chosen one is
        // deleted.
        rules["cv_id"] = "gone";
        QCOMPARE(f.store().putRules(rules).status, 200);
        QVERIFY(f.open());
        QVERIFY(overview(f));
        QComboBox *combo = nullptr;
        // The list of CVs may arrive after the overview is shown, so the picker is waited for and
        // kept from inside the condition.
        QVERIFY(waitUntil([&] { return (combo = f.find<QComboBox>(QStringLiteral("automationCv"))) != nullptr; }));
        QCOMPARE(combo->count(), 2);
        // With an unknown CV nothing is selected; showing the first one would pass it off as the
        // user's choice.
        QCOMPARE(combo->currentIndex(), -1);
        const int puts = f.count("PUT", QStringLiteral("/automation/rules"));
        combo->setCurrentIndex(1);
        // Emitted by hand, because setting the index from code is not a user's choice and does not
        // emit activated().
        emit combo->activated(1);
        QVERIFY(waitUntil([&] { return f.count("PUT", QStringLiteral("/automation/rules")) == puts + 1; }));
        // The body holds the CV and nothing else, so the choice cannot write back other rules that
        // have since changed.
        QCOMPARE(f.bodies("PUT", QStringLiteral("/automation/rules")).back(), json::value(json::object{{"cv_id", second.toStdString()}}));
        // The other rules stay as stored, and the status reads the CV chosen.
        QCOMPARE(f.store().rules().at("daily_cap"), json::value(5));
        // The picker is looked up again: the redraw that follows the save may have deleted the one
        // held in combo.
        QVERIFY(waitUntil([&] { auto *c = f.find<QComboBox>(QStringLiteral("automationCv")); return c && c->currentIndex() == 1; }));
        // Position 1 is the CV's requirement, and the size is checked first because at() throws
        // past the end.
        QVERIFY(waitUntil([&] { const auto met = requirementsMet(f); return met.size() == 4 && met.at(1); }));
    }

    void noCvSaysWhereToMakeOne()
    {
        AutomationFixture f;
        QVERIFY(f.open());
        QVERIFY(overview(f));
        // Waited for, since only the answer about the CVs can tell that there are none.
        QVERIFY(waitUntil([&] { return f.find<QLabel>(QStringLiteral("noCv")); }));
        QCOMPARE(textOf(f, QStringLiteral("noCv")), QStringLiteral("No CV: create one in “My CV”"));
    }

    // An evaluation runs once at a time: its button is off until the answer, even when the
    // overview is drawn again meanwhile.
    void runNowIsOffWhileItRuns()
    {
        AutomationFixture f;
        f.store().makeReady(f.addCv(QStringLiteral("CV")));
        QCOMPARE(f.store().enable().status, 200);
        // Long enough for the status to be read and the overview redrawn before the evaluation
        // ends.
        f.store().runDurationMs = 600;
        QVERIFY(f.open());
        QVERIFY(overview(f));
        pressButton(f, QStringLiteral("runEvaluation"));
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/automation/run-now")) == 1; }));
        QVERIFY(!f.find<QPushButton>(QStringLiteral("runEvaluation"))->isEnabled());
        // Forces a status read in the middle of the run, the case in which a new button could
        // appear wrongly enabled.
        f.container->invalidate(automationStatusProvider);
        QVERIFY(waitUntil([&] { return f.count("GET", kStatus) >= 2; }));
        QTest::qWait(50);
        // The button is found again here, so the check also holds for one built since the press.
        QVERIFY(!f.find<QPushButton>(QStringLiteral("runEvaluation"))->isEnabled());
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Evaluation finished"); }));
        // The answer gives the button back, together with the message.
        QVERIFY(f.find<QPushButton>(QStringLiteral("runEvaluation"))->isEnabled());
        QCOMPARE(f.count("POST", QStringLiteral("/automation/run-now")), 1);
        // The evaluation leaves an action for the user, so the status must have been read again
        // for the banner to appear.
        QVERIFY(waitUntil([&] { return f.find<kit::ListRow>(QStringLiteral("actionsRequired")); }));
    }

    void runNowOffersTheConnectionDialog()
    {
        AutomationFixture f;
        f.store().statusOverride = json::parse(R"({"enabled":true})").as_object();
        // No waiting is needed here: the subject is the refusal, not the run.
        f.store().runDurationMs = 0;
        QVERIFY(f.open());
        QVERIFY(overview(f));
        // The first request is answered with a 503 that says a connection is required; the one
        // sent by Retry is to go through.
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/automation/run-now"), 503,
                          QStringLiteral("connection_required"), 1, R"({"feature":"automation"})");
        pressButton(f, QStringLiteral("runEvaluation"));
        QVERIFY(waitUntil([] { return connectionDialog() != nullptr; }));
        bool pressed = false;
        // The button is found by its English text, so this test depends on the language in use.
        for (auto *b : connectionDialog()->buttons())
            if (b->text() == QLatin1String("Retry")) {
                b->click();
                pressed = true;
                // Leaves the loop at once, since the click may close the dialog whose buttons are
                // being walked.
                break;
            }
        QVERIFY(pressed);
        // The second request comes from the dialog alone; the overview's button is not pressed
        // again.
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/automation/run-now")) == 2; }));
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Evaluation finished"); }));
    }

    // French puts its space before the colon of the banner's count.
    void bannerInFrench()
    {
        AutomationFixture f;
        text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f.open());
        QVERIFY(overview(f));
        kit::ListRow *banner = nullptr;
        // The double's journal holds one entry that needs an action, which gives the banner its
        // count.
        QVERIFY(waitUntil([&] { return (banner = f.find<kit::ListRow>(QStringLiteral("actionsRequired"))) != nullptr; }));
        QCOMPARE(banner->title(), QStringLiteral("Actions requises : 1"));
    }

    void bannerOpensTheJournalUnfiltered()
    {
        AutomationFixture f;
        QVERIFY(f.open());
        QVERIFY(overview(f));
        auto *banner = f.find<kit::ListRow>(QStringLiteral("actionsRequired"));
        QVERIFY(banner);
        QCOMPARE(banner->title(), QStringLiteral("Actions required: 1"));
        banner->activate();
        auto *screen = f.page<AutomationScreen>();
        // The banner leads to another tab of the same screen, so the tab bar's index is what
        // changes.
        QVERIFY(waitUntil([&] { return screen->tabBar()->currentIndex() == AutomationScreen::journal; }));
        auto *journal = f.tab<AutomationJournalTab>();
        QVERIFY(journal);
        // The journal opens with its filter off, even though the banner speaks of actions; the
        // tab's state, the switch and the request must agree on it.
        QVERIFY(!journal->actionsOnly());
        QVERIFY(!journal->filterSwitch()->isChecked());
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/automation/journal")) >= 1; }));
        QCOMPARE(f.received("GET", QStringLiteral("/automation/journal")).back().query.queryItemValue(QStringLiteral("actions_only")),
                 QStringLiteral("false"));
    }

    void stopCancelledSendsNothing()
    {
        AutomationFixture f;
        auto *screen = f.open();
        QVERIFY(screen && overview(f));
        f.answerNextConfirm(false);
        screen->stopButton()->click();
        // The question must have been shown before the absence of a request means anything.
        QVERIFY(waitUntil([&] { return !f.lastConfirmTexts.isEmpty(); }));
        QTest::qWait(50);
        QCOMPARE(f.count("POST", QStringLiteral("/automation/emergency-stop")), 0);
    }

    void stopConfirmed()
    {
        AutomationFixture f;
        f.store().makeReady(f.addCv(QStringLiteral("CV")));
        QCOMPARE(f.store().enable().status, 200);
        auto *screen = f.open();
        QVERIFY(screen && overview(f));
        // Both counts are taken before the stop, because it has to cause a new read of the status
        // and of the rules.
        const int statusReads = f.count("GET", kStatus);
        const int rulesReads = f.count("GET", QStringLiteral("/automation/rules"));
        f.answerNextConfirm(true);
        screen->stopButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Autonomous mode stopped"); }));
        QCOMPARE(f.count("POST", QStringLiteral("/automation/emergency-stop")), 1);
        QVERIFY(waitUntil([&] {
            return f.count("GET", kStatus) > statusReads && f.count("GET", QStringLiteral("/automation/rules")) > rulesReads;
        }));
        // The stop does two things in the engine: it turns the mode off and leaves it paused.
        QVERIFY(!f.store().enabled() && f.store().paused());
        // The overview must come round to the stopped state without being opened again.
        QVERIFY(waitUntil([&] { return f.find<QPushButton>(QStringLiteral("enableAutomation")); }));
    }

    // No success without a stop the engine reports: the error, and the button to press again.
    void stopThatFailsSaysSo_data()
    {
        QTest::addColumn<QString>("how");
        // Three failures: an error answer, no answer at all, and an answer that leaves the mode
        // enabled.
        QTest::newRow("a 500") << "500";
        QTest::newRow("no answer") << "silent";
        QTest::newRow("still enabled") << "ignored";
    }
    void stopThatFailsSaysSo()
    {
        QFETCH(QString, how);
        AutomationFixture f;
        f.store().makeReady(f.addCv(QStringLiteral("CV")));
        QCOMPARE(f.store().enable().status, 200);
        auto *screen = f.open();
        QVERIFY(screen && overview(f));
        if (how == QLatin1String("500")) {
            f.server->setFault("POST", QStringLiteral("/api/v1/automation/emergency-stop"), testing::serverError());
        } else if (how == QLatin1String("silent")) {
            // Both time limits are cut to 300 ms, so that the silence turns into an error within
            // the test's patience.
            f.client()->setTimeouts({.read = 300ms, .lengthy = 300ms});
            enginedouble::FaultPlay never;
            // The double keeps the request and gives no answer, so only the client's time limit
            // can end it.
            never.never = true;
            f.server->setFault("POST", QStringLiteral("/api/v1/automation/emergency-stop"), testing::serverError(), never);
        } else {
            // Here the request itself succeeds and the mode stays on, so success can be ruled out
            // only by looking at the state reported.
            f.store().stopIgnored = true;
        }
        f.answerNextConfirm(true);
        screen->stopButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbarIsError(); }));
        QVERIFY(f.snackbar() != QLatin1String("Autonomous mode stopped"));
        // No failed answer is there to be worded in this case, so the general error text is
        // expected.
        if (how == QLatin1String("ignored"))
            QCOMPARE(f.snackbar(), kit::genericErrorText(text::current()));
        // After a failure the button must be ready at once, as the mode may still be running.
        QVERIFY(screen->stopButton()->isEnabled());
        // Pressed again, once the engine does stop, it says so.
        f.store().stopIgnored = false;
        f.answerNextConfirm(true);
        // This second press relies on the fault set above having been used up by the first.
        screen->stopButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Autonomous mode stopped"); }));
        QVERIFY(!f.store().enabled());
    }

    // The stop is at hand while the status cannot be read, on every tab, and during an evaluation.
    void stopWorksFromEveryState_data()
    {
        // The tab is an index of the screen: 0 is the overview, 1 the rules and 3 the journal.
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("statusFails");
        QTest::addColumn<bool>("duringRunNow");
        QTest::newRow("status failed") << 0 << true << false;
        QTest::newRow("journal tab") << 3 << false << false;
        QTest::newRow("rules tab, status failed") << 1 << true << false;
        QTest::newRow("during run-now") << 0 << false << true;
    }
    void stopWorksFromEveryState()
    {
        QFETCH(int, tab);
        QFETCH(bool, statusFails);
        QFETCH(bool, duringRunNow);
        AutomationFixture f;
        f.store().makeReady(f.addCv(QStringLiteral("CV")));
        QCOMPARE(f.store().enable().status, 200);
        // Three seconds keep the evaluation running while the stop is confirmed and sent.
        f.store().runDurationMs = 3000;
        if (statusFails) {
            auto fault = testing::serverError();
            // One failure would be used up by the first read; a hundred cover the read after the
            // stop as well.
            fault.count = 100;
            f.server->setFault("GET", QStringLiteral("/api/v1/automation/status"), fault);
        }
        auto *screen = f.open(tab);
        QVERIFY(screen);
        // The error has to be on the screen before the stop is pressed. The page is asked for
        // directly, as the overview has no status to show.
        if (statusFails && tab == 0)
            QVERIFY(waitUntil([&] { return f.page<AutomationOverviewTab>()->view()->shown() == kit::AsyncView::Shown::Error; }));
        if (duringRunNow) {
            QVERIFY(overview(f));
            pressButton(f, QStringLiteral("runEvaluation"));
            // The evaluation must have reached the engine, or the stop would not be pressed during
            // it.
            QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/automation/run-now")) == 1; }));
        }
        f.answerNextConfirm(true);
        // The stop does not wait for the status or for the evaluation: it is enabled in all the
        // rows.
        QVERIFY(screen->stopButton()->isEnabled());
        screen->stopButton()->click();
        // The stop has to reach the engine whatever the application can read back, so the request
        // and the store are checked before any message.
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/automation/emergency-stop")) == 1; }));
        QVERIFY(!f.store().enabled());
        if (statusFails) {
            // The status read after the stop fails too: no success is claimed.
            QVERIFY(waitUntil([&] { return f.snackbarIsError(); }));
        } else {
            QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Autonomous mode stopped"); }));
        }
        // The evaluation may or may not have ended by now, so several outcomes are accepted: its
        // button gone, its button off, or Enable already back in place.
        if (duringRunNow)
            QVERIFY(!f.find<QPushButton>(QStringLiteral("runEvaluation")) || !f.find<QPushButton>(QStringLiteral("runEvaluation"))->isEnabled()
                    || f.find<QPushButton>(QStringLiteral("enableAutomation")));
    }
};

// Builds the QApplication that the widgets, the focus checks and the search among top-level
// windows need, then runs the slots.
QTEST_MAIN(TestAutomationOverview)
#include "tst_automation_overview.moc"
