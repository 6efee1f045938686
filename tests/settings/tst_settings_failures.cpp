// Each engine call of the Backups, Maintenance, Updates and Privacy tabs made to fail once,
// in French: a read shows its section's error panel with Retry (which then reads again), an
// action says the catalogue's text in a snackbar, its button comes back, and the rows, the
// sizes and the update's state stay as they were shown.
#include "settings/about_tab.h"
#include "settings/account_security_tab.h"
#include "settings/backups_tab.h"
#include "settings/maintenance_tab.h"
#include "settings/password_confirm_dialog.h"
#include "settings/privacy_tab.h"
#include "settings/setting_row.h"
#include "settings/updates_section.h"

#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/display.h"
#include "kit/widgets/toggle_switch.h"
#include "maintenance_store.h"
#include "privacy_store.h"
#include "updates_store.h"

#include "failed_calls.h"
#include "settings_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tsy;
using namespace tsy::settings;
using tsy::testing::Fault;
using tsy::testing::SettingsFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Tells the test which tab to open, which control to use and what must be unchanged afterwards.
// Each value is used by one data row, so a new engine call needs a value here, a row in the data
// and a case in the switch.
enum class Step { backupsRead, backUpNow, verify, remove, restore, storageRead, integrity, optimise, statusRead, check,
                  download, autoCheck, privacyRead, importJson, deleteAccount };

// Positions passed to locations::settings(). They must follow the order of the settings tabs; the
// account tab is written as a plain 0 where it is used.
constexpr int kBackups = 5, kMaintenance = 6, kAbout = 7, kPrivacy = 2;

} // namespace

// Lets Step be the type of a test data column and be fetched with QFETCH. The macro has to stand
// at global scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Step)

class TestSettingsFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;

    // Brings the tab at that index to the front and returns its page, or null when it cannot be
    // shown or does not appear in time. Callers check for null before going on.
    template <class T>
    T *tabOn(int index)
    {
        // A tab already in front is left alone. Showing it again could start a new read, which
        // might use up the armed fault or alter what the test is about to compare.
        if (f->location() != kit::locations::settings(index) && !f->show(kit::locations::settings(index)))
            return nullptr;
        // The page can appear later than the change of location, so the lambda stores each lookup
        // in tab and the wait ends at the first that is not null.
        T *tab = nullptr;
        return waitUntil([&] { return (tab = f->page<T>()) != nullptr; }) ? tab : nullptr;
    }
    UpdatesSection *updatesCard()
    {
        // Null whenever another page is in front, so tabOn<AboutTab>() has to come first.
        auto *about = f->page<AboutTab>();
        return about ? about->updates() : nullptr;
    }
    QStringList backupTitles(BackupsTab *tab)
    {
        // Takes title and text of each row as plain strings, so a copy made before an action can
        // be compared after it, even if the rows themselves were rebuilt meanwhile.
        QStringList titles;
        for (SettingRow *row : tab->backupRows())
            titles << row->title() + QStringLiteral(" / ") + row->text();
        return titles;
    }
    // Expects the fault to be armed and the read already started. It waits for the error panel,
    // presses Retry and waits for the data; the second read succeeds because the fault was set for
    // one call only. False means any of these steps failed.
    bool readFailsThenRetryReads(QWidget *in, Fault fault, kit::AsyncView *view)
    {
        if (!waitUntil([&] { return testing::showsReadError(in, fault); }))
            return false;
        // Checked before Retry is pressed, since the panel holding the message goes away with a
        // successful read.
        if (testing::engineWordsShownRaw(f->window))
            return false;
        f->click(testing::shownErrorState(in)->retryButton());
        return waitUntil([&] { return view->shown() == kit::AsyncView::Shown::Data; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Long enough that a snackbar does not time out between the moment it appears and the
        // checks on it, even on a slow machine. It also means that a message stays until init()
        // removes it.
        kit::Snackbar::setDuration(60s);
        // One fixture serves all the data rows, unlike a fixture made in init(). A tab keeps what
        // an earlier row left on it, so the order of the rows matters and no failed action may
        // change anything.
        f = std::make_unique<SettingsFixture>();
        auto &updates = f->server->data<enginedouble::UpdatesDouble>();
        // Set before the window opens, so that the first status read to succeed already reports a
        // newer version. Without it the card would have no download button for the download row to
        // press.
        updates.updateAvailable = true;
        updates.latestVersion = QStringLiteral("2.2.0");
        updates.assetName = QStringLiteral("tessaryn-2.2.0.tar.gz");
        f->signIn();
        // Changed before the window is opened, so its texts are in French from the start. The
        // checks on messages then also show that an engine's own wording has not reached the
        // screen.
        text::Localization::instance().setLanguage(text::Language::French);
        f->openWindow();
    }
    void cleanupTestCase() { f.reset(); }
    // Removes the message of the row before, which would otherwise still be up and be taken for
    // this row's error. Deleting null does nothing, so the first row needs no special case.
    void init() { delete f->snackbar(); }

    void aFailedCallLeavesTheTabAsItWas_data()
    {
        testing::failedCallColumns<Step>();
        // Each tab's read comes first, on its first showing.
        QTest::newRow("GET backups") << "GET" << "/backups" << Fault::internal << Step::backupsRead;
        // The actions on backups need the list, which the row above leaves shown after its Retry.
        // The fault kinds vary between rows, so the texts are checked for more than one sort of
        // failure.
        QTest::newRow("POST backups (back up now)") << "POST" << "/backups" << Fault::busy << Step::backUpNow;
        QTest::newRow("POST backup verify") << "POST" << "/backups/{id}/verify" << Fault::internal << Step::verify;
        QTest::newRow("DELETE backup") << "DELETE" << "/backups/{id}" << Fault::conflict << Step::remove;
        QTest::newRow("POST backup restore") << "POST" << "/backups/{id}/restore" << Fault::internal << Step::restore;
        QTest::newRow("GET maintenance storage") << "GET" << "/maintenance/storage" << Fault::busy << Step::storageRead;
        QTest::newRow("GET maintenance integrity") << "GET" << "/maintenance/integrity" << Fault::internal << Step::integrity;
        QTest::newRow("POST maintenance optimize") << "POST" << "/maintenance/optimize" << Fault::busy << Step::optimise;
        // This row has to stay ahead of the other three on updates: they open the same card, and
        // showing it first would use up the read that is meant to fail here.
        QTest::newRow("GET updates status") << "GET" << "/updates/status" << Fault::internal << Step::statusRead;
        QTest::newRow("POST updates check") << "POST" << "/updates/check" << Fault::busy << Step::check;
        QTest::newRow("POST updates download") << "POST" << "/updates/download" << Fault::conflict << Step::download;
        QTest::newRow("PUT updates settings") << "PUT" << "/updates/settings" << Fault::internal << Step::autoCheck;
        QTest::newRow("GET privacy report") << "GET" << "/privacy" << Fault::busy << Step::privacyRead;
        QTest::newRow("POST imports json") << "POST" << "/imports/json" << Fault::internal << Step::importJson;
        // Kept last, as it works on the account the whole run is signed in with.
        QTest::newRow("POST auth account delete") << "POST" << "/auth/account/delete" << Fault::busy << Step::deleteAccount;
    }
    void aFailedCallLeavesTheTabAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        // Waits for the error text that belongs to this row's fault, not just for any snackbar, so
        // a message about something else does not pass.
        const auto toldWrite = [&] { return testing::toldWriteError(f->window, fault, SettingsFixture::kPatience); };

        switch (step) {
        case Step::backupsRead: {
            // Armed before the tab is opened, because opening it is what sends the read. The other
            // read steps do the same, while the actions arm their fault once the tab is there.
            testing::failOnce(*f->server, method, path, fault);
            auto *tab = tabOn<BackupsTab>(kBackups);
            QVERIFY(tab);
            QVERIFY2(readFailsThenRetryReads(tab, fault, tab->view()), testing::toldText(f->window));
            QVERIFY(!tab->backupRows().isEmpty());
            // The read steps return here instead of breaking out: the check after the switch has
            // already been made inside readFailsThenRetryReads().
            return;
        }
        case Step::backUpNow:
        case Step::verify:
        case Step::remove:
        case Step::restore: {
            auto *tab = tabOn<BackupsTab>(kBackups);
            QVERIFY(tab);
            // Without this wait the copy below could be taken from a list still empty, and the
            // comparison at the end would then fail or prove nothing.
            QVERIFY(waitUntil([&] { return tab->view()->shown() == kit::AsyncView::Shown::Data; }));
            const QStringList before = backupTitles(tab);
            testing::failOnce(*f->server, method, path, fault); // first: it runs the loop
            // Looked up only after the fault is armed: the event loop has run by then, and a row
            // button fetched earlier might belong to a row since replaced.
            QAbstractButton *button = nullptr;
            if (step == Step::backUpNow) {
                button = tab->backUpNowButton();
            } else if (step == Step::verify) {
                button = tab->rowButton(QStringLiteral("bk-3"), QStringLiteral("verify"));
            } else if (step == Step::remove) {
                // An empty string confirms a dialog that asks for no typed word; it is not the
                // same as cancelling, which is nullopt.
                f->confirmNextWith(QString());
                button = tab->rowButton(QStringLiteral("bk-2"), QStringLiteral("delete"));
            } else {
                // Restoring asks twice, first for the word and then for the password, so both
                // answers are queued before the click. Leaving one out would keep the request from
                // being sent, and the fault would never be met.
                f->confirmNextWith(QStringLiteral("RESTORE"));
                f->answerNextDialog([](QDialog *d) {
                    auto *dialog = qobject_cast<PasswordConfirmDialog *>(d);
                    QTest::keyClicks(dialog->findChild<QLineEdit *>(), SettingsFixture::kPassword);
                    dialog->confirmButton()->click();
                });
                button = tab->rowButton(QStringLiteral("bk-3"), QStringLiteral("restore"));
            }
            f->click(button);
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            // The button is usable again only after the failure has been handled, so the rows are
            // compared after this wait and not while the action is still running.
            QVERIFY(waitUntil([&] { return button->isEnabled(); }));
            QCOMPARE(backupTitles(tab), before);
            // Holds for all four actions: none of them may have made the double restore anything,
            // the restore itself included.
            QCOMPARE(f->server->data<enginedouble::MaintenanceDouble>().restores, 0);
            break;
        }
        case Step::storageRead: {
            testing::failOnce(*f->server, method, path, fault);
            auto *tab = tabOn<MaintenanceTab>(kMaintenance);
            QVERIFY(tab);
            QVERIFY2(readFailsThenRetryReads(tab, fault, tab->storageView()), testing::toldText(f->window));
            return;
        }
        case Step::integrity:
        case Step::optimise: {
            auto *tab = tabOn<MaintenanceTab>(kMaintenance);
            QVERIFY(tab);
            // The sizes must be on screen before they are copied, or the comparison would be
            // between two empty lists.
            QVERIFY(waitUntil([&] { return tab->storageView()->shown() == kit::AsyncView::Shown::Data; }));
            const QStringList sizes = tab->storageValues();
            testing::failOnce(*f->server, method, path, fault); // first: it runs the loop
            QPushButton *button = step == Step::integrity ? tab->integrityButton() : tab->optimizeButton();
            f->click(button);
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QVERIFY(waitUntil([&] { return button->isEnabled(); }));
            QCOMPARE(tab->storageValues(), sizes);
            QVERIFY(!tab->problemsNotice()->isVisible()); // a failed check found nothing: it said no problems
            // The double's own counter, checked besides the screen: the refused call must not have
            // done its work behind the error message.
            QCOMPARE(f->server->data<enginedouble::MaintenanceDouble>().optimisations, 0);
            break;
        }
        case Step::statusRead: {
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(tabOn<AboutTab>(kAbout));
            QVERIFY(updatesCard());
            // Searched for inside the card, as the view shown there is the card's own. Its state
            // tells when the Retry has brought the data back.
            auto *view = updatesCard()->findChild<kit::AsyncView *>();
            QVERIFY2(readFailsThenRetryReads(updatesCard(), fault, view), testing::toldText(f->window));
            // The button follows from the newer version set up in initTestCase(). It is waited for
            // because the later rows on this card press it or expect it enabled.
            QVERIFY(waitUntil([&] { return updatesCard()->downloadButton() != nullptr; }));
            return;
        }
        case Step::check:
        case Step::download:
        case Step::autoCheck: {
            QVERIFY(tabOn<AboutTab>(kAbout));
            testing::failOnce(*f->server, method, path, fault); // first: it runs the loop
            UpdatesSection *card = updatesCard();
            // Both controls depend on the status read having been answered, so this wait also
            // makes sure that the lines and the state copied below are final ones.
            QVERIFY(waitUntil([&] { return card->downloadButton() && card->autoCheckSwitch(); }));
            const QStringList lines = card->shownLines();
            const QString state = card->effectiveState();
            const bool autoCheck = card->autoCheckSwitch()->isChecked();
            // The three controls are of different classes, and a conditional expression needs one
            // common type, hence the casts to QAbstractButton.
            QAbstractButton *button = step == Step::check      ? static_cast<QAbstractButton *>(card->checkButton())
                                      : step == Step::download ? static_cast<QAbstractButton *>(card->downloadButton())
                                                               : static_cast<QAbstractButton *>(card->autoCheckSwitch());
            f->click(button);
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            // Asked of the card each time and not through the button pressed, since the card may
            // build its controls anew when its state changes.
            QVERIFY(waitUntil([&] { return card->checkButton() && card->checkButton()->isEnabled(); }));
            QVERIFY(card->downloadButton() && card->downloadButton()->isEnabled());
            // A refused download must not leave the card asking for progress, as there is no
            // download that could ever end it.
            QVERIFY(!card->polling());
            QCOMPARE(card->effectiveState(), state);
            QCOMPARE(card->shownLines(), lines);
            // A click flips the switch at once, so after a refused change it has to go back: on,
            // clicked to off, refused, on again. For the check and the download it never moved and
            // this passes immediately.
            QVERIFY(waitUntil([&] { return card->autoCheckSwitch()->isChecked() == autoCheck; }));
            break;
        }
        case Step::privacyRead: {
            testing::failOnce(*f->server, method, path, fault);
            auto *tab = tabOn<PrivacyTab>(kPrivacy);
            QVERIFY(tab);
            QVERIFY2(readFailsThenRetryReads(tab, fault, tab->view()), testing::toldText(f->window));
            return;
        }
        case Step::importJson: {
            auto *tab = tabOn<PrivacyTab>(kPrivacy);
            QVERIFY(tab);
            const QString file = f->dir.filePath(QStringLiteral("export.json"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(R"({"saved":[{"opportunity_id":"opp-001"}]})");
            // Closed before the import starts, so that the bytes are flushed to disk and the tab
            // reads the whole file.
            out.close();
            f->chooseNextFile(file);
            testing::failOnce(*f->server, method, path, fault);
            f->click(tab->importButton());
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QVERIFY(waitUntil([&] { return tab->importButton()->isEnabled(); }));
            // Still empty because no other row imports anything; a name here would mean the double
            // had accepted the file in spite of the fault.
            QVERIFY(f->server->data<enginedouble::PrivacyDouble>().lastImportName.isEmpty());
            break;
        }
        case Step::deleteAccount: {
            // The word and the password given, the engine fails: still signed in, on the tab.
            auto *tab = tabOn<AccountSecurityTab>(0);
            QVERIFY(tab);
            // The typed word and then the password, both queued ahead of the click as for the
            // restore. The request goes out only once both have been given.
            f->confirmNextWith(QStringLiteral("DELETE"));
            f->answerNextDialog([](QDialog *d) {
                auto *dialog = qobject_cast<PasswordConfirmDialog *>(d);
                QTest::keyClicks(dialog->findChild<QLineEdit *>(), SettingsFixture::kPassword);
                dialog->confirmButton()->click();
            });
            testing::failOnce(*f->server, method, path, fault);
            f->click(tab->deleteButton());
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QVERIFY(waitUntil([&] { return tab->deleteButton()->isEnabled(); }));
            // A failed deletion must not run what follows a successful one: the session stays open
            // and the user is not sent to another page.
            QVERIFY(accounts::signedIn(f->state()));
            QCOMPARE(f->location(), kit::locations::settings(0));
            break;
        }
        }
        // Reached by the action steps alone, with their snackbar still up, which is what makes
        // this a check of the message the user is reading.
        QVERIFY(!testing::engineWordsShownRaw(f->window));
    }
};

// Supplies main() with a QApplication, which the widgets of these tabs need, and runs the slots in
// the order they are declared.
QTEST_MAIN(TestSettingsFailures)
#include "tst_settings_failures.moc"
