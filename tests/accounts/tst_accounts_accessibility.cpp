// The sign-in screens as a screen reader and a keyboard meet them: the welcome, the choice of
// a profile, the registration and its recovery phrase, the sign-in and the lock, each named
// with the focus where the user arrives; each form error said once, its field marked.
#include "a11y_walk.h"
#include "auth_fixture.h"
#include "frame_fixture.h"

#include "accounts/login_screen.h"
#include "accounts/register_screen.h"
#include "kit/a11y/accessibility.h"
#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/widgets/buttons.h"
#include "shell/frame/app_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <vector>

using namespace tsy;
using namespace tsy::testing;

namespace {

// Both welcome and chooseProfile open the same location; whether the page greets a newcomer or
// lists profiles depends on the fixture that roadScreens() builds for the stop.
enum class Stop { welcome, chooseProfile, registration, recoveryPhrase, login, unlock };

// Types one password into both password fields, so a mismatch between them cannot be the error
// under test. An empty name sends no key and leaves that field untouched.
void fillRegistration(accounts::RegisterScreen *r, const QString &name, const QString &email, const QString &password)
{
    QTest::keyClicks(r->nameField()->lineEdit(), name);
    QTest::keyClicks(r->emailField()->lineEdit(), email);
    QTest::keyClicks(r->passwordField()->lineEdit(), password);
    QTest::keyClicks(r->confirmField()->lineEdit(), password);
}

// Brings the fixture to `stop`; the widget whose tree a reader walks there.
QWidget *reach(Stop stop, ScreenFixture &f)
{
    if (stop == Stop::unlock) {
        // The cast is unchecked, so the caller must pass a FrameFixture for this stop.
        // roadScreens() does, since it builds a plain AuthFixture for welcome alone.
        auto &ff = static_cast<FrameFixture &>(f);
        ff.signInAndShow();
        // The window has to be active first: QApplication::focusWidget() is null without a focused
        // window, and the Ctrl+L below is sent to that widget.
        if (!activate(f.window))
            return nullptr;
        QTest::qWait(20);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        // The lock has no page type of its own: the shortcut replaces the frame with a
        // LoginScreen, and its appearance is the sign that the lock is complete.
        if (!waitUntil([&] { return f.page<accounts::LoginScreen>() != nullptr; }))
            return nullptr;
        return f.window;
    }
    f.startSettled();
    // The recovery phrase has no location here. It is reached through the registration form, which
    // is then filled in and submitted below.
    const QString where = stop == Stop::login ? kit::locations::login()
                          : stop == Stop::registration || stop == Stop::recoveryPhrase ? kit::locations::registration()
                                                                                       : kit::locations::welcome();
    if (!f.show(where) || !activate(f.window))
        return nullptr;
    if (stop == Stop::recoveryPhrase) {
        auto *r = f.page<accounts::RegisterScreen>();
        QTest::qWait(20);
        fillRegistration(r, QStringLiteral("Grace"), QStringLiteral("grace@example.org"),
                         QStringLiteral("a long enough password"));
        // The terms must be accepted, or the submission ends in the terms error that
        // formErrorsAreAnnouncedOnce() checks and no phrase is shown.
        r->termsBox()->setChecked(true);
        r->submitButton()->setFocus();
        QTest::keyClick(r->submitButton(), Qt::Key_Return);
        // The pointer is tested first because the phrase view may not exist yet while the
        // registration is still waiting for its answer.
        if (!waitUntil([&] { return r->phraseView() && r->phraseView()->isVisible(); }))
            return nullptr;
    }
    return f.window;
}

} // namespace

// QFETCH reads the stop back through QVariant, which needs this declaration. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Stop)

class TestAccountsAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With animations off, focus and visibility are checked on the final page and not in the
    // middle of a transition.
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Every sign-in screen: nothing that takes the focus is nameless, the focus is where the
    // user arrives, and the page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        // The values follow the order stop, heading, first focus, under the column names that
        // roadScreens() fetches.
        QTest::newRow("welcome") << Stop::welcome << "Welcome" << "Create a profile";
        QTest::newRow("choose your profile") << Stop::chooseProfile << "Choose your profile" << "Profiles";
        QTest::newRow("registration") << Stop::registration << "Create your local profile" << "Display name";
        QTest::newRow("recovery phrase") << Stop::recoveryPhrase << "Your recovery phrase" << "Copy";
        QTest::newRow("login") << Stop::login << "Sign in" << "E-mail address";
        QTest::newRow("unlock") << Stop::unlock << "Profile locked" << "Password";
    }
    void roadScreens()
    {
        QFETCH(Stop, stop);
        QFETCH(QString, heading);
        QFETCH(QString, firstFocus);
        // Built before the fixture, so it exists before the first page is shown and is destroyed
        // after the window.
        A11yEvents events;
        // Welcome with no profile yet; every other stop has one.
        std::unique_ptr<ScreenFixture> fixture;
        if (stop == Stop::welcome)
            fixture = std::make_unique<AuthFixture>();
        else
            fixture = std::make_unique<FrameFixture>();
        QWidget *root = reach(stop, *fixture);
        // A null root means that a step on the way to the stop failed, so the arrival is not
        // judged on the wrong page.
        QVERIFY(root);
        verifyArrival(root, firstFocus, heading);
    }

    // Each error of the sign-in and registration forms is said once, and a field in
    // error is marked so.
    void formErrorsAreAnnouncedOnce_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("invalidField"); // the field marked invalid, if any
        QTest::newRow("login: invalid e-mail") << false << "ada" << "x" << false << "Invalid e-mail address" << "E-mail address";
        QTest::newRow("login: password required") << false << "ada@example.org" << "" << false << "Required" << "Password";
        // A refusal by the engine concerns the pair of e-mail and password, so this row names no
        // field and both must stay unmarked.
        QTest::newRow("login: refused") << false << "ada@example.org" << "wrong-password" << false << "Wrong e-mail or password." << "";
        QTest::newRow("register: name required") << true << "grace@example.org" << "a long enough password" << true << "Required"
                                                 << "Display name";
        // This address has an @ but no dot in its host, while the login row above fails for want
        // of the @ itself.
        QTest::newRow("register: invalid e-mail") << true << "grace@localhost" << "a long enough password" << true
                                                  << "Invalid e-mail address" << "E-mail address";
        QTest::newRow("register: terms") << true << "grace@example.org" << "a long enough password" << false
                                         << "You must accept the terms of use." << "";
    }
    void formErrorsAreAnnouncedOnce()
    {
        QFETCH(bool, registration);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, terms);
        QFETCH(QString, announced);
        QFETCH(QString, invalidField);
        A11yEvents events;
        FrameFixture f;
        f.startSettled();
        QVERIFY(f.show(registration ? kit::locations::registration() : kit::locations::login()));
        QVERIFY(activate(f.window));
        QTest::qWait(20);
        std::vector<kit::FieldFrame *> fields;
        kit::BusyButton *submit = nullptr;
        if (registration) {
            auto *r = f.page<accounts::RegisterScreen>();
            // The table has no column for the name. The row that expects "Display name" to be
            // marked is the one that leaves it blank.
            const bool nameRequired = invalidField == QLatin1String("Display name");
            fillRegistration(r, nameRequired ? QString() : QStringLiteral("Grace"), email, password);
            r->termsBox()->setChecked(terms);
            submit = r->submitButton();
            fields = {r->nameField(), r->emailField(), r->passwordField(), r->confirmField()};
        } else {
            auto *l = f.page<accounts::LoginScreen>();
            QTest::keyClicks(l->emailField()->lineEdit(), email);
            QTest::keyClicks(l->passwordField()->lineEdit(), password);
            submit = l->submitButton();
            fields = {l->emailField(), l->passwordField()};
        }
        // The focus is moved off the fields first. When a marked field has it at the end, the form
        // must have put it there.
        submit->setFocus();
        // Whatever was announced while typing and moving the focus is dropped, so the count below
        // covers the submission alone.
        events.clear();
        QTest::keyClick(submit, Qt::Key_Return);
        // The refused login needs an answer from the engine before it is announced, hence a wait
        // instead of an immediate check.
        QTRY_VERIFY_WITH_TIMEOUT(events.announcements().join(QLatin1Char('\n')).contains(announced), 3000);
        // Leaves time for a second announcement of the same error to arrive, which the count would
        // then catch.
        QTest::qWait(50);
        int times = 0;
        for (const auto &said : events.announcements())
            times += said.startsWith(announced) ? 1 : 0;
        QCOMPARE(times, 1);
        for (auto *field : fields) {
            const bool marked = kit::a11y::isInvalid(field->input());
            // Checks both directions: the named field must be marked and the others must not. For
            // "register: name required" the name field is marked, while the e-mail, password and
            // confirmation fields are not.
            QCOMPARE(marked, field->label()->text() == invalidField);
            if (marked) {
                // The error must also open the field's own description, so that a user who comes
                // back to the field hears it again.
                QVERIFY(a11yNode(field->input()).description.startsWith(announced));
                QVERIFY(field->input()->hasFocus());
            }
        }
    }
};

// Q_OBJECT is used in a .cpp file here, so the generated .moc has to be included after the class
// it describes.
QTEST_MAIN(TestAccountsAccessibility)
#include "tst_accounts_accessibility.moc"
