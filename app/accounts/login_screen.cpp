/*
 * Builds the sign-in page and keeps it in step with the sign-in state. mode() works out from
 * authStateProvider and the optional profile id which profile is meant and whether it is locked,
 * and applyState() turns that into title, subtitle, labels and the visibility of the e-mail field.
 * It runs again on state and language changes. submit() asks mode() afresh, validates the fields
 * in use, then hands copies of the typed texts to the auth controller, which either unlocks a
 * known profile or logs in by e-mail.
 */
#include "accounts/login_screen.h"

#include "accounts/auth_controller.h"
#include "accounts/engine_restart_notice.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/forms/form_field.h"
#include "kit/theme/icons.h"
#include "kit/actions/screen_action.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/forms/unsent_texts.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/errors/error_message.h"
#include "kit/pageparts/frames.h"
#include "kit/layout/layout.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace tsy::accounts {

LoginScreen::LoginScreen(cells::Container &container, std::optional<QString> profileId, QWidget *parent)
    : QWidget(parent), container_(container), profileId_(std::move(profileId))
{
    setObjectName(QStringLiteral("LoginScreen"));
    auto *form = new QWidget;
    email_ = new kit::TextField([] { return text::tx("Adresse électronique", "E-mail address"); });
    email_->setObjectName(QStringLiteral("loginEmail"));
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    email_->setLeadingIcon(kit::icons::mail);
    email_->setValidator(kit::rules::looseEmail);
    password_ = new kit::PasswordField([] { return text::tx("Mot de passe", "Password"); });
    password_->setValidator(kit::rules::requiredAsTyped);
    forgot_ = kit::makeButton(kit::ButtonWeight::text);
    error_ = new kit::ErrorSlot;
    submit_ = new kit::BusyButton;
    back_ = kit::makeButton(kit::ButtonWeight::secondary);
    kit::layout::Column{new EngineRestartNotice(container_, form), email_, password_,
                        kit::layout::Align{forgot_, Qt::AlignRight}, error_, submit_, back_}
        .spacing(kit::layout::Gap::field)
        .attachTo(form);

    layout_ = new kit::AuthLayout({QString(), QString(), form, nullptr});
    kit::layout::Column{layout_}.attachTo(this);

    // Return in the e-mail field only moves on to the password; Return there submits.
    connect(email_->lineEdit(), &QLineEdit::returnPressed, this, [this] { password_->lineEdit()->setFocus(); });
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(submit_, &QPushButton::clicked, this, &LoginScreen::submit);
    connect(forgot_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::recover()); });
    connect(back_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::welcome()); });

    // Register these callbacks after the parts are built: applyState() writes to the layout, both
    // fields and two of the buttons.
    cells::watch(this, container_, authStateProvider, [this](const AuthState &) { applyState(); });
    text::onLanguageChanged(this, [this] {
        forgot_->setText(text::tx("Mot de passe oublié ?", "Forgot your password?"));
        applyState();
    });
    // Focus the first field once the page is shown.
    QTimer::singleShot(0, this, [this] {
        (email_->isVisible() ? email_->lineEdit() : password_->lineEdit())->setFocus();
    });
}

// The id given to the page wins; without one, the locked profile is the target. With neither, the
// result stays empty and the page is a plain e-mail sign-in.
LoginScreen::Mode LoginScreen::mode() const
{
    // This copy has to live to the end of the method, because lockedState is a pointer obtained
    // from it.
    const AuthState state = container_.read(authStateProvider);
    const auto profiles = profilesOf(state);
    const auto *lockedState = locked(state);
    std::optional<QString> target = profileId_;
    if (!target && lockedState)
        target = lockedState->profileId;
    Mode m;
    if (target) {
        for (const auto &p : profiles)
            if (p.id == *target) {
                // Copied by value, since the profiles list is local and the result outlives it.
                m.known = p;
                break;
            }
    }
    // A lock on another profile does not count. With the page opened for "a" while "b" is locked,
    // locked stays false and "a" is offered as an ordinary listed profile.
    m.locked = lockedState && target && lockedState->profileId == *target;
    if (m.locked)
        m.reason = lockedState->reason;
    return m;
}

void LoginScreen::applyState()
{
    const Mode m = mode();
    if (m.locked)
        title_ = text::tx("Profil verrouillé", "Profile locked");
    else if (m.known)
        title_ = m.known->displayName;
    else
        title_ = text::tx("Connexion", "Sign in");
    // Emptied first, so a lock reason from an earlier state does not linger in the subtitle or the
    // password hint.
    subtitle_.clear();
    if (m.locked) {
        if (m.reason == QLatin1String("inactivity"))
            subtitle_ = text::tx("Verrouillé après une période d'inactivité.", "Locked after a period of inactivity.");
        else if (m.reason == QLatin1String("expired"))
            subtitle_ = text::tx("Votre session a expiré.", "Your session has expired.");
        else
            subtitle_ = text::tx("Profil verrouillé.", "Profile locked.");
    }
    layout_->setTitle(title_);
    layout_->setSubtitle(subtitle_);
    // The focus lands on the password: the lock reason is said with it.
    password_->setHint([reason = subtitle_] { return reason; });
    email_->setVisible(!m.known);
    submit_->setLabel(m.locked ? text::tx("Déverrouiller", "Unlock") : text::tx("Se connecter", "Sign in"));
    back_->setText(m.locked ? text::tx("Changer de profil", "Switch profile") : text::tx("Retour", "Back"));
}

void LoginScreen::submit()
{
    // Return in the password field calls this method directly, so the busy check cannot be left to
    // the button.
    if (submit_->busy())
        return;
    const Mode m = mode();
    // The password is checked in each mode. The e-mail joins in front of it, in page order, only
    // when no known profile hides that field; otherwise an old error on the hidden field is
    // cleared.
    std::vector<kit::FieldFrame *> fields{password_};
    if (!m.known)
        fields.insert(fields.begin(), email_);
    else
        email_->clearError();
    if (!kit::validateAll(fields))
        return;
    std::optional<QString> unlockId;
    if (m.known)
        unlockId = m.known->id;
    auto controller = container_.notifier(authStateProvider);
    const QString email = email_->text().trimmed();
    // Taken as typed, unlike the e-mail, because blanks at either end may belong to a password.
    const QString password = password_->text();
    kit::runScreenAction(this, container_, {.what = QStringLiteral("sign in"), .busyButton = submit_, .errorSlot = error_, .sends = kit::typedTexts({this})},
                         [controller, unlockId, email, password]() {
        // Works on captured copies alone, so later edits in the fields or a change of mode do not
        // alter a sign-in under way.
        return unlockId ? controller->unlockProfile(*unlockId, password) : controller->logIn(email, password);
    });
}

} // namespace tsy::accounts
