// Recovery, profile import and the change-password dialog against the double.
#include "auth_fixture.h"
#include "failed_calls.h"

#include "kit/forms/form_field.h"
#include "accounts/change_password_dialog.h"
#include "accounts/import_profile_screen.h"
#include "accounts/recover_screen.h"
#include "accounts/register_screen.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "platform/async/async.h"
#include "kit/dialogs/dialogs.h"
#include "kit/errors/error_message.h"
#include "engine_connection/api_exception.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::accounts;
using tsy::testing::AuthFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

namespace {

// A file picker that answers what the test queues, in order; nothing when the queue is empty.
struct QueuedPicker {
    // Held through a shared pointer so that every function made by picker() reads the same queue.
    // A test can add answers or watch the queue run empty from outside, and the queue outlives
    // this struct as long as one such function exists.
    std::shared_ptr<QStringList> answers = std::make_shared<QStringList>();
    BackupFilePicker picker()
    {
        // The lambda captures the list itself, not `this`: in importScreenWithBackup the struct is
        // a local that is gone before the screen is, while the provider still holds the function.
        auto queue = answers;
        return [queue](QWidget *) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> next;
            // takeFirst() must not be called on an empty list, so a click with nothing queued
            // leaves `next` unset and counts as no choice.
            if (!queue->isEmpty())
                next = queue->takeFirst();
            if (next && next->isEmpty())
                next.reset(); // "" stands for a cancelled dialog
            co_return next;
        };
    }
};

// Writes the bytes into the fixture's directory and returns the full path. The QFile is closed and
// flushed when it goes out of scope at the return, so the caller can hand the path on at once. A
// second call with the same name replaces the earlier content.
QString writeBackup(AuthFixture &f, const QString &name, const QByteArray &bytes)
{
    const QString path = f.dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The import page with a backup of Ada ("backup-password") already chosen.
std::unique_ptr<ImportProfileScreen> importScreenWithBackup(AuthFixture &f)
{
    // The backup comes from a second double, separate from f.engine(), so the engine under test
    // does not know the profile until the import brings it in.
    enginedouble::AuthDouble source;
    const QString id = source.addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("backup-password"));
    QueuedPicker picker;
    *picker.answers << writeBackup(f, QStringLiteral("ada.tsybak"), source.exportBackup(id));
    // picker() runs once, when the lambda is made, and each read of the provider gets a copy on
    // the same queue. The override goes in before the screen is built, so that the choose button
    // opens this picker and not a real dialog.
    f.container->overrideWith(backupFilePickerProvider, [p = picker.picker()](cells::Ref) { return p; });
    f.startSettled();
    auto s = std::make_unique<ImportProfileScreen>(*f.container);
    s->show();
    QTest::mouseClick(s->chooseButton(), Qt::LeftButton);
    // The picker is a coroutine, so the chosen file is awaited rather than read right after the
    // click. A timeout gives null, since QVERIFY can only be used in a function returning void;
    // callers check the pointer before they use it.
    if (!waitUntil([&] { return s->chosenFile().has_value(); }))
        return nullptr;
    return s;
}

} // namespace

// Qt Test runs each private slot as a test, in the order declared. A slot ending in _data fills
// the rows for the test of the same name, which then runs once per row.
class TestRecoverImport : public QObject {
    Q_OBJECT

private slots:
    void phraseMustHoldTwelveWords_data();
    void phraseMustHoldTwelveWords();
    void recoverySendsThePhraseUnchanged();
    void recoveryTakesAnAddressRegistrationRefuses();

    void importSendsPasswordThenFile();
    void importNeedsAFileAndAPassword();
    void failedImportKeepsTheFileAndThePassword();
    void cancelledDialogKeepsTheEarlierFile();
    void retryAfterFailedUnlockOnlyUnlocks();
    void anotherFileChosenDuringAnImportIsUploaded();

    void changePasswordRefusesShortPasswordsBeforeSending();
    void changePasswordFailureKeepsTheDialog_data();
    void changePasswordFailureKeepsTheDialog();
};

void TestRecoverImport::phraseMustHoldTwelveWords_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("accepted");
    // Eleven and thirteen words sit on either side of the limit, so a check for "at least" or "at
    // most" twelve would fail one of the rows.
    QTest::newRow("11 words") << "a b c d e f g h i j k" << false;
    QTest::newRow("13 words") << "a b c d e f g h i j k l m" << false;
    QTest::newRow("empty") << "" << false;
    // Twelve words, a to l, with leading and trailing spaces, double spaces, line breaks and an
    // empty line. Splitting on single spaces would count empty pieces as words and refuse it.
    QTest::newRow("12 words, breaks and double spaces") << "  a b  c\nd e f\n\ng h i j k  l \n" << true;
}

void TestRecoverImport::phraseMustHoldTwelveWords()
{
    QFETCH(QString, phrase);
    QFETCH(bool, accepted);
    // The message is compared in English below, so the language is fixed first and does not depend
    // on what ran before.
    text::Localization::instance().setLanguage(text::Language::English);
    const auto error = recoveryPhraseError(phrase);
    // An empty optional means the phrase is accepted, hence the negation. The text is compared for
    // refused rows only, since an accepted one has none.
    QCOMPARE(!error.has_value(), accepted);
    if (error)
        QCOMPARE(*error, QStringLiteral("The phrase must contain exactly 12 words"));
}

// Tries a phrase one word short, which must stop in the form, then the full phrase with odd
// spacing, which must reach the engine character for character.
void TestRecoverImport::recoverySendsThePhraseUnchanged()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("forgotten-password"));
    QStringList words = f.engine().profiles().back().recoveryPhrase.split(QLatin1Char(' '));
    // The first six words are joined by double spaces, then comes a line break, then the rest with
    // single spaces. Any tidying of the phrase before sending would change this string and fail
    // the last comparison.
    const QString typed = words.mid(0, 6).join(QStringLiteral("  ")) + QLatin1Char('\n') + words.mid(6).join(QLatin1Char(' '));
    f.startSettled();
    RecoverScreen r(*f.container);
    r.show();
    QTest::keyClicks(r.emailField()->lineEdit(), QStringLiteral("ada@example.org"));
    r.phraseField()->edit()->setPlainText(words.mid(0, 11).join(QLatin1Char(' ')));
    QTest::keyClicks(r.passwordField()->lineEdit(), QStringLiteral("a brand new password"));
    QTest::keyClicks(r.confirmField()->lineEdit(), QStringLiteral("a brand new password"));
    // Clears what the start-up sent, so the requests found later come from the two submits alone.
    f.engine().clearRequests();
    QTest::mouseClick(r.submitButton(), Qt::LeftButton);
    QCOMPARE(r.phraseField()->errorText(), QStringLiteral("The phrase must contain exactly 12 words"));
    QVERIFY(f.engine().requestsTo(QStringLiteral("/auth/recover")).empty());

    // setPlainText replaces the eleven words. The address and both passwords stay as typed, so the
    // phrase is all that differs between the two tries.
    r.phraseField()->edit()->setPlainText(typed);
    QTest::mouseClick(r.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    const auto body = f.engine().requestsTo(QStringLiteral("/auth/recover")).front().json.as_object();
    QCOMPARE(QString::fromStdString(std::string(body.at("recovery_phrase").as_string())), typed);
    // The signed-in state can appear before the submit has run to its end. Waiting for the button
    // to go idle lets it finish before the screen is destroyed at the end of the test.
    QVERIFY(waitUntil([&] { return !r.submitButton()->busy(); }));
}

// Registration wants a dot after the "@"; recovery only an "@", so an address made
// elsewhere can still be recovered. Surrounding spaces are removed before sending.
void TestRecoverImport::recoveryTakesAnAddressRegistrationRefuses()
{
    AuthFixture f;
    // "ada@localhost" has an "@" but no dot after it, which is the difference between the two
    // screens' rules.
    f.engine().addProfile(QStringLiteral("ada@localhost"), QStringLiteral("Ada"), QStringLiteral("forgotten-password"));
    const QString phrase = f.engine().profiles().back().recoveryPhrase;
    f.startSettled();

    RegisterScreen reg(*f.container);
    reg.show();
    QTest::keyClicks(reg.emailField()->lineEdit(), QStringLiteral(" ada@localhost "));
    // The other registration fields are left empty, as the test looks at the error on the e-mail
    // field alone.
    reg.submit();
    QCOMPARE(reg.emailField()->errorText(), QStringLiteral("Invalid e-mail address"));

    RecoverScreen r(*f.container);
    r.show();
    QTest::keyClicks(r.emailField()->lineEdit(), QStringLiteral(" ada@localhost "));
    r.phraseField()->edit()->setPlainText(phrase);
    QTest::keyClicks(r.passwordField()->lineEdit(), QStringLiteral("a brand new password"));
    QTest::keyClicks(r.confirmField()->lineEdit(), QStringLiteral("a brand new password"));
    f.engine().clearRequests();
    r.submit();
    QVERIFY(r.emailField()->errorText().isEmpty());
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    const auto body = f.engine().requestsTo(QStringLiteral("/auth/recover")).front().json.as_object();
    // Typed with a space on each side, the address must arrive without them. The phrase is treated
    // the other way: it goes out exactly as typed.
    QCOMPARE(body.at("email").as_string(), "ada@localhost");
    QVERIFY(waitUntil([&] { return !r.submitButton()->busy(); }));
}

void TestRecoverImport::importSendsPasswordThenFile()
{
    AuthFixture f;
    enginedouble::AuthDouble source;
    // An id with a slash and a space, to show that such an id comes through the import and the
    // unlock unchanged; it is compared with the signed-in account below.
    const QString id = source.addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("backup-password"),
                                         QStringLiteral("profile/with spaces"));
    const QString path = writeBackup(f, QStringLiteral("ada.tsybak"), source.exportBackup(id));
    QueuedPicker picker;
    *picker.answers << path;
    f.container->overrideWith(backupFilePickerProvider, [p = picker.picker()](cells::Ref) { return p; });
    f.startSettled();
    ImportProfileScreen s(*f.container);
    s.show();
    // The button depends on the file: it is off with none chosen and on once there is one, even
    // though the password is still empty at that point.
    QVERIFY(!s.submitButton()->isEnabled());
    QTest::mouseClick(s.chooseButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return s.chosenFile().has_value(); }));
    // The button shows the file name without its directory, while chosenFile() holds the full
    // path.
    QCOMPARE(s.chooseButton()->text(), QStringLiteral("ada.tsybak"));
    QVERIFY(s.submitButton()->isEnabled());
    QTest::keyClicks(s.passwordField()->lineEdit(), QStringLiteral("backup-password"));
    // Return in the password field submits the form, so this test covers the import without a
    // click on the button.
    QTest::keyClick(s.passwordField()->lineEdit(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    QCOMPARE(signedIn(f.state())->account.id, id);
    const auto uploads = f.engine().requestsTo(QStringLiteral("/auth/profiles/import"));
    QCOMPARE(int(uploads.size()), 1);
    // The lists are compared in order: the password must come before the file in the form, not
    // just be present.
    QCOMPARE(uploads.front().formFields, (QStringList{QStringLiteral("password"), QStringLiteral("file")}));
}

void TestRecoverImport::importNeedsAFileAndAPassword()
{
    AuthFixture f;
    auto screen = importScreenWithBackup(f);
    QVERIFY(screen);
    ImportProfileScreen &s = *screen;
    f.engine().clearRequests();
    // Called directly: with a file chosen the button is enabled, so the empty password has to be
    // caught by importProfile() itself.
    s.importProfile(); // empty password: nothing happens
    QVERIFY(!s.submitButton()->busy());
    // A request would go out through the event loop, so the loop gets 20 ms to run before its
    // absence is checked. Without the wait the check could pass too early.
    QTest::qWait(20);
    QVERIFY(f.engine().requests().empty());
    QVERIFY(s.errorSlot()->error().isEmpty());
}

// A refused upload, in French: the catalogue's text in the form's error slot, still signed
// out, the chosen file and the typed password kept; the next try uploads again.
void TestRecoverImport::failedImportKeepsTheFileAndThePassword()
{
    AuthFixture f;
    auto screen = importScreenWithBackup(f);
    QVERIFY(screen);
    ImportProfileScreen &s = *screen;
    // The screen already exists when the language changes, so the error has to be worded in the
    // language current at the time of the failure.
    text::Localization::instance().setLanguage(text::Language::French);
    QTest::keyClicks(s.passwordField()->lineEdit(), QStringLiteral("backup-password"));
    f.engine().clearRequests();
    // Only one POST is made to fail. The second click below therefore goes through with nothing to
    // reset.
    testing::failOnce(*f.server, QStringLiteral("POST"), QStringLiteral("/auth/profiles/import"), testing::Fault::internal);
    QTest::mouseClick(s.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !s.errorSlot()->error().isEmpty(); }));
    QCOMPARE(s.errorSlot()->error(), testing::expectedText(testing::Fault::internal));
    QVERIFY(!testing::engineWordsShownRaw(&s));
    QVERIFY(!s.submitButton()->busy() && s.submitButton()->isEnabled());
    QVERIFY(!signedIn(f.state()));
    // No unlock may follow a refused upload, as there is no imported profile to unlock.
    QVERIFY(f.engine().requestsTo(QStringLiteral("/auth/unlock")).empty());
    QCOMPARE(s.passwordField()->text(), QStringLiteral("backup-password"));
    QCOMPARE(s.chooseButton()->text(), QStringLiteral("ada.tsybak"));
    QTest::mouseClick(s.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    // The refused upload never reached the profiles: the second one brought the backup in.
    QCOMPARE(int(f.engine().requestsTo(QStringLiteral("/auth/profiles/import")).size()), 1);
}

void TestRecoverImport::cancelledDialogKeepsTheEarlierFile()
{
    AuthFixture f;
    QueuedPicker picker;
    // One byte is enough for a backup here, because the test only chooses files and never starts
    // an import.
    const QString first = writeBackup(f, QStringLiteral("first.tsybak"), "x");
    *picker.answers << first << QString();
    f.container->overrideWith(backupFilePickerProvider, [p = picker.picker()](cells::Ref) { return p; });
    f.startSettled();
    ImportProfileScreen s(*f.container);
    s.show();
    QCOMPARE(s.chooseButton()->text(), QStringLiteral("Choose a backup…"));
    QTest::mouseClick(s.chooseButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return s.chosenFile().has_value(); }));
    QTest::mouseClick(s.chooseButton(), Qt::LeftButton);
    // An empty queue shows that the second dialog has been answered, but not that the screen has
    // dealt with the answer. The short wait after it leaves time for a wrong change of the file to
    // show up.
    QVERIFY(waitUntil([&] { return picker.answers->isEmpty(); }));
    QTest::qWait(10);
    QCOMPARE(s.chosenFile(), std::optional<QString>(first));
    QCOMPARE(s.chooseButton()->text(), QStringLiteral("first.tsybak"));
}

// An import is two calls, an upload and then an unlock. Here the upload succeeds and the unlock
// fails once, so the next try has to start from the unlock.
void TestRecoverImport::retryAfterFailedUnlockOnlyUnlocks()
{
    AuthFixture f;
    auto screen = importScreenWithBackup(f);
    QVERIFY(screen);
    ImportProfileScreen &s = *screen;
    QTest::keyClicks(s.passwordField()->lineEdit(), QStringLiteral("backup-password"));
    f.engine().failNextUnlock(1);
    QTest::mouseClick(s.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !s.errorSlot()->error().isEmpty(); }));
    // The expected text is built from the same kind of exception, a 503 with the code
    // "engine_busy", so the test follows the catalogue's wording instead of repeating it.
    QCOMPARE(s.errorSlot()->error(),
             kit::errorMessage(text::AppLocalizations{text::Language::English},
                               engine::ApiException(QStringLiteral("engine_busy"), 503, QStringLiteral("try again"))));
    QVERIFY(!s.submitButton()->busy());
    QVERIFY(!signedIn(f.state()));
    // The second try does not upload the backup again (the engine already holds it).
    QTest::mouseClick(s.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    // Counts over both tries: one upload, from the first, and two unlocks, one refused and one
    // accepted.
    QCOMPARE(int(f.engine().requestsTo(QStringLiteral("/auth/profiles/import")).size()), 1);
    QCOMPARE(int(f.engine().requestsTo(QStringLiteral("/auth/unlock")).size()), 2);
}

// The user picks another backup while the first one is being imported: the kept
// profile id belongs to the first file, so the next try uploads the second one.
void TestRecoverImport::anotherFileChosenDuringAnImportIsUploaded()
{
    AuthFixture f;
    enginedouble::AuthDouble source;
    const QString ada = source.addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("ada-password-12"));
    const QString bea = source.addProfile(QStringLiteral("bea@example.org"), QStringLiteral("Bea"), QStringLiteral("bea-password-12"));
    QueuedPicker picker;
    *picker.answers << writeBackup(f, QStringLiteral("ada.tsybak"), source.exportBackup(ada))
                    << writeBackup(f, QStringLiteral("bea.tsybak"), source.exportBackup(bea));
    f.container->overrideWith(backupFilePickerProvider, [p = picker.picker()](cells::Ref) { return p; });
    f.startSettled();
    ImportProfileScreen s(*f.container);
    s.show();
    QTest::mouseClick(s.chooseButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return s.chosenFile().has_value(); }));

    QTest::keyClicks(s.passwordField()->lineEdit(), QStringLiteral("ada-password-12"));
    // With the first unlock refused, Ada's import ends signed out although her upload succeeded.
    // That is the state in which a retry normally skips the upload, and here it must not.
    f.engine().failNextUnlock(1);
    // The delay of 300 ms keeps the upload open long enough to choose another file. setDelay takes
    // the full path with "/api/v1", while requestsTo takes the part after it.
    f.server->setDelay("POST", QStringLiteral("/api/v1/auth/profiles/import"), std::chrono::milliseconds(300));
    QTest::mouseClick(s.submitButton(), Qt::LeftButton);
    // Waits until the upload is the latest request the server has seen, so that the next click
    // falls within the import. The list is checked for being empty first, as back() needs an
    // element.
    QVERIFY(waitUntil([&] {
        return !f.server->requests().isEmpty() && f.server->requests().back().path.endsWith(QLatin1String("/auth/profiles/import"));
    }));
    QTest::mouseClick(s.chooseButton(), Qt::LeftButton); // while the upload runs
    QVERIFY(waitUntil([&] { return s.chosenFile() && s.chosenFile()->endsWith(QLatin1String("bea.tsybak")); }));
    // The first import must be over before the next try; its result arrives after Bea's file was
    // chosen and must not be tied to that file.
    QVERIFY(waitUntil([&] { return !s.submitButton()->busy(); }));
    QVERIFY(!signedIn(f.state()));
    f.server->setDelay("POST", QStringLiteral("/api/v1/auth/profiles/import"), std::chrono::milliseconds(0));

    // keyClicks adds to what is in the field, so Ada's password has to be removed first.
    s.passwordField()->lineEdit()->clear();
    QTest::keyClicks(s.passwordField()->lineEdit(), QStringLiteral("bea-password-12"));
    QTest::mouseClick(s.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    QCOMPARE(signedIn(f.state())->account.email, QStringLiteral("bea@example.org"));
    const auto imports = f.engine().requestsTo(QStringLiteral("/auth/profiles/import"));
    // One upload for Ada and one for Bea. A retry that reused the kept id would leave this at 1
    // and try to unlock Ada's profile with Bea's password.
    QCOMPARE(int(imports.size()), 2);
}

void TestRecoverImport::changePasswordRefusesShortPasswordsBeforeSending()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("correct-password"));
    auto c = f.startSettled();
    run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("correct-password")));
    QWidget host;
    host.resize(800, 600);
    host.show();
    auto *d = new ChangePasswordDialog(*f.container, &host);
    // The dialog deletes itself once closed, which is why it is made with new. After `closed`
    // turns true `d` must not be used, and the checks that follow read only `result` and the host.
    d->setAttribute(Qt::WA_DeleteOnClose);
    bool closed = false;
    // -1 is neither Accepted (1) nor Rejected (0), so a result that was never set cannot pass for
    // either.
    int result = -1;
    // openAndWait finishes only when the dialog closes, so it runs in a spawned task while the
    // test goes on typing. `result` is set before `closed`, so it can be read as soon as `closed`
    // is true.
    tsy::async::spawn(QStringLiteral("dialog"), [d, &closed, &result]() -> QCoro::Task<> {
        result = co_await tsy::async::openAndWait(d);
        closed = true;
    });
    QTest::keyClicks(d->currentField()->lineEdit(), QStringLiteral("correct-password"));
    // "elevenchars" has 11 characters, one below the limit. The "!" added later to both fields
    // makes it 12, the shortest length accepted.
    QTest::keyClicks(d->newField()->lineEdit(), QStringLiteral("elevenchars"));
    QTest::keyClicks(d->confirmField()->lineEdit(), QStringLiteral("elevenchars"));
    f.engine().clearRequests();
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    QCOMPARE(d->newField()->errorText(), QStringLiteral("At least 12 characters. A phrase of several words works best."));
    QTest::qWait(20);
    QVERIFY(f.engine().requestsTo(QStringLiteral("/auth/password")).empty());
    // Twelve are accepted, and a success closes the dialog with a message.
    QTest::keyClicks(d->newField()->lineEdit(), QStringLiteral("!"));
    QTest::keyClicks(d->confirmField()->lineEdit(), QStringLiteral("!"));
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return closed; }));
    QCOMPARE(result, int(QDialog::Accepted));
    // The message is looked for in the host, since it has to stay visible after the dialog has
    // gone.
    QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(&host) != nullptr; }));
    QCOMPARE(kit::Snackbar::shownIn(&host)->text(), QStringLiteral("Password changed"));
}

// The dialog asks for no e-mail: a refused current password is told as such, in the
// language, not as the sign-in's "Wrong e-mail or password.".
void TestRecoverImport::changePasswordFailureKeepsTheDialog_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<QString>("told");
    QTest::newRow("English") << false << "The current password is wrong.";
    QTest::newRow("French") << true << "Le mot de passe actuel est incorrect.";
}

void TestRecoverImport::changePasswordFailureKeepsTheDialog()
{
    QFETCH(bool, french);
    QFETCH(QString, told);
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("correct-password"));
    auto c = f.startSettled();
    run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("correct-password")));
    // Signing in takes the account's language; the dialog opens in the one under test.
    text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
    QWidget host;
    host.resize(800, 600);
    host.show();
    ChangePasswordDialog d(*f.container, &host);
    d.show();
    QTest::keyClicks(d.currentField()->lineEdit(), QStringLiteral("wrong"));
    // At 17 characters the new password passes the length check, so the request is sent and the
    // refusal comes from the engine, over the current password.
    QTest::keyClicks(d.newField()->lineEdit(), QStringLiteral("a new password 12"));
    QTest::keyClicks(d.confirmField()->lineEdit(), QStringLiteral("a new password 12"));
    QTest::keyClick(d.confirmField()->lineEdit(), Qt::Key_Return);
    // Both conditions are needed: the button may be enabled before anything has been sent, and a
    // recorded request alone does not mean the dialog has handled the answer.
    QVERIFY(waitUntil([&] { return d.saveButton()->isEnabled() && !f.engine().requestsTo(QStringLiteral("/auth/password")).empty(); }));
    QVERIFY(d.isVisible());
    QCOMPARE(d.currentField()->text(), QStringLiteral("wrong"));
    // The message may appear in the dialog or in its host, and either will do. If both show one,
    // the dialog's is the one compared.
    QVERIFY(kit::Snackbar::shownIn(&d) != nullptr || kit::Snackbar::shownIn(&host) != nullptr);
    kit::Snackbar *shown = kit::Snackbar::shownIn(&d) ? kit::Snackbar::shownIn(&d) : kit::Snackbar::shownIn(&host);
    QCOMPARE(shown->text(), told);
    // The language belongs to the shared Localization instance, not to the fixture, so the French
    // row sets it back for whatever runs next.
    text::Localization::instance().setLanguage(text::Language::English);
}

// Supplies main() and runs the slots. The .moc file is included below because the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_MAIN(TestRecoverImport)
#include "tst_recover_import.moc"
