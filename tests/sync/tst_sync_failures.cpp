// Each engine call of the Sync tab not failed elsewhere made to fail once, in French: a read
// shows its card's error panel with Retry (which then reads again), never an empty list; an
// action says the catalogue's text, keeps the panel's mode and what was typed, and leaves the
// devices and the conflicts as they were.
#include "sync/account_security_card.h"
#include "sync/online_account_panel.h"
#include "sync/sync_conflicts_card.h"
#include "sync/sync_devices_card.h"
#include "sync/sync_status_cards.h"
#include "sync/sync_api.h"
#include "sync/sync_dialogs.h"

#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/widgets/list_row.h"

#include "failed_calls.h"
#include "sync_fixture.h"

#include <QFrame>
#include <QLineEdit>
#include <QTest>

using namespace tsy;
using namespace tsy::sync;
using tsy::testing::Fault;
using tsy::testing::SyncFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

// Fails one engine call per row of a data table and checks what the Sync tab then shows and keeps.
// A single SyncFixture serves the whole table, so the rows form a chain: a row starts from the
// screen, the typed text and the server state that the row before left, and moving or skipping one
// breaks those after it. Within a row the failure is armed first, then a click or an invalidated
// cell makes the call, and the checks follow. Step picks the branch, and its order counts:
// registerAccount to reset work on the account panel, the later values on the cards of a linked
// device.
enum class Step { statusRead, registerAccount, verify, resend, askReset, reset, devicesRead, conflictsRead, revoke, resolve,
                  deleteAccount };

} // namespace

// Lets a Step travel through the test table as a column and come back out with QFETCH.
Q_DECLARE_METATYPE(Step)

class TestSyncFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<SyncFixture> f;

    // Looked up afresh at each use, and null while the panel is not on screen: the status row
    // waits for it to appear, and the deletion row takes its absence as proof that the device is
    // still linked.
    OnlineAccountPanel *panel() { return f->shown<OnlineAccountPanel>(); }
    // Replaces the whole content of the field, so text left by an earlier row never mixes with the
    // new one.
    void type(kit::TextField *field, const QString &text) { field->lineEdit()->setText(text); }
    // What the panel's fields hold, the password's too.
    QStringList typed()
    {
        // Compared as a whole before and after a failed call, so a single field that was cleared,
        // trimmed or refilled fails the row.
        return {panel()->serverField()->text(), panel()->emailField()->text(), panel()->passwordField()->text(),
                panel()->codeField()->text()};
    }
    QList<QFrame *> conflicts()
    {
        // A card that is not shown and a card without conflicts both give an empty list, so the
        // callers wait for a size of 2 before they use an entry.
        auto *card = f->shown<SyncConflictsCard>();
        return card ? card->findChildren<QFrame *>(QStringLiteral("syncConflict")) : QList<QFrame *>{};
    }
    kit::ListRow *deviceRow(const QString &name)
    {
        // Null means that the card is missing or that no row has this title. Callers ask again
        // after anything that runs the event loop, since the rows may have been rebuilt by then.
        auto *card = f->shown<SyncDevicesCard>();
        if (!card)
            return nullptr;
        for (auto *row : card->rows())
            if (row->title() == name)
                return row;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Messages stay up for a minute, so that one can't expire between the failure and the
        // check that looks for it. init() has to clear them in return.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<SyncFixture>();
        f->addSyncAccount(QStringLiteral("a@b.c"), QStringLiteral("old"));
        // The right code for the reset row. It is planted here because the row that asks for a
        // code is made to fail, and with a right code the refusal can only come from the armed
        // failure.
        f->sync().accounts[QStringLiteral("a@b.c")].resetCode = QStringLiteral("777777");
        f->signIn();
        text::Localization::instance().setLanguage(text::Language::French);
    }
    void cleanupTestCase() { f.reset(); }
    void init()
    {
        // The message of the row before would still be up and could pass for this row's own. There
        // may be no snackbar, and deleting null does nothing.
        if (f->window)
            delete f->snackbar();
    }

    void aFailedCallLeavesTheTabAsItWas_data()
    {
        // Declares the columns that the test fetches as method, path, fault and step; each row
        // below has to give its values in that order.
        testing::failedCallColumns<Step>();
        // The order here is that of the chain and not that of the enum: the status row opens the
        // tab, the two reset rows start from link mode, and registering then goes back from reset
        // mode.
        QTest::newRow("GET sync status") << "GET" << "/sync/status" << Fault::internal << Step::statusRead;
        QTest::newRow("POST password-reset request") << "POST" << "/sync/account/password-reset/request" << Fault::internal
                                                     << Step::askReset;
        QTest::newRow("POST password-reset") << "POST" << "/sync/account/password-reset" << Fault::conflict << Step::reset;
        QTest::newRow("POST account register") << "POST" << "/sync/account/register" << Fault::busy << Step::registerAccount;
        QTest::newRow("POST account verify") << "POST" << "/sync/account/verify" << Fault::internal << Step::verify;
        QTest::newRow("POST account verification (resend)") << "POST" << "/sync/account/verification" << Fault::busy
                                                            << Step::resend;
        // Links the device for the rows below, so the rows that need the account panel must all
        // stand above it.
        QTest::newRow("GET sync devices") << "GET" << "/sync/devices" << Fault::internal << Step::devicesRead;
        QTest::newRow("GET sync conflicts") << "GET" << "/sync/conflicts" << Fault::busy << Step::conflictsRead;
        QTest::newRow("POST device revoke") << "POST" << "/sync/devices/{id}/revoke" << Fault::internal << Step::revoke;
        QTest::newRow("POST conflict resolve") << "POST" << "/sync/conflicts/{id}/resolve" << Fault::conflict << Step::resolve;
        QTest::newRow("POST account delete") << "POST" << "/sync/account/delete" << Fault::internal << Step::deleteAccount;
    }
    void aFailedCallLeavesTheTabAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        // Captures by reference, so it looks at the window and the fault as they are when it is
        // called, after the click.
        const auto toldWrite = [&] { return testing::toldWriteError(f->window, fault, SyncFixture::kPatience); };

        if (step == Step::statusRead) {
            // Armed before the tab is opened, because opening it is what sends the read.
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(f->show(kit::locations::settings(4)) && f->tab());
            QVERIFY2(waitUntil([&] { return testing::showsReadError(f->tab(), fault); }), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            // The failure was good for one call only, so this second read succeeds and brings the
            // panel of a device that is not linked.
            f->click(testing::shownErrorState(f->tab())->retryButton());
            QVERIFY(waitUntil([&] { return panel() != nullptr; }, SyncFixture::kPatience));
            return;
        }

        // Depends on the order of the enum: a new panel step must be put before reset, and a new
        // card step after it. statusRead is also below reset, but has returned already.
        if (step <= Step::reset) {
            QVERIFY(panel());
            QPushButton *button = nullptr;
            OnlineAccountPanel::Mode mode{};
            switch (step) {
            case Step::registerAccount:
                // The way leads from reset to link to create. The link mode is awaited before the
                // next click, since the button that opens the create form belongs to that mode.
                f->click(panel()->backButton()); // from the reset the row before left
                QVERIFY(waitUntil([&] { return panel()->mode() == OnlineAccountPanel::Mode::link; }));
                f->click(panel()->toCreateButton());
                type(panel()->serverField(), QStringLiteral("https://s.example"));
                type(panel()->emailField(), QStringLiteral("new@b.c"));
                type(panel()->passwordField(), QStringLiteral("pass word"));
                button = panel()->registerButton();
                mode = OnlineAccountPanel::Mode::create;
                break;
            case Step::verify:
                // The account made (the row before failed it), so that the address waits for its code.
                f->click(panel()->registerButton());
                // The e-mail and password are still in the fields from the row before. Both
                // conditions are awaited, so that the code is typed only once the registration has
                // ended and can't be lost to it.
                QVERIFY(waitUntil([&] { return panel()->mode() == OnlineAccountPanel::Mode::verify && !panel()->busy(); }));
                type(panel()->codeField(), QStringLiteral("123456"));
                button = panel()->verifyButton();
                mode = OnlineAccountPanel::Mode::verify;
                break;
            case Step::resend:
                // Goes on in verify mode with 123456 still in the code field, which the comparison
                // of the typed text therefore covers too.
                button = panel()->resendButton();
                mode = OnlineAccountPanel::Mode::verify;
                break;
            case Step::askReset:
                QCOMPARE(panel()->mode(), OnlineAccountPanel::Mode::link);
                type(panel()->serverField(), QStringLiteral("https://s.example"));
                type(panel()->emailField(), QStringLiteral("a@b.c"));
                // The spaces around the password are deliberate: if the panel trimmed it after a
                // failure, the typed text would no longer match.
                type(panel()->passwordField(), QStringLiteral(" new "));
                f->click(panel()->forgotButton());
                QVERIFY(waitUntil([&] { return panel()->mode() == OnlineAccountPanel::Mode::reset; }));
                button = panel()->sendCodeButton();
                mode = OnlineAccountPanel::Mode::reset;
                break;
            case Step::reset:
                type(panel()->codeField(), QStringLiteral("777777"));
                button = panel()->resetButton();
                mode = OnlineAccountPanel::Mode::reset;
                break;
            // QFAIL returns from the test, so past the switch the button is never null and the
            // mode is the one expected.
            default: QFAIL("no such step");
            }
            // Taken after the mode changes and the typing, so that only what the failed call
            // itself alters can make a difference.
            const QStringList before = typed();
            // The password on the server, "old" from the start. A reset that went through in spite
            // of the reported error would show up here.
            const QString password = f->sync().accounts[QStringLiteral("a@b.c")].password;
            testing::failOnce(*f->server, method, path, fault);
            // Arming the failure runs the event loop, so the button is checked after it. A click
            // on a disabled button would send nothing and leave the failure armed for a later row.
            QVERIFY(waitUntil([&] { return button->isEnabled(); }));
            f->click(button);
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            // The message may come before the panel has finished, so the end of the busy state is
            // awaited; an enabled button means that the user can try again.
            QVERIFY(waitUntil([&] { return !panel()->busy() && button->isEnabled(); }, SyncFixture::kPatience));
            QCOMPARE(panel()->mode(), mode);
            QCOMPARE(typed(), before);
            QCOMPARE(f->sync().accounts[QStringLiteral("a@b.c")].password, password);
            QVERIFY(!f->sync().linked);
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            return;
        }

        if (step == Step::devicesRead || step == Step::conflictsRead) {
            if (step == Step::devicesRead) {
                // From now on this device is linked and paired, with a second device and two conflicts.
                f->linkDevice(true, QStringLiteral("a@b.c"));
                // These go straight into the server's data, so the app learns of them only when
                // its cells are read again. The conflicts row and the three action rows use the
                // same device and conflicts.
                f->sync().addPendingDevice(QStringLiteral("Phone"), QStringLiteral("android"), QStringLiteral("12345"));
                f->sync().conflicts = bj::parse(R"([{"id":1,"kind":"note","local":{"value":"mine"},"remote":{"value":"theirs"}},)"
                                                R"({"id":2,"kind":"task","local":{"value":"a"},"remote":{"value":"b"}}])")
                                          .as_array();
            }
            // Armed before the cell is invalidated, so that the read this sets off is the one that
            // fails.
            testing::failOnce(*f->server, method, path, fault);
            // What a sync action does after it: the cells read again (the status first, so that
            // the tab shows the paired cards, whose lists are then read).
            f->container->invalidate(step == Step::devicesRead ? static_cast<const cells::ProviderBase &>(syncStatusProvider)
                                                               : syncConflictsProvider);
            QWidget *card = nullptr;
            QVERIFY(waitUntil([&] {
                // The cast gives both branches one pointer type. The card is kept outside the
                // lambda because the checks below need the one that was found.
                card = step == Step::devicesRead ? static_cast<QWidget *>(f->shown<SyncDevicesCard>()) : f->shown<SyncConflictsCard>();
                return card != nullptr;
            }, SyncFixture::kPatience));
            QVERIFY2(waitUntil([&] { return testing::showsReadError(card, fault); }, SyncFixture::kPatience),
                     testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            f->click(testing::shownErrorState(card)->retryButton());
            if (step == Step::devicesRead)
                QVERIFY(waitUntil([&] { return deviceRow(QStringLiteral("Phone")) != nullptr; }, SyncFixture::kPatience));
            else
                QVERIFY(waitUntil([&] { return conflicts().size() == 2; }, SyncFixture::kPatience));
            // The rows alone don't prove recovery: the error panel must also have gone from the
            // same card.
            QVERIFY(!testing::shownErrorState(card));
            return;
        }

        if (step == Step::revoke) {
            QVERIFY(waitUntil([&] { return deviceRow(QStringLiteral("Phone")) != nullptr; }, SyncFixture::kPatience));
            // The text is copied, not the row, which may be replaced while the call runs.
            const QString subtitle = deviceRow(QStringLiteral("Phone"))->subtitle();
            // The answer has to be ready before the click that asks for the confirmation.
            f->confirmNextWith(QString());
            testing::failOnce(*f->server, method, path, fault);
            // The row is looked up again here, since arming the failure let the event loop run.
            f->click(deviceRow(QStringLiteral("Phone"))->findChild<QAbstractButton *>(QStringLiteral("revokeDevice")));
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QVERIFY(deviceRow(QStringLiteral("Phone")));
            QCOMPARE(deviceRow(QStringLiteral("Phone"))->subtitle(), subtitle);
        } else if (step == Step::deleteAccount) {
            // The password is asked first; the refused deletion leaves the device linked and
            // its cards shown, with no word of a deletion.
            auto *card = f->shown<AccountSecurityCard>();
            QVERIFY(card);
            QVERIFY(waitUntil([&] { return card->deleteButton()->isEnabled(); }, SyncFixture::kPatience));
            // The dialog opens during the click below, so its answer is set up beforehand. The
            // password is the right one, which leaves the armed failure as the only reason for a
            // refusal. A QVERIFY in here leaves just the lambda, though it still marks the test as
            // failed.
            f->answerNextDialog([](QDialog *d) {
                auto *dialog = qobject_cast<SyncCodeDialog *>(d);
                QVERIFY(dialog);
                dialog->field()->setText(QStringLiteral("old"));
                dialog->confirmButton()->click();
            });
            testing::failOnce(*f->server, method, path, fault);
            f->click(card->deleteButton());
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QVERIFY(waitUntil([&] { return card->deleteButton()->isEnabled(); }, SyncFixture::kPatience));
            QVERIFY(f->sync().linked);
            // The panel belongs to a device without a link, so its return would mean that the tab
            // took the account for deleted.
            QVERIFY(!panel());
            QVERIFY(f->shown<SyncDevicesCard>());
            QVERIFY(deviceRow(QStringLiteral("Phone")));
        } else {
            QVERIFY(waitUntil([&] { return conflicts().size() == 2; }, SyncFixture::kPatience));
            testing::failOnce(*f->server, method, path, fault); // first: it runs the loop
            QPushButton *keep = conflicts().at(0)->findChild<QPushButton *>(QStringLiteral("keepLocal"));
            f->click(keep);
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QCOMPARE(conflicts().size(), 2);
            // The button is found anew, since the list may have been rebuilt, and must become
            // usable again for another try.
            QVERIFY(waitUntil([&] { return conflicts().at(0)->findChild<QPushButton *>(QStringLiteral("keepLocal"))->isEnabled(); }));
            // The server's own list, as against the cards on screen: the refused choice must not
            // have removed the conflict there either.
            QCOMPARE(f->sync().conflicts.size(), std::size_t(2));
        }
        // Reached by the three actions on the cards; the other branches make this check before
        // they return.
        QVERIFY(!testing::engineWordsShownRaw(f->window));
    }
};

QTEST_MAIN(TestSyncFailures)
#include "tst_sync_failures.moc"
