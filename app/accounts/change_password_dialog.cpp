/*
 * Builds a modal form with three password fields and a strength meter, and sends the change
 * through the AuthController. The save button and Enter in the last field both lead to save(),
 * which validates the fields and hands a coroutine to runScreenAction. The busy flag, set from
 * that action, keeps a second save out while one runs. Success closes the dialog and shows a
 * message; a refused current password gets its own wording.
 */
#include "accounts/change_password_dialog.h"

#include "accounts/account_forms.h"
#include "accounts/auth_controller.h"
#include "accounts/strength_meter.h"
#include "engine_connection/api_exception.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "platform/text/text.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace tsy::accounts {

ChangePasswordDialog::ChangePasswordDialog(cells::Container &container, QWidget *parent)
    : kit::Dialog(parent), container_(container)
{
    setModal(true);
    current_ = new kit::PasswordField([] { return text::tx("Mot de passe actuel", "Current password"); });
    current_->setValidator(kit::rules::requiredAsTyped);
    new_ = new kit::PasswordField([] { return text::tx("Nouveau mot de passe", "New password"); });
    new_->setValidator(kit::rules::newPassword);
    // The meter works on the line edit of new_, so that field must exist first. The checker gets
    // an empty list of hints.
    meter_ = new PasswordStrengthMeter(new_->lineEdit(), engineStrengthChecker(container, [] { return QStringList{}; }),
                                       container.read(strengthDebounceProvider));
    confirm_ = new kit::PasswordField([] { return text::tx("Confirmer le mot de passe", "Confirm password"); });
    // Compares with new_, so this too must come after that field is created.
    confirm_->setValidator(matchesField(new_));
    cancel_ = kit::makeButton(kit::ButtonWeight::text);
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    auto *layout = new QVBoxLayout(this);
    // The dialog keeps the size its layout asks for: the user cannot resize it, and it follows
    // when the content grows or shrinks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *content = formColumn({current_, new_, meter_, confirm_});
    content->setFixedWidth(440);
    layout->addWidget(content);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    layout->addLayout(actions);
    // Enter in a field saves through returnPressed, never through a default button.
    cancel_->setAutoDefault(false);
    save_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &ChangePasswordDialog::save);
    connect(confirm_->lineEdit(), &QLineEdit::returnPressed, this, &ChangePasswordDialog::save);
    text::onLanguageChanged(this, [this] {
        setWindowTitle(text::tx("Changer le mot de passe", "Change password"));
        cancel_->setText(text::tx("Annuler", "Cancel"));
        save_->setText(text::tx("Enregistrer", "Save"));
    });
    // Focus waits for the next turn of the event loop, after the constructor has returned. With
    // this as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { current_->lineEdit()->setFocus(); });
}

void ChangePasswordDialog::save()
{
    // Enter does not pass through the save button, so busy_ has to be tested here as well. It
    // comes first, so a running save does not validate the fields again.
    if (busy_ || !kit::validateAll({current_, new_, confirm_}))
        return;
    auto controller = container_.notifier(authStateProvider);
    kit::ScreenAction action{.what = QStringLiteral("change password"), .buttons = {save_}};
    action.onBusyChanged = [this](bool running) { busy_ = running; };
    action.onSuccess = [this] {
        // accept() hides the dialog, so the message goes to the parent when there is one.
        QWidget *host = parentWidget();
        accept();
        kit::showMessageSnackbar(host ? host : this, text::tx("Mot de passe modifié", "Password changed"));
    };
    // The only credential this dialog asks for is the current password, so a refused one
    // is told as such rather than as the sign-in's "Wrong e-mail or password.".
    kit::runScreenAction(this, container_, std::move(action),
                         [controller, current = current_->text(), next = new_->text(),
                          confirm = confirm_->text()]() -> QCoro::Task<> {
                             // The captures live in the lambda object, not in the coroutine's
                             // frame, so that object must stay alive until the await has finished.
                             bool wrongCurrent = false;
                             try {
                                 co_await controller->changePassword(current, next, confirm);
                             } catch (const engine::ApiException &e) {
                                 // Other error codes go on unchanged, to be reported by the screen
                                 // action.
                                 if (e.code() != QLatin1String("invalid_credentials"))
                                     throw;
                                 wrongCurrent = true;
                             }
                             if (wrongCurrent)
                                 throw text::tx("Le mot de passe actuel est incorrect.", "The current password is wrong.");
                         });
}

} // namespace tsy::accounts
