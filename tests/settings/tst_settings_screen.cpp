// The settings screen and its Account & security tab, against the engine double.
#include "settings/about_tab.h"
#include "settings/account_security_tab.h"
#include "settings/password_confirm_dialog.h"
#include "settings/preferences_tab.h"
#include "settings/setting_row.h"
#include "settings/ai_settings_tab.h"
#include "settings/settings_screen.h"
#include "sync/sync_tab.h"

#include "accounts/change_password_dialog.h"
#include "kit/dialogs/dialogs.h"
#include "kit/pageparts/states.h"
#include "kit/dialogs/text_entry_dialog.h"
#include "kit/errors/error_message.h"
#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/theme/theme.h"
#include "kit/widgets/segmented_choice.h"
#include "shell/root/root_app.h"

#include "settings_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace tsy;
using namespace tsy::settings;
using tsy::testing::ScreenFixture;
using tsy::testing::SettingsFixture;
using tsy::testing::waitUntil;
namespace bj = boost::json;

namespace {

// Runs inside a queued dialog answer, while the dialog is open. A failed QVERIFY returns from this
// helper alone, so it marks the test as failed but does not stop the test function that queued the
// answer.
void typeAndSave(QDialog *dialog, const QString &text)
{
    // The cast gives null for any other kind of dialog, so a wrong dialog is reported on the next
    // line instead of being dereferenced.
    auto *entry = qobject_cast<kit::TextEntryDialog *>(dialog);
    QVERIFY(entry);
    entry->field()->setText(text);
    QTest::mouseClick(entry->saveButton(), Qt::LeftButton);
}

void confirmWithWord(QDialog *dialog, const QString &word)
{
    auto *confirm = qobject_cast<kit::ConfirmDialog *>(dialog);
    QVERIFY(confirm);
    QVERIFY(confirm->wordField());
    // Checked before the word is set: the button has to start disabled, and a click on a disabled
    // button does nothing. The click below therefore confirms only if the typed word has enabled
    // the button.
    QVERIFY(!confirm->confirmButton()->isEnabled());
    confirm->wordField()->setText(word);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
}

// Unlike the word dialog, the confirm button must be enabled before anything is typed, which is
// what lets an empty password through.
void confirmPassword(QDialog *dialog, const QString &password)
{
    auto *ask = qobject_cast<PasswordConfirmDialog *>(dialog);
    // On failure the message is the class name of the dialog that really opened, which tells which
    // step of the flow went wrong.
    QVERIFY2(ask, dialog->metaObject()->className());
    QVERIFY(ask->confirmButton()->isEnabled());
    ask->passwordField()->lineEdit()->setText(password);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
}

// Bodies of the PATCH requests to the account, in the order the engine lists them; other methods
// on the same path are skipped. Comparing the whole vector with a one-element vector checks the
// content and also that nothing was sent twice.
std::vector<bj::value> patchesOfMe(ScreenFixture &f)
{
    std::vector<bj::value> bodies;
    for (const auto &r : f.engine().requestsTo(QStringLiteral("/auth/me")))
        if (r.method == "PATCH")
            bodies.push_back(r.json);
    return bodies;
}

} // namespace

// Each test signs in, opens the screen, acts on real widgets and then checks both what the engine
// double received and what the interface shows. Requests finish through the event loop, so effects
// are awaited with waitUntil. A dialog's answer must be queued before the click that opens it, and
// pending() falling to 0 tells that the answer was used.
class TestSettingsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;

    // The page is looked up at each call instead of being kept in a member, because pages can be
    // destroyed and rebuilt while a test runs.
    SettingsScreen *screen() { return f->page<SettingsScreen>(); }
    AccountSecurityTab *accountTab() { return f->page<AccountSecurityTab>(); }
    // Signed in, on the settings screen at `location`.
    void open(const QString &location = kit::locations::settings())
    {
        // Signing in comes before showing the location. The checks below return only from open(),
        // so a test whose screen failed to appear still runs on, already marked as failed.
        f->signIn();
        QVERIFY(f->show(location));
        QVERIFY(screen());
    }
    // Null while no snackbar is shown, so the waits test the pointer before they read its text or
    // kind.
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(f->window); }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before every test function and every data row, so request counts
        // and queued answers start afresh in each row.
        f = std::make_unique<SettingsFixture>();
    }
    void cleanup()
    {
        // Destroying the fixture here means it is gone before the next one is built. The
        // assignment in init() alone would construct the new fixture while the old one was still
        // alive.
        f.reset();
    }

    // The order matters beyond the labels: the tab number in the location and the indexes used in
    // the other tests count along this list, from 0 for the account to 7 for About.
    void tabsInOrder()
    {
        open();
        QTabBar *tabs = screen()->tabBar();
        QStringList labels;
        for (int i = 0; i < tabs->count(); ++i)
            labels << tabs->tabText(i);
        // "&" is doubled so that it shows and makes no accelerator.
        QCOMPARE(labels, (QStringList{"Account && security", "Preferences", "Privacy", "AI", "Sync", "Backups",
                                      "Maintenance", "About"}));
        // Tabs that do not fit the width are reached by scroll buttons, and with expanding off
        // they keep their own width instead of stretching over the row.
        QVERIFY(tabs->usesScrollButtons());
        QVERIFY(!tabs->expanding());
    }

    // Numbers out of range are brought to the nearest end: with eight tabs, 9 gives 7 and -1 gives
    // 0. Text that is not a number, or no query at all, gives the first tab.
    void queryChoosesTheTab_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("tab");
        QTest::newRow("above the last") << "?tab=9" << 7;
        QTest::newRow("below the first") << "?tab=-1" << 0;
        QTest::newRow("not a number") << "?tab=x" << 0;
        QTest::newRow("missing") << "" << 0;
        QTest::newRow("preferences") << "?tab=1" << 1;
        QTest::newRow("AI") << "?tab=3" << 3;
        QTest::newRow("sync") << "?tab=4" << 4;
    }
    void queryChoosesTheTab()
    {
        QFETCH(QString, query);
        QFETCH(int, tab);
        open(kit::locations::patterns::settings + query);
        // The screen's own index and the tab bar's are checked apart, since a page chosen from the
        // location must also move the highlighted tab.
        QCOMPARE(screen()->currentTab(), tab);
        QCOMPARE(screen()->tabBar()->currentIndex(), tab);
        // The page type is checked too, because a right index could still show a wrong page. The
        // rows for tabs 0 and 1 rest on the index checks above.
        if (tab == 7) {
            QVERIFY(qobject_cast<AboutTab *>(screen()->currentPage()));
            return;
        }
        if (tab == 4) {
            QVERIFY(qobject_cast<sync::SyncTab *>(screen()->currentPage()));
            return;
        }
        if (tab == 3) {
            QVERIFY(qobject_cast<AiSettingsTab *>(screen()->currentPage()));
            return;
        }
        if (tab >= 2) { // a page naming the tab, until the tab is built
            const QString name = screen()->tabBar()->tabText(tab);
            bool named = false;
            for (auto *label : screen()->currentPage()->findChildren<QLabel *>())
                named = named || label->text() == name;
            QVERIFY(named);
        }
    }

    // A tab left stays for the kept-data delay: showing it again meanwhile shows the same page
    // and reads again in place; once the delay is out, the page goes and showing the tab again
    // builds it anew and reads again.
    void leavingATabAndComingBackReadsAgain()
    {
        open(kit::locations::settings(1));
        // Waiting for the first read fixes the starting count at 1, so the later 2 and 3 can only
        // come from showing the tab again.
        QVERIFY(waitUntil([&] { return f->count("GET", "/notifications/preferences") == 1; }));
        // A QPointer turns null when the widget is deleted, so the same variable shows first that
        // the page was kept and later that it was destroyed.
        QPointer<QWidget> first = screen()->currentPage();
        QTest::mouseClick(screen()->tabBar(), Qt::LeftButton, {}, screen()->tabBar()->tabRect(0).center());
        QCOMPARE(screen()->currentTab(), 0);
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        QVERIFY(accountTab());
        QTest::qWait(20); // the unwatched cells would go on the next turn of the event loop
        screen()->selectTab(1);
        QCOMPARE(screen()->currentPage(), first.data());
        // The tab reads from two endpoints, and both have to be asked a second time although the
        // page itself was reused.
        QVERIFY(waitUntil([&] {
            return f->count("GET", "/notifications/preferences") == 2 && f->count("GET", "/settings/network") == 2;
        }));

        // Shortened before the tab is left for the second time, so that the page and its cells go
        // within the test's wait.
        f->container->setKeepUnwatchedFor(std::chrono::milliseconds(10));
        QTest::mouseClick(screen()->tabBar(), Qt::LeftButton, {}, screen()->tabBar()->tabRect(0).center());
        // Counted right after leaving, before the event loop runs again, so the tab's cells are
        // still included. A lower count later shows that the kept data went along with the widget.
        const auto cellsWithTab = f->container->cellCount();
        QVERIFY(waitUntil([&] { return first.isNull() && f->container->cellCount() < cellsWithTab; }));
        screen()->selectTab(1);
        QVERIFY(screen()->currentPage());
        // Third read of each: one from the first showing, one from the return to the kept page,
        // one from the rebuilt page.
        QVERIFY(waitUntil([&] {
            return f->count("GET", "/notifications/preferences") == 3 && f->count("GET", "/settings/network") == 3;
        }));
    }

    // A tab shown again whose read fails says so with Retry: the values kept from the last
    // showing are not passed off as the engine's current ones.
    void aTabShownAgainWhoseReadFailsShowsTheError()
    {
        open(kit::locations::settings(1));
        auto *tab = f->page<PreferencesTab>();
        QVERIFY(tab);
        // The first read has to succeed and fill the tab; otherwise there would be no kept values
        // that could hide the later error.
        QVERIFY(waitUntil([&] { return !tab->shownKinds().isEmpty(); }));
        QTest::mouseClick(screen()->tabBar(), Qt::LeftButton, {}, screen()->tabBar()->tabRect(0).center());
        enginedouble::Fault fault;
        fault.status = 500;
        fault.code = QStringLiteral("internal_error");
        // Set only after the first read and while the tab is hidden, so the failure meets the read
        // made on coming back.
        f->server->setFault("GET", QLatin1String(enginedouble::kApiPrefix) + QStringLiteral("/notifications/preferences"), fault);
        screen()->selectTab(1);
        // The same object must return: a rebuilt tab would have no old values, and the test would
        // prove nothing about them.
        QCOMPARE(f->page<PreferencesTab>(), tab);
        QVERIFY(waitUntil([&] { return tab->notificationsFailure() && tab->notificationsFailure()->isVisible(); }));
        QVERIFY(tab->notificationsFailure()->retryButton()->isVisible());
        QTest::mouseClick(tab->notificationsFailure()->retryButton(), Qt::LeftButton);
        // The test does not clear the fault itself, so it counts on the fault being spent by the
        // failed read and on the retry being answered normally.
        QVERIFY(waitUntil([&] { return !tab->notificationsFailure() && !tab->shownKinds().isEmpty(); }));
    }

    // By keyboard: the arrow keys move along the tab row, Space chooses a segment.
    void keyboardReachesTabsAndChoices()
    {
        open();
        QTabBar *tabs = screen()->tabBar();
        tabs->setFocus();
        // The arrow key alone must switch the page, without Enter, so the current tab is checked
        // directly after it.
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(screen()->currentTab(), 1);
        QVERIFY(f->page<PreferencesTab>());
        QTest::keyClick(tabs, Qt::Key_Left);
        QCOMPARE(screen()->currentTab(), 0);
        QAbstractButton *english = accountTab()->languageChoice()->segment(1);
        english->setFocus();
        QTest::keyClick(english, Qt::Key_Space);
        // Space only starts the change. The local language follows once the engine has answered,
        // hence the wait.
        QVERIFY(waitUntil([&] { return f->settings().locale == QStringLiteral("en"); }));
        QCOMPARE(screen()->tabBar()->tabText(0), QStringLiteral("Account && security"));
    }

    void accountRowsShowTheAccount()
    {
        // These are the fixture's starting values, and other tests build on them: choosing English
        // is a real change because the account starts with "fr", and a refused change must return
        // to "fr".
        open();
        auto *tab = accountTab();
        QCOMPARE(tab->profileRow()->title(), ScreenFixture::kName);
        QCOMPARE(tab->profileRow()->text(), ScreenFixture::kEmail);
        QCOMPARE(tab->modeRow()->title(), QStringLiteral("Local mode"));
        QCOMPARE(tab->languageChoice()->value(), std::optional<QString>("fr"));
        QCOMPARE(tab->themeChoice()->value(), std::optional<QString>("system"));
        QCOMPARE(tab->autoLockBox()->currentText(), QStringLiteral("15 min"));
    }

    void displayName_data()
    {
        // The expected body is JSON text that is parsed before comparing, so spacing does not
        // matter. Three spaces trim to nothing and send nothing, while " Ana " is sent as "Ana".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("trimmed") << " Ana " << R"({"display_name":"Ana"})";
    }
    void displayName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        open();
        // The typed text is captured by value because the answer runs later, when the click has
        // opened the dialog.
        f->answerNextDialog([typed](QDialog *d) { typeAndSave(d, typed); });
        QTest::mouseClick(accountTab()->editNameButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }));
        if (sent.isEmpty()) {
            QTest::qWait(100); // time for a request that should not come
            QVERIFY(patchesOfMe(*f).empty());
            return;
        }
        // Closing the dialog does not mean the request has arrived, so the test waits for it
        // before taking the list to compare.
        QVERIFY(waitUntil([&] { return !patchesOfMe(*f).empty(); }));
        const auto patches = patchesOfMe(*f);
        QCOMPARE(patches, std::vector<bj::value>{bj::parse(sent.toStdString())});
        QVERIFY(waitUntil([&] { return accountTab()->profileRow()->title() == QStringLiteral("Ana"); }));
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->text() == QStringLiteral("Changes saved"); }));
    }

    void cancelledDisplayNameSendsNothing()
    {
        open();
        f->answerNextDialog(QDialog::Rejected);
        QTest::mouseClick(accountTab()->editNameButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }));
        // The absence of a request gives no event to wait for, so the test lets the event loop run
        // for a fixed time and then looks.
        QTest::qWait(50);
        QVERIFY(patchesOfMe(*f).empty());
    }

    // The theme in force is the local one: the segment follows it, not the account's copy,
    // and choosing Dark darkens the interface as soon as the engine took it.
    void themeDarkIsSentAndTakesEffect()
    {
        f->signIn();
        f->startSettled();
        // A local object that holds a reference to the fixture's container. It is destroyed when
        // the test function returns, before cleanup() destroys the container.
        shell::RootApp root(*f->container);
        root.resize(1280, 800);
        root.show();
        f->router()->go(kit::locations::settings());
        QVERIFY(waitUntil([&] { return f->page<AccountSecurityTab>() != nullptr; }));
        auto *tab = f->page<AccountSecurityTab>();
        // Changes the local setting only. The comparison below allows a single PATCH, the one for
        // dark, so this call must not send one. Starting from light also makes the later wait for
        // a dark theme a real change.
        f->container->notifier(kit::settingsProvider)->setThemeMode(kit::ThemeMode::light);
        QCOMPARE(tab->themeChoice()->value(), std::optional<QString>("light")); // the account still says "system"
        QVERIFY(!kit::ThemeManager::instance().isDark());

        QTest::mouseClick(tab->themeChoice()->segment(2), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return kit::ThemeManager::instance().isDark(); }));
        QCOMPARE(patchesOfMe(*f), std::vector<bj::value>{bj::parse(R"({"theme":"dark"})")});
        QCOMPARE(f->settings().themeMode, kit::ThemeMode::dark);
        QCOMPARE(tab->themeChoice()->value(), std::optional<QString>("dark"));
    }

    void languageIsSentAndSwitchesTheInterface()
    {
        open();
        QTest::mouseClick(accountTab()->languageChoice()->segment(1), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->settings().locale == QStringLiteral("en"); }));
        // The locale has already switched at this point, so the request must be on record, and
        // exactly once.
        QCOMPARE(patchesOfMe(*f), std::vector<bj::value>{bj::parse(R"({"preferred_locale":"en"})")});
        QCOMPARE(accountTab()->languageChoice()->value(), std::optional<QString>("en"));
    }

    // A value outside the usual durations is shown as itself, not as a neighbour.
    void autoLockOutsideTheListIsShownAsItself()
    {
        f->signIn();
        accounts::AccountUpdate fortyFive;
        fortyFive.autoLockMinutes = 45;
        // The 45 minutes are stored before the screen opens, so the box has to cope with the value
        // when it is first filled.
        testing::run(f->auth()->updateAccount(fortyFive));
        // Drops the PATCH made by the setup; otherwise it would show up in the comparison at the
        // end of the test.
        f->engine().clearRequests();
        QVERIFY(f->show(kit::locations::settings()));
        QComboBox *box = accountTab()->autoLockBox();
        QCOMPARE(box->currentText(), QStringLiteral("45 min"));
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        QCOMPARE(entries, (QStringList{"5 min", "10 min", "15 min", "30 min", "45 min", "60 min", "120 min", "240 min"}));

        box->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user, so the test emits it by hand. Index 2 is "15 min" in the list above.
        emit box->activated(2);
        QVERIFY(waitUntil([&] { return box->count() == 7; })); // 45 is no longer in force
        QCOMPARE(box->currentText(), QStringLiteral("15 min"));
        QCOMPARE(patchesOfMe(*f), std::vector<bj::value>{bj::parse(R"({"auto_lock_minutes":15})")});
    }

    void autoLockChoicesTable_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<std::vector<int>>("expected");
        // The seven usual durations, with the current one put in at its sorted place if it is
        // missing. 30 is already there, so the list stays at seven; 45 goes between 30 and 60, 600
        // to the end and 1 to the front.
        QTest::newRow("usual") << 30 << std::vector<int>{5, 10, 15, 30, 60, 120, 240};
        QTest::newRow("between") << 45 << std::vector<int>{5, 10, 15, 30, 45, 60, 120, 240};
        QTest::newRow("above") << 600 << std::vector<int>{5, 10, 15, 30, 60, 120, 240, 600};
        QTest::newRow("below") << 1 << std::vector<int>{1, 5, 10, 15, 30, 60, 120, 240};
    }
    void autoLockChoicesTable()
    {
        QFETCH(int, current);
        QFETCH(std::vector<int>, expected);
        QCOMPARE(autoLockChoices(current), expected);
    }

    void changePasswordOpensItsDialog()
    {
        open();
        f->answerNextDialog(QDialog::Rejected);
        QTest::mouseClick(accountTab()->changePasswordButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }));
        // Dialogs are recorded by their full class name, namespace included, so renaming or moving
        // the class means changing this string. Rejecting the dialog leaves the password as it
        // was.
        QCOMPARE(f->dialogs.answered(), QStringList{"tsy::accounts::ChangePasswordDialog"});
    }

    void lockLeavesForTheLoginPage()
    {
        open();
        QTest::mouseClick(accountTab()->lockButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return accounts::locked(f->state()) != nullptr; }));
        // Only the start is compared, so the login location may carry more after its path.
        QVERIFY(waitUntil([&] { return f->location().startsWith(kit::locations::patterns::login); }));
    }

    // Neither button is ever disabled; Enter confirms with the text, Escape gives nothing.
    void passwordConfirmDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<std::optional<QString>>("result");
        // The trailing space must survive: unlike a display name, a password is not trimmed. Enter
        // on an empty field gives an empty string, which is a different result from the missing
        // value that Escape gives.
        QTest::newRow("enter") << "secret pass " << int(Qt::Key_Return) << std::optional<QString>("secret pass ");
        QTest::newRow("enter on empty") << "" << int(Qt::Key_Return) << std::optional<QString>("");
        QTest::newRow("escape") << "secret" << int(Qt::Key_Escape) << std::optional<QString>();
    }
    void passwordConfirmDialog()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(std::optional<QString>, result);
        QWidget host;
        host.show();
        QPointer<PasswordConfirmDialog> seen;
        bool focused = false, enabled = false;
        // Runs while the call to askPasswordConfirmation() below is still waiting, so the locals
        // captured by reference are alive. The findings are stored and verified afterwards,
        // because a failed QVERIFY in here would return before the key press that closes the
        // dialog.
        f->answerNextDialog([&, typed, key](QDialog *d) {
            seen = qobject_cast<PasswordConfirmDialog *>(d);
            // An unexpected dialog is closed so that the wait can end; focused then stays false
            // and fails the test.
            if (!seen) {
                d->reject();
                return;
            }
            QLineEdit *field = seen->passwordField()->lineEdit();
            // Read before the test touches the field, so it shows where the dialog itself put the
            // focus.
            focused = seen->focusWidget() == field;
            enabled = seen->confirmButton()->isEnabled() && seen->cancelButton()->isEnabled();
            QTest::keyClicks(field, typed);
            QTest::keyClick(field, Qt::Key(key));
        });
        QCOMPARE(testing::run(askPasswordConfirmation(&host)), result);
        QVERIFY(focused);
        QVERIFY(enabled);
        // The pointer would also be null if the dialog had never been seen, but the check of
        // focused above has ruled that out.
        QVERIFY(seen.isNull()); // gone with the text it held
    }

    // The profile is never silently left open: a refused lock is told.
    void refusedLockIsTold()
    {
        open();
        enginedouble::Fault fault;
        fault.status = 503;
        fault.code = QStringLiteral("engine_busy");
        f->server->setFault("POST", QStringLiteral("/api/v1/auth/lock"), fault);
        QTest::mouseClick(accountTab()->lockButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        // The expected text is built by the application's own error function from the same code
        // and status, so a change of wording does not break the test.
        QCOMPARE(snackbar()->text(),
                 kit::errorText(text::current(), std::make_exception_ptr(engine::ApiException(fault.code, 503))));
        // After a refusal the session, the location and the button must be as before, so that the
        // user can try the lock again.
        QVERIFY(accounts::signedIn(f->state()));
        QCOMPARE(f->location(), kit::locations::settings());
        QVERIFY(accountTab()->lockButton()->isEnabled());
    }

    // A refused change leaves the account as it was, and the control shows it again.
    void refusedAccountChangeShowsTheHeldValue()
    {
        open();
        enginedouble::Fault fault;
        fault.status = 422;
        fault.code = QStringLiteral("validation_failed");
        fault.detail = QStringLiteral("no");
        f->server->setFault("PATCH", QStringLiteral("/api/v1/auth/me"), fault);
        QTest::mouseClick(accountTab()->languageChoice()->segment(1), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(accountTab()->languageChoice()->value(), std::optional<QString>("fr"));
        // The interface language is checked as well as the control: it may switch only after the
        // engine has accepted the change.
        QCOMPARE(f->settings().locale, std::optional<QString>(QStringLiteral("fr")));
    }

    // Each row of the delete flow: the typed word, then the password.
    void deleteAccount_data()
    {
        QTest::addColumn<bool>("confirmWord");
        QTest::addColumn<std::optional<QString>>("password"); // none: the password dialog is cancelled
        QTest::addColumn<QString>("sent");                    // empty: nothing sent
        QTest::addColumn<bool>("deleted");
        using P = std::optional<QString>;
        QTest::newRow("word cancelled") << false << P() << "" << false;
        QTest::newRow("password cancelled") << true << P() << "" << false;
        // An empty password counts as an answer and goes to the engine, which refuses it; only a
        // cancelled dialog, the missing value, stops the flow without a request.
        QTest::newRow("empty password is sent and refused")
            << true << P("") << R"({"password":"","confirmation":"DELETE"})" << false;
        QTest::newRow("deleted") << true << P(ScreenFixture::kPassword)
                                 << R"({"password":"correct-password","confirmation":"DELETE"})" << true;
    }
    void deleteAccount()
    {
        QFETCH(bool, confirmWord);
        QFETCH(std::optional<QString>, password);
        QFETCH(QString, sent);
        QFETCH(bool, deleted);
        open();
        f->answerNextDialog([confirmWord](QDialog *d) {
            if (confirmWord)
                confirmWithWord(d, QStringLiteral("DELETE"));
            else
                d->reject();
        });
        // Queued only when the word is confirmed. After a cancelled word no second dialog opens,
        // so its answer would stay pending and the wait for 0 below would fail.
        if (confirmWord)
            f->answerNextDialog([password](QDialog *d) {
                // Tests whether there is a value, not whether it is empty, so the row with the
                // empty password still presses the confirm button.
                if (password)
                    confirmPassword(d, *password);
                else
                    d->reject();
            });
        QTest::mouseClick(accountTab()->deleteButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }));
        if (sent.isEmpty())
            QTest::qWait(100); // time for a request that should not come
        else
            QVERIFY(waitUntil([&] { return !f->engine().requestsTo(QStringLiteral("/auth/account/delete")).empty(); }));
        const auto requests = f->engine().requestsTo(QStringLiteral("/auth/account/delete"));
        if (sent.isEmpty()) {
            QVERIFY(requests.empty());
            // The number of dialogs shows where the flow stopped: 1 when the word was cancelled, 2
            // when the password was.
            QCOMPARE(f->dialogs.answered().size(), confirmWord ? 2 : 1);
            return;
        }
        QCOMPARE(int(requests.size()), 1);
        QCOMPARE(requests.front().json, bj::parse(sent.toStdString()));
        if (deleted) {
            // The account is gone, so the user ends on the welcome page and not, as after a lock,
            // on the login page.
            QVERIFY(waitUntil([&] { return f->location() == kit::locations::welcome(); }));
            return;
        }
        // Reached only by the row with the empty password: the refusal is told, and the user stays
        // on the settings screen with the account tab still there.
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(f->location(), kit::locations::settings());
        QVERIFY(accountTab());
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
