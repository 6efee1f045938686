/*
 * Builds the form that replaces a forgotten password and sends it to the auth controller. The
 * constructor wires fields, meter and buttons, and submit() is reached from both the button and
 * Enter in the confirm field. Validators guard the way: nothing leaves the screen until e-mail,
 * phrase, password and confirmation pass together. The call itself runs through
 * kit::runScreenAction, which is handed the busy button and the error slot for its progress and
 * its failure.
 */
#include "accounts/recover_screen.h"

#include "accounts/account_forms.h"
#include "accounts/auth_controller.h"
#include "accounts/strength_meter.h"
#include "kit/actions/screen_action.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/forms/unsent_texts.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "platform/text/text.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace tsy::accounts {

std::optional<QString> recoveryPhraseError(const QString &text)
{
    // Trimming comes first because a leading or trailing blank would otherwise add an empty piece:
    // 12 words with a space before them would count as 13. Runs of blanks and line breaks act as
    // one separator, so a phrase spread over two lines still gives 12.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // An empty field counts as one piece.
    if (text.trimmed().split(space).size() != 12)
        return text::tx("La phrase doit contenir exactement 12 mots", "The phrase must contain exactly 12 words");
    return std::nullopt;
}

RecoverScreen::RecoverScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("RecoverScreen"));
    email_ = new kit::TextField([] { return text::tx("Adresse électronique", "E-mail address"); });
    email_->setObjectName(QStringLiteral("recoverEmail"));
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    email_->setLeadingIcon(kit::icons::mail);
    email_->setValidator(kit::rules::looseEmail);
    // The phrase opens the profile: never kept beyond its field.
    phrase_ = new kit::MultiLineField([] { return text::tx("Phrase de récupération (12 mots)", "Recovery phrase (12 words)"); }, 2, 3,
                                      kit::notKept);
    phrase_->setValidator(recoveryPhraseError);
    password_ = new kit::PasswordField([] { return text::tx("Nouveau mot de passe", "New password"); });
    password_->setValidator(kit::rules::newPassword);
    // The e-mail is read when a check runs, not when the meter is built, so the hint is whatever
    // the field holds by then.
    meter_ = new PasswordStrengthMeter(password_->lineEdit(),
                                       engineStrengthChecker(container, [this] { return QStringList{email_->text()}; }),
                                       container.read(strengthDebounceProvider));
    confirm_ = new kit::PasswordField([] { return text::tx("Confirmer le mot de passe", "Confirm password"); });
    confirm_->setValidator(matchesField(password_));
    error_ = new kit::ErrorSlot;
    submit_ = new kit::BusyButton;
    back_ = kit::makeButton(kit::ButtonWeight::secondary);
    auto *layout = new kit::AuthLayout({QString(), QString(), formColumn({email_, phrase_, password_, meter_, confirm_, error_, submit_, back_}), nullptr});
    fillAuthPage(this, layout);
    connect(confirm_->lineEdit(), &QLineEdit::returnPressed, this, &RecoverScreen::submit);
    connect(submit_, &QPushButton::clicked, this, &RecoverScreen::submit);
    connect(back_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::welcome()); });
    // The layout starts with an empty title and subtitle, and the two buttons without text, since
    // this callback is where they get their words.
    text::onLanguageChanged(this, [this, layout] {
        layout->setTitle(text::tx("Récupérer votre profil", "Recover your profile"));
        layout->setSubtitle(text::tx("Saisissez les 12 mots de votre phrase de récupération, puis choisissez un nouveau mot de passe.",
                                     "Enter the 12 words of your recovery phrase, then choose a new password."));
        submit_->setLabel(text::tx("Récupérer et se connecter", "Recover and sign in"));
        back_->setText(text::tx("Retour", "Back"));
    });
    // Focus waits for the next turn of the event loop, after construction has finished; with this
    // as context, the call is dropped if the screen is gone by then.
    QTimer::singleShot(0, this, [this] { email_->lineEdit()->setFocus(); });
}

void RecoverScreen::submit()
{
    // The busy test stands first: Enter in the confirm field does not go through the button, so
    // this is what stops a second request while one is running.
    if (submit_->busy() || !kit::validateAll({email_, phrase_, password_, confirm_}))
        return;
    auto controller = container_.notifier(authStateProvider);
    const QString email = email_->text().trimmed();
    const QString phrase = phrase_->text(); // exactly as typed
    const QString password = password_->text();
    const QString confirm = confirm_->text();
    // The lambda captures copies, so edits made while the request runs do not change what is sent.
    kit::runScreenAction(this, container_, {.what = QStringLiteral("recover"), .busyButton = submit_, .errorSlot = error_, .sends = kit::typedTexts({this})},
                         [=]() { return controller->recoverAccount(email, phrase, password, confirm); });
}

} // namespace tsy::accounts
