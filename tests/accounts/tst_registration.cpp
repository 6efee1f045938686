// Registration with the recovery phrase, the strength meter, and the whole road
// from the start-up page to a signed-in page and back, through the real widgets.
#include "auth_fixture.h"
#include "failed_calls.h"

#include "kit/forms/form_field.h"
#include "accounts/login_screen.h"
#include "accounts/register_screen.h"
#include "profile/onboarding_wizard.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "accounts/strength_meter.h"
#include "accounts/welcome_screen.h"
#include "shell/frame/app_frame.h"
#include "kit/legal/legal.h"
#include "shell/router/routes.h"
#include "kit/theme/theme.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QPushButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::accounts;
using tsy::testing::AuthFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

// Types key by key, so the fields see the same edits a user would make. The password goes into the
// confirmation field too, so this helper cannot produce a mismatch; a test that wants one types
// into the fields itself. Key clicks add to what a field already holds, so the form should be
// empty. Ticking the terms and submitting are left to the caller.
void fillRegistration(RegisterScreen &r, const QString &name, const QString &email, const QString &password)
{
    QTest::keyClicks(r.nameField()->lineEdit(), name);
    QTest::keyClicks(r.emailField()->lineEdit(), email);
    QTest::keyClicks(r.passwordField()->lineEdit(), password);
    QTest::keyClicks(r.confirmField()->lineEdit(), password);
}

// Read from the container on each call, so it can be polled inside waitUntil while the router
// moves.
QString currentLocation(AuthFixture &f)
{
    return f.container->read(kit::routerProvider)->router->location();
}

// Shows the router's view and goes to the initial location.
QWidget *showRouter(AuthFixture &f)
{
    // The view is sized and shown before start(), so pages appear in a laid-out window that can
    // take mouse clicks. Callers poll for the location they expect afterwards instead of comparing
    // it straight away.
    auto router = f.container->read(kit::routerProvider);
    QWidget *view = router->router->view();
    view->resize(1100, 800);
    view->show();
    router->router->start();
    return view;
}

// Gives the current page as a W, or null when there is no page or it holds no W. That makes it
// usable as a waitUntil condition: it stays null until the router has reached the wanted screen.
template <class W>
W *currentPageAs(AuthFixture &f)
{
    auto *page = f.container->read(kit::routerProvider)->router->currentPage();
    if (!page)
        return nullptr;
    if (auto *w = qobject_cast<W *>(page))
        return w;
    // The router's page may be a wrapper around the screen, so the search goes on through its
    // descendants, and the first match wins.
    return page->findChild<W *>();
}

} // namespace

// Qt Test runs the private slots as tests in the order declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Fixtures and widgets are local to a slot, but
// the clipboard, the language and the installed routes belong to the process and outlive it, so a
// test that changes the language puts it back.
class TestRegistration : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the first test. The tests that go through the router need the paths to
        // lead to real pages.
        shell::installRoutes();
    }

    void untickedTermsSendNothing();
    void invalidFieldsComeBeforeTheTerms();
    void phraseChipsAndContinue();
    void readersPressCreatesTheAccount();
    void leavingThePhraseClearsTheClipboard();
    void copiedPhraseIsSecretAndExpires_data();
    void copiedPhraseIsSecretAndExpires();
    void readTheTermsOpensThemOnTop();

    void meterSendsOneRequestPerPause();
    void meterDropsAnswersForOlderText();
    void failedCheckShowsNoLevel();
    void meterLevels_data();
    void meterLevels();
    void newPasswordRuleCountsUtf16();
    void passwordFieldShowHideToggle_data();
    void passwordFieldShowHideToggle();

    void wholeRoad();
};

void TestRegistration::untickedTermsSendNothing()
{
    AuthFixture f;
    f.startSettled();
    RegisterScreen r(*f.container);
    r.show();
    fillRegistration(r, QStringLiteral("  Ada  "), QStringLiteral(" ada@example.org  "), QStringLiteral(" a long enough password "));
    // Drops what was recorded during start-up and typing, so the checks below see just what the
    // clicks cause.
    f.engine().clearRequests();
    QTest::mouseClick(r.submitButton(), Qt::LeftButton);
    // The refusal is made on the spot, without asking the engine, so the message can be compared
    // right after the click.
    QCOMPARE(r.errorSlot()->error(), QStringLiteral("You must accept the terms of use."));
    // A request that must not happen cannot be waited for. The event loop gets 20 ms in which a
    // wrongly started one would reach the double.
    QTest::qWait(20);
    QVERIFY(f.engine().requestsTo(QStringLiteral("/auth/register")).empty());
    // Ticked: the name and the e-mail are trimmed, the passwords go as typed.
    r.termsBox()->setChecked(true);
    QTest::mouseClick(r.submitButton(), Qt::LeftButton);
    // The second press removes the old message at once, before the engine has answered.
    QVERIFY(r.errorSlot()->error().isEmpty());
    QVERIFY(waitUntil([&] { return !f.engine().requestsTo(QStringLiteral("/auth/register")).empty(); }));
    const auto body = f.engine().requestsTo(QStringLiteral("/auth/register")).front().json.as_object();
    QCOMPARE(body.at("display_name").as_string(), "Ada");
    QCOMPARE(body.at("email").as_string(), "ada@example.org");
    QCOMPARE(body.at("password").as_string(), " a long enough password ");
    QCOMPARE(body.at("confirm_password").as_string(), " a long enough password ");
    QCOMPARE(body.at("locale").as_string(), "en");
    QCOMPARE(body.at("accept_terms").as_bool(), true);
}

// The terms box stays unticked throughout, yet the error slot must remain empty at the end: the
// field checks stop the submission first, and the message about the terms is held back until the
// fields are valid.
void TestRegistration::invalidFieldsComeBeforeTheTerms()
{
    AuthFixture f;
    f.startSettled();
    RegisterScreen r(*f.container);
    r.show();
    // One fault per field. Three spaces count as nothing once trimmed; the address has an at sign
    // but no dot in its domain; "elevenchars" is 11 characters, one short of the 12 required; the
    // confirmation differs from the password.
    QTest::keyClicks(r.nameField()->lineEdit(), QStringLiteral("   "));
    QTest::keyClicks(r.emailField()->lineEdit(), QStringLiteral("ada@localhost"));
    QTest::keyClicks(r.passwordField()->lineEdit(), QStringLiteral("elevenchars"));
    QTest::keyClicks(r.confirmField()->lineEdit(), QStringLiteral("different"));
    QTest::mouseClick(r.submitButton(), Qt::LeftButton);
    QCOMPARE(r.nameField()->errorText(), QStringLiteral("Required"));
    QCOMPARE(r.emailField()->errorText(), QStringLiteral("Invalid e-mail address"));
    QCOMPARE(r.passwordField()->errorText(), QStringLiteral("At least 12 characters. A phrase of several words works best."));
    QCOMPARE(r.confirmField()->errorText(), QStringLiteral("Passwords do not match"));
    QVERIFY(r.errorSlot()->error().isEmpty());
}

void TestRegistration::phraseChipsAndContinue()
{
    AuthFixture f;
    f.startSettled();
    RegisterScreen r(*f.container);
    r.show();
    fillRegistration(r, QStringLiteral("Ada"), QStringLiteral("ada@example.org"), QStringLiteral("a long enough password"));
    r.termsBox()->setChecked(true);
    QTest::mouseClick(r.submitButton(), Qt::LeftButton);
    // Registration is answered asynchronously, and phraseView() stays null until the account
    // exists.
    QVERIFY(waitUntil([&] { return r.phraseView() != nullptr; }));
    auto *view = r.phraseView();
    // The expected words come from the newest profile in the double, so the chips are checked
    // against what the engine really handed out and not against a fixed text.
    const QStringList words = f.engine().profiles().back().recoveryPhrase.split(QLatin1Char(' '));
    QStringList expected;
    // Chips count from 1 while the list counts from 0: the word at index 0 is shown as "1. "
    // followed by that word, the one at index 11 as "12. ".
    for (int i = 0; i < 12; ++i)
        expected << QStringLiteral("%1. %2").arg(i + 1).arg(words.at(i));
    QCOMPARE(view->chipTexts(), expected);
    // Continue stays locked until the user has confirmed that the phrase is stored. Copying it,
    // just below, does not replace that confirmation.
    QVERIFY(!view->continueButton()->isEnabled());
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), f.engine().profiles().back().recoveryPhrase);
    view->storedBox()->setChecked(true);
    QVERIFY(view->continueButton()->isEnabled());
    QTest::mouseClick(view->continueButton(), Qt::LeftButton);
    // The press on Continue empties the clipboard itself. The screen is still alive here, so its
    // destruction cannot be what did it.
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    // After Continue the user is still signed in, but the state no longer carries the phrase. The
    // first half of the check also guards the dereference in the second.
    const AuthState s = f.state();
    QVERIFY(signedIn(s) && !signedIn(s)->recoveryPhrase);
}

// A reader's "Press" is the click a pointer makes: once is enough to reach the phrase.
void TestRegistration::readersPressCreatesTheAccount()
{
    AuthFixture f;
    f.startSettled();
    RegisterScreen r(*f.container);
    r.show();
    fillRegistration(r, QStringLiteral("Ada"), QStringLiteral("ada@example.org"), QStringLiteral("a long enough password"));
    r.termsBox()->setChecked(true);
    // Qt owns the accessible interface and keeps it in its cache, so it is not deleted here.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(r.submitButton());
    QVERIFY(button && button->actionInterface());
    // Asking for an action the button does not offer could pass silently, so the offer is checked
    // first. A missing action then fails here and not as a timeout further down.
    QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The action was sent once. A button that needed a second press would let this wait run out.
    QVERIFY(waitUntil([&] { return r.phraseView() != nullptr; }));
}

// Builds the phrase view on its own, without a registration, so the end of a scope stands for
// leaving the page.
void TestRegistration::leavingThePhraseClearsTheClipboard()
{
    AuthFixture f;
    f.startSettled();
    const QString phrase = QStringLiteral("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12");
    {
        // The closing brace destroys the view, and that destruction is what must clear the
        // clipboard. The check therefore sits outside the block.
        RecoveryPhraseView view(*f.container, phrase);
        QStringList expected;
        // A single arg() call fills both places marked %1, so 3 gives "3. w3".
        for (int i = 1; i <= 12; ++i)
            expected << QStringLiteral("%1. w%1").arg(i);
        QCOMPARE(view.chipTexts(), expected);
        QTest::mouseClick(view.copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), phrase);
    }
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    // Something else the user copied meanwhile is left alone.
    {
        // The order matters: the view copies first and the other text replaces it while the view
        // is alive. On leaving, the view must notice that the clipboard no longer holds its
        // phrase.
        RecoveryPhraseView view(*f.container, phrase);
        QTest::mouseClick(view.copyButton(), Qt::LeftButton);
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("something else"));
}

void TestRegistration::copiedPhraseIsSecretAndExpires_data()
{
    // The column is used twice: as the text put on the clipboard after the phrase, and as the text
    // expected there once the lifetime has run out.
    QTest::addColumn<QString>("copiedMeanwhile"); // empty: nothing else copied
    QTest::newRow("left as copied: cleared") << QString();
    QTest::newRow("replaced by the user: kept") << QStringLiteral("something else");
}

// Clipboard managers are told the phrase is a secret, and it does not outstay its lifetime.
void TestRegistration::copiedPhraseIsSecretAndExpires()
{
    QFETCH(QString, copiedMeanwhile);
    AuthFixture f;
    // Set before the view is built, so the view works with a lifetime of 20 ms and the test need
    // not sit through the normal one.
    f.container->overrideWith(phraseClipboardLifetimeProvider, [](cells::Ref) { return std::chrono::milliseconds(20); });
    QString phrase;
    // Builds "w1 w2" and so on up to "w12", with a space before each word except the first.
    for (int i = 1; i <= 12; ++i)
        phrase += (i > 1 ? QStringLiteral(" ") : QString()) + QStringLiteral("w%1").arg(i);
    RecoveryPhraseView view(*f.container, phrase);
    view.show();
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    // The clipboard owns this object, and it is valid only until the contents change, so it is
    // read before the other text is set below.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), phrase);
    // KDE's clipboard manager looks for this format, and the value "secret" asks it to keep the
    // entry out of its history.
    QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    if (!copiedMeanwhile.isEmpty())
        QGuiApplication::clipboard()->setText(copiedMeanwhile);
    // The page stays open: the lifetime alone clears it.
    QTest::qWait(80);
    // The wait was four times the lifetime of 20 ms. If the user's text has replaced the phrase,
    // the expiry must leave it alone.
    QCOMPARE(QGuiApplication::clipboard()->text(), copiedMeanwhile);
}

void TestRegistration::readTheTermsOpensThemOnTop()
{
    AuthFixture f;
    auto router = f.container->read(kit::routerProvider);
    showRouter(f);
    f.publishReady();
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/welcome"); }));
    // go() replaces the welcome page and does not stack on it, which is why the depth is 1 again
    // once the terms are closed.
    router->router->go(QStringLiteral("/register"));
    QVERIFY(waitUntil([&] { return currentPageAs<RegisterScreen>(f) != nullptr; }));
    // A QPointer turns null when its object is destroyed, so the check after going back can tell
    // whether this very form survived while the terms lay over it.
    QPointer<RegisterScreen> reg = currentPageAs<RegisterScreen>(f);
    QTest::keyClicks(reg->nameField()->lineEdit(), QStringLiteral("Ada"));
    reg->termsBox()->setChecked(true);

    QTest::mouseClick(reg->readTermsButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/legal"); }));
    // Two pages are stacked: the form below and the terms on top. Had the link replaced the form,
    // what was typed would be gone.
    QCOMPARE(router->router->depth(), 2);
    auto *legal = qobject_cast<kit::TermsPrivacyPage *>(router->router->currentPage());
    QVERIFY(legal);

    // Going back returns to the same form with what was typed.
    emit legal->backRequested();
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/register"); }));
    QCOMPARE(router->router->depth(), 1);
    QVERIFY(reg);
    // The same object as before, not a new form filled in again.
    QCOMPARE(currentPageAs<RegisterScreen>(f), reg.data());
    QCOMPARE(reg->nameField()->text(), QStringLiteral("Ada"));
    QVERIFY(reg->termsBox()->isChecked());
}

// ---------------------------------------------------------------------------
void TestRegistration::meterSendsOneRequestPerPause()
{
    AuthFixture f;
    f.startSettled();
    QLineEdit field;
    // The meter watches the field and calls the checker once typing has paused for 80 ms. The
    // lambda supplies words tied to the user, here the name, which travel as hints with the
    // request.
    PasswordStrengthMeter meter(&field, engineStrengthChecker(*f.container, [] { return QStringList{QStringLiteral("Ada")}; }),
                                std::chrono::milliseconds(80));
    QVERIFY(meter.showsHint());
    f.engine().clearRequests();
    // The second key arrives well inside the 80 ms pause and starts it again, so a single request
    // goes out, with "ab" and not with "a".
    QTest::keyClicks(&field, QStringLiteral("a"));
    QTest::keyClicks(&field, QStringLiteral("b"));
    QVERIFY(waitUntil([&] { return !meter.showsHint(); }));
    const auto sent = f.engine().requestsTo(QStringLiteral("/auth/password-strength"));
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent.front().json.at("password").as_string(), "ab");
    QCOMPARE(sent.front().json.at("hints").as_array().size(), 1u);
    // Emptying the field shows the hint at once, without a request.
    field.clear();
    QVERIFY(meter.showsHint());
    // 150 ms outlasts the 80 ms pause, so a check wrongly scheduled by clearing the field would
    // raise the count above 1.
    QTest::qWait(150);
    QCOMPARE(int(f.engine().requestsTo(QStringLiteral("/auth/password-strength")).size()), 1);
}

void TestRegistration::meterDropsAnswersForOlderText()
{
    AuthFixture f;
    f.startSettled();
    QLineEdit field;
    PasswordStrengthMeter meter(&field, engineStrengthChecker(*f.container, {}), std::chrono::milliseconds(20));
    // Set before the text, so the answer for "short" is held back 300 ms while the longer text is
    // answered without that delay. The wait of 400 ms near the end covers the rest of it.
    f.engine().delayStrengthFor(QStringLiteral("short"), 300);
    field.setText(QStringLiteral("short"));
    // The first request must have left before the text changes. Otherwise both edits could fall
    // into one 20 ms pause and there would be no older answer to drop.
    QVERIFY(waitUntil([&] { return !f.engine().requestsTo(QStringLiteral("/auth/password-strength")).empty(); }));
    field.setText(QStringLiteral("short and then a lot longer"));
    QVERIFY(waitUntil([&] { return !meter.showsHint(); }));
    QCOMPARE(meter.levelName(), QStringLiteral("Excellent"));
    QTest::qWait(400); // the older, slower answer arrives now and is dropped
    QCOMPARE(meter.levelName(), QStringLiteral("Excellent"));
}

// A failed check says nothing and leaves no level of an earlier text standing: the rules
// show again, and the next pause checks anew.
void TestRegistration::failedCheckShowsNoLevel()
{
    AuthFixture f;
    f.startSettled();
    QLineEdit field;
    PasswordStrengthMeter meter(&field, engineStrengthChecker(*f.container, {}), std::chrono::milliseconds(20));
    field.setText(QStringLiteral("short and then a lot longer"));
    // A real level has to stand first, or the failed check would have nothing stale to leave
    // behind.
    QVERIFY(waitUntil([&] { return !meter.showsHint() && meter.levelName() == QStringLiteral("Excellent"); }));
    f.engine().clearRequests();
    // Armed after the first check is done, so the one failure hits the check for "ab" and the last
    // check of the test goes through again.
    testing::failOnce(*f.server, QStringLiteral("POST"), QStringLiteral("/auth/password-strength"), testing::Fault::busy);
    field.setText(QStringLiteral("ab"));
    QVERIFY(waitUntil([&] { return meter.showsHint(); }));
    // The engine's own wording for the failure must not show up in a label of the meter.
    for (QLabel *label : meter.findChildren<QLabel *>())
        QVERIFY(!label->text().contains(testing::kEngineWords));
    QCOMPARE(field.text(), QStringLiteral("ab"));
    field.setText(QStringLiteral("short and then a lot longer!"));
    QVERIFY(waitUntil([&] { return !meter.showsHint() && meter.levelName() == QStringLiteral("Excellent"); }));
}

void TestRegistration::meterLevels_data()
{
    // The answers are raw JSON, so reading them is tested together with the mapping to a level.
    // There are five levels, each worth 0.2 of the bar: a score of 1 fills 0.4, and 4 fills it
    // whole.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("errorColour");
    // A score of 4 alone would be "Excellent" with a full bar. The problem pushes it down to the
    // lowest level.
    QTest::newRow("compromised overrides the score") << R"({"score":4,"problems":["compromised"]})" << "Very weak" << 0.2 << true;
    QTest::newRow("too short") << R"({"score":3,"problems":["too_short"]})" << "Very weak" << 0.2 << true;
    // A missing score and a null problem list are both accepted, and count as the lowest level.
    QTest::newRow("no score") << R"({"problems":null})" << "Very weak" << 0.2 << true;
    QTest::newRow("weak") << R"({"score":1})" << "Weak" << 0.4 << true;
    // 2.7 is cut down to 2 and not rounded to 3, which would be "Good". This is also the first
    // level without the error colour.
    QTest::newRow("fair, other problems ignored") << R"({"score":2.7,"problems":["common_word"]})" << "Fair" << 0.6 << false;
    QTest::newRow("good") << R"({"score":3,"problems":[]})" << "Good" << 0.8 << false;
    // Scores beyond the scale are held at the top, so the bar cannot run past 1.0.
    QTest::newRow("above 4") << R"({"score":7})" << "Excellent" << 1.0 << false;
}

void TestRegistration::meterLevels()
{
    QFETCH(QString, answer);
    QFETCH(QString, name);
    QFETCH(double, fraction);
    QFETCH(bool, errorColour);
    QLineEdit field;
    const PasswordStrength parsed = readPasswordStrength(json::parse(answer.toStdString()));
    // No engine is involved: the checker answers with the parsed value whatever the text, so the
    // outcome depends on the row alone. The pause is cut to 1 ms.
    PasswordStrengthMeter meter(&field, [parsed](QString) -> QCoro::Task<PasswordStrength> { co_return parsed; },
                                std::chrono::milliseconds(1));
    field.setText(QStringLiteral("x"));
    QVERIFY(waitUntil([&] { return !meter.showsHint(); }));
    QCOMPARE(meter.levelName(), name);
    QCOMPARE(meter.levelLabel()->text(), name);
    QCOMPARE(meter.bar()->fraction(), fraction);
    QCOMPARE(meter.levelColor() == kit::currentTheme().scheme.error, errorColour);
}

void TestRegistration::passwordFieldShowHideToggle_data()
{
    // The language travels as an int, a type the table handles without registration, and is cast
    // back in the test.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QString>("hide");
    QTest::newRow("English") << int(text::Language::English) << "Show" << "Hide";
    QTest::newRow("French") << int(text::Language::French) << "Afficher" << "Masquer";
}

// Hidden at first; the button shows the text and hides it again, its tooltip and icon
// telling what a press will do.
void TestRegistration::passwordFieldShowHideToggle()
{
    QFETCH(int, language);
    QFETCH(QString, show);
    QFETCH(QString, hide);
    // The field is built in English and the language switched afterwards, so the French row also
    // shows that the button follows a change made after construction.
    text::Localization::instance().setLanguage(text::Language::English);
    kit::PasswordField field([] { return text::tx("Mot de passe", "Password"); });
    text::Localization::instance().setLanguage(text::Language(language));
    field.show();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("s3cret words"));
    QVERIFY(field.obscured());
    QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(field.toggleButton()->toolTip(), show);
    // Icons cannot be compared directly, so they are drawn at 20 pixels and compared as images.
    // The same size is used each time, or the images would differ for that reason alone.
    const QImage hiddenIcon = field.toggleButton()->icon().pixmap(20).toImage();

    QTest::mouseClick(field.toggleButton(), Qt::LeftButton);
    QVERIFY(!field.obscured());
    QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Normal);
    QCOMPARE(field.toggleButton()->toolTip(), hide);
    QCOMPARE(field.toggleButton()->accessibleName(), hide);
    QVERIFY(field.toggleButton()->icon().pixmap(20).toImage() != hiddenIcon);
    QCOMPARE(field.text(), QStringLiteral("s3cret words"));

    QTest::mouseClick(field.toggleButton(), Qt::LeftButton);
    QVERIFY(field.obscured());
    QCOMPARE(field.toggleButton()->toolTip(), show);
    QCOMPARE(field.toggleButton()->icon().pixmap(20).toImage(), hiddenIcon);
    // The language is shared by the process, and wholeRoad, which runs later, compares English
    // texts.
    text::Localization::instance().setLanguage(text::Language::English);
}

// The rule returns a message when it refuses and nothing when it accepts, so has_value() means
// refused. Eleven digits are refused and twelve pass.
void TestRegistration::newPasswordRuleCountsUtf16()
{
    text::Localization::instance().setLanguage(text::Language::English);
    QVERIFY(kit::rules::newPassword(QStringLiteral("12345678901")).has_value());
    QVERIFY(!kit::rules::newPassword(QStringLiteral("123456789012")).has_value());
    // An emoji is two UTF-16 code units: ten letters and one emoji make twelve.
    QVERIFY(!kit::rules::newPassword(QStringLiteral("abcdefghij") + QString::fromUtf8("\xF0\x9F\x94\x91")).has_value());
    // Nine letters and the emoji make 9 + 2 = 11 units, one too few. With ten letters, counting
    // characters would give 11 and refuse, so the line above fails if the unit of counting
    // changes.
    QVERIFY(kit::rules::newPassword(QStringLiteral("abcdefghi") + QString::fromUtf8("\xF0\x9F\x94\x91")).has_value());
}

// ---------------------------------------------------------------------------
void TestRegistration::wholeRoad()
{
    AuthFixture f;
    auto router = f.container->read(kit::routerProvider);
    QWidget *view = showRouter(f);
    // Until the engine is reported ready, the router stays on the start-up page.
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/startup"); }));

    // Engine ready, nobody signed in: the welcome page.
    f.publishReady();
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/welcome"); }));
    auto *welcome = currentPageAs<WelcomeScreen>(f);
    QVERIFY(welcome);
    QCOMPARE(welcome->title(), QStringLiteral("Welcome"));
    QTest::mouseClick(welcome->createButton(), Qt::LeftButton);

    // Register, then the phrase.
    QVERIFY(waitUntil([&] { return currentPageAs<RegisterScreen>(f) != nullptr; }));
    auto *reg = currentPageAs<RegisterScreen>(f);
    fillRegistration(*reg, QStringLiteral("Ada"), QStringLiteral("ada@example.org"), QStringLiteral("a long enough password"));
    // The click lands 8 pixels from the left edge, on the tick mark. The centre of a wide check
    // box can lie beyond its text, where a press does nothing.
    QTest::mouseClick(reg->termsBox(), Qt::LeftButton, {}, QPoint(8, reg->termsBox()->height() / 2));
    QVERIFY(reg->termsBox()->isChecked());
    // Return in the last field submits the form, so the button is not needed here.
    QTest::keyClick(reg->confirmField()->lineEdit(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return reg->phraseView() != nullptr; }));
    // The phrase is shown inside the registration page. The location must not change until
    // Continue is pressed, or the user would lose sight of the phrase.
    QCOMPARE(currentLocation(f), QStringLiteral("/register"));
    auto *phrase = reg->phraseView();
    QCOMPARE(phrase->chipTexts().size(), 12);
    QTest::mouseClick(phrase->storedBox(), Qt::LeftButton, {}, QPoint(8, phrase->storedBox()->height() / 2));
    QTest::mouseClick(phrase->continueButton(), Qt::LeftButton);

    // Signed in: the router moves on by itself to the first signed-in page.
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/onboarding"); }));
    auto *onboarding = currentPageAs<profile::OnboardingWizard>(f);
    QVERIFY(onboarding);
    // The location changes before the wizard has its page, so that page needs a wait of its own.
    QVERIFY(waitUntil([&] { return onboarding->page() != nullptr; }));
    // The seven steps, each continued without a change, then Finish.
    auto *wizard = onboarding->page();
    QCOMPARE(wizard->stepLine()->text(), QStringLiteral("Step 1 of 7 — General information and links"));
    // Starts at 1 because the wizard already stands on step 1: with seven steps, six presses lead
    // to the last one, where the button reads "Finish".
    for (int step = 1; step < profile::OnboardingPage::kSteps; ++step)
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
    QCOMPARE(wizard->nextButton()->text(), QStringLiteral("Finish"));
    QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/dashboard"); }));
    QVERIFY(signedIn(f.container->read(authStateProvider))->account.onboardingCompleted);

    // The engine locks the profile and says so on the event socket.
    QVERIFY(waitUntil([&] { return enginedouble::eventHub(*f.server).openCount() == 1; }));
    f.engine().lockOpenProfile(QStringLiteral("inactivity"));
    QVERIFY(waitUntil([&] { return currentPageAs<LoginScreen>(f) != nullptr; }));
    auto *login = currentPageAs<LoginScreen>(f);
    QCOMPARE(login->title(), QStringLiteral("Profile locked"));
    QCOMPARE(login->subtitle(), QStringLiteral("Locked after a period of inactivity."));
    // The locked profile is already known, so the password is enough to get back in.
    QVERIFY(login->emailField()->isHidden());
    QTest::keyClicks(login->passwordField()->lineEdit(), QStringLiteral("a long enough password"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // Unlocking leads to the dashboard and not through onboarding a second time, since that was
    // completed above.
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/dashboard"); }));

    // Sign out from the frame's account menu: the welcome page again, now with the profile.
    auto *frame = view->findChild<shell::AppFrame *>();
    QVERIFY(frame);
    QVERIFY(waitUntil([&] { return frame->accountBadge()->isVisible(); }));
    QTest::mouseClick(frame->accountBadge(), Qt::LeftButton);
    QMenu *menu = frame->accountMenu();
    QVERIFY(waitUntil([&] { return menu->isVisible(); }));
    QAction *signOut = nullptr;
    // The entry is found by its English text. If it is missing, the pointer stays null and the
    // check below stops the test before its geometry is asked for.
    for (auto *action : menu->actions())
        if (action->text() == QLatin1String("Sign out"))
            signOut = action;
    QVERIFY(signOut);
    // Menu entries are not widgets, so the click goes to the menu at the centre of the entry's
    // rectangle. The menu has to be visible by then for that rectangle to be laid out.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(signOut).center());
    QVERIFY(waitUntil([&] { return currentLocation(f) == QLatin1String("/welcome"); }));
    // Both sides must have let go: the client holds no session token and the engine has no profile
    // open.
    QVERIFY(!f.client()->sessionToken());
    QVERIFY(!f.engine().openProfileId());
    // Fetched again, because the earlier pointer belongs to a welcome page the router has left
    // since.
    welcome = currentPageAs<WelcomeScreen>(f);
    QVERIFY(welcome);
    QCOMPARE(welcome->profiles().size(), std::size_t(1));
    QCOMPARE(welcome->profiles().front().displayName, QStringLiteral("Ada"));
    QVERIFY(!welcome->otherEmailButton()->isHidden());
}

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
