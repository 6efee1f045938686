/*
 * Asks for a password in a modal dialog and returns the typed text to a waiting coroutine. The
 * button and Enter in the field both lead to accept; askPasswordConfirmation opens the dialog,
 * reads the field after it closes and then destroys it.
 */
#include "settings/password_confirm_dialog.h"

#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QPointer>
#include <QTimer>

namespace tsy::settings {

PasswordConfirmDialog::PasswordConfirmDialog(QWidget *parent) : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("PasswordConfirmDialog"));
    setModal(true);
    password_ = new kit::PasswordField([] { return text::tx("Mot de passe", "Password"); });
    password_->setFixedWidth(400);
    cancel_ = kit::makeButton(kit::ButtonWeight::text);
    confirm_ = kit::makeButton(kit::ButtonWeight::primary);
    // Enter confirms through the field, never through a default button.
    cancel_->setAutoDefault(false);
    confirm_->setAutoDefault(false);
    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(title);
    using namespace kit::layout;
    auto *box = Column{title, password_, Row{Stretch{}, cancel_, confirm_}.spacing(Gap::item)}.attachTo(this);
    forDialog(box, Gap::section);
    // The dialog takes the size its content asks for, also after a change of language, and the
    // user cannot resize it.
    box->setSizeConstraint(QLayout::SetFixedSize);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, &QDialog::accept);
    text::onLanguageChanged(this, [this, title] {
        setWindowTitle(text::tx("Confirmez avec votre mot de passe", "Confirm with your password"));
        title->setText(windowTitle());
        cancel_->setText(text::tx("Annuler", "Cancel"));
        confirm_->setText(text::tx("Confirmer", "Confirm"));
    });
    // The focus is set once control is back in the event loop. With the line edit as context, the
    // call is dropped if the field goes first.
    QTimer::singleShot(0, password_->lineEdit(), [edit = password_->lineEdit()] { edit->setFocus(); });
}

QString PasswordConfirmDialog::typedPassword() const { return password_->text(); }

QCoro::Task<std::optional<QString>> askPasswordConfirmation(QWidget *parent)
{
    QPointer<PasswordConfirmDialog> dialog = new PasswordConfirmDialog(parent);
    const int result = co_await async::openAndWait(dialog);
    std::optional<QString> password;
    // The dialog may have been destroyed with its parent during the wait, so the pointer is tested
    // before the field is read.
    if (dialog && result == QDialog::Accepted)
        password = dialog->typedPassword();
    // The text has to be copied out before this. Deleting null, when the dialog is already gone,
    // does nothing.
    delete dialog.data();
    co_return password;
}

} // namespace tsy::settings
