/*
 * Asks for an optional submission reference and returns the answer to a coroutine caller. The
 * constructor builds the form without texts, and one language callback fills in every caption, so
 * a language change rewrites them all together. askSubmissionReference opens the dialog, waits for
 * it to finish, reads the field only after a confirmation, and then deletes the dialog, so the
 * reading has to come before the deletion.
 */
#include "tracking/confirm_submission_dialog.h"

#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace tsy::tracking {

namespace {
constexpr int kConfirmWidth = 420;
}

ConfirmSubmissionDialog::ConfirmSubmissionDialog(QWidget *parent) : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("ConfirmSubmissionDialog"));
    setModal(true);
    heading_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(heading_);
    prompt_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
    prompt_->setWordWrap(true);
    prompt_->setFixedWidth(kConfirmWidth);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("submissionReference"));
    field_->setFixedWidth(kConfirmWidth);
    kit::keepUnsentText(field_);
    const auto buttons = kit::dialogButtons(this);
    cancel_ = buttons.dismiss;
    cancel_->setObjectName(QStringLiteral("cancelSubmission"));
    // Keeps Enter in the field from choosing Cancel as the dialog's default button.
    cancel_->setAutoDefault(false);
    confirm_ = buttons.confirm;
    confirm_->setObjectName(QStringLiteral("confirmSubmission"));
    using namespace kit::layout;
    auto *box = Column{heading_, Gap::field, prompt_, Gap::item, field_, Gap::section, buttons.row}.attachTo(this);
    forDialog(box, Gap::none);
    // The dialog follows its layout's size, so a prompt that wraps onto more lines in the other
    // language makes it grow; the user cannot resize it.
    box->setSizeConstraint(QLayout::SetFixedSize);
    text::onLanguageChanged(this, [this] {
        const QString title = text::tx("Confirmer la soumission", "Confirm the submission");
        setWindowTitle(title);
        heading_->setText(title);
        prompt_->setText(text::tx("Référence de soumission (numéro de dossier, confirmation reçu, etc.) :",
                                  "Submission reference (confirmation number, receipt, etc.):"));
        field_->setPlaceholderText(text::tx("Numéro de confirmation (facultatif)", "Confirmation number (optional)"));
        field_->setAccessibleName(text::tx("Référence de soumission", "Submission reference"));
        cancel_->setText(text::tx("Annuler", "Cancel"));
        confirm_->setText(text::tx("Confirmer", "Confirm"));
    });
    // Focus is set from the event loop, once construction is over. With the field as context, the
    // call is dropped if the field goes first.
    QTimer::singleShot(0, field_, [edit = field_] { edit->setFocus(); });
}

QCoro::Task<std::optional<QString>> askSubmissionReference(QWidget *parent, std::vector<kit::TypedText> *typed)
{
    // The parent may destroy the dialog during the wait; the guarded pointer then reads as null.
    QPointer<ConfirmSubmissionDialog> dialog = new ConfirmSubmissionDialog(parent);
    const int result = co_await async::openAndWait(dialog);
    std::optional<QString> reference;
    if (dialog && result == QDialog::Accepted) {
        // " A-12 " gives "A-12", and blanks alone give an empty string, which still counts as
        // confirmed, unlike no value.
        reference = dialog->referenceField()->text().trimmed();
        if (typed)
            *typed = kit::typedTexts({dialog.data()});
    }
    delete dialog.data();
    co_return reference;
}

} // namespace tsy::tracking
