/*
 * Builds two modal dialogs and runs each through a coroutine that suspends until the dialog is
 * closed. The constructors create labels and buttons without text; a text::onLanguageChanged
 * callback writes the wording, so it can change while a dialog is open. askOrganisationForm copies
 * the answer out of an accepted form before deleting it, while showInvitationReady only waits and
 * deletes. Neither dialog talks to the engine: what was typed goes back to the caller.
 */
#include "organisations/organisation_dialogs.h"

#include "kit/a11y/accessibility.h"
#include "kit/format/formatters.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "organisations/organisations_api.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace tsy::organisations {

// The options hold functions rather than finished strings, so that titles and labels can be asked
// for again in another language. The language callback keeps its own copy of them, because this
// parameter ends with the constructor.
OrganisationFormDialog::OrganisationFormDialog(Options options, QWidget *parent) : kit::Dialog(parent), choice_(options.choice)
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("OrganisationFormDialog"));
    setModal(true);
    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(title);
    field_ = new kit::TextField(options.fieldLabel, options.keep);
    field_->setObjectName(QStringLiteral("organisationFormField"));
    if (options.hint)
        field_->setHint(options.hint);
    auto *body = new QWidget;
    auto *column = Column{field_}.spacing(Gap::item).attachTo(body);
    QLabel *choiceLabel = nullptr;
    // The label function doubles as the switch for the drop-down. Without it both choices_ and
    // choiceLabel stay null, and choice_ keeps the code given in the options.
    if (options.choiceLabel) {
        choiceLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
        choices_ = new QComboBox;
        choices_->setObjectName(QStringLiteral("organisationFormChoice"));
        // Rows start with empty text and carry their code as item data. They must stay in the
        // order of options.choices, since the language callback finds the wording of row i at
        // index i of that vector.
        for (const kit::CodeLabel &c : options.choices)
            choices_->addItem(QString(), QString::fromLatin1(c.code));
        choiceLabel->setBuddy(choices_);
        column->addWidget(choiceLabel);
        column->addWidget(choices_);
        // QComboBox emits activated only when the user picks a row, so the setCurrentIndex call in
        // the language callback does not come back here to change choice_.
        connect(choices_, &QComboBox::activated, this,
                [this](int index) { choice_ = choices_->itemData(index).toString(); });
    }
    body->setMaximumWidth(460);
    body->setMinimumWidth(360);
    const auto buttons = kit::dialogButtons(this);
    cancel_ = buttons.dismiss;
    confirm_ = buttons.confirm;
    auto *box = Column{title, body}.attachTo(this);
    box->addLayout(buttons.row);
    forDialog(box, Gap::section);
    // The layout holds the dialog at its size hint: it grows or shrinks with its texts, and the
    // user cannot resize it.
    box->setSizeConstraint(QLayout::SetFixedSize);
    // Return accepts the form without testing the text, so an accepted form can hold an empty
    // string and callers have to check for it.
    connect(field_->lineEdit(), &QLineEdit::returnPressed, this, &QDialog::accept);
    text::onLanguageChanged(this, [this, title, choiceLabel, options] {
        const text::AppLocalizations l = text::current();
        setWindowTitle(options.title());
        title->setText(options.title());
        confirm_->setText(options.confirmLabel());
        if (choices_) {
            choiceLabel->setText(options.choiceLabel());
            choices_->setAccessibleName(options.choiceLabel());
            for (int i = 0; i < choices_->count(); ++i)
                choices_->setItemText(i, l.pick(options.choices[std::size_t(i)].fr, options.choices[std::size_t(i)].en));
            // A combo box selects row 0 when its first item is added; this moves the selection to
            // the row whose data is choice_. A code that is in no row gives -1, which leaves
            // nothing selected.
            choices_->setCurrentIndex(choices_->findData(choice_));
        }
    });
    // A zero timer runs on the next pass of the event loop, once the constructor has returned.
    // With field_ as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, field_, [edit = field_->lineEdit()] { edit->setFocus(); });
}

QString OrganisationFormDialog::text() const { return field_->text().trimmed(); }

QCoro::Task<std::optional<OrganisationForm>> askOrganisationForm(QWidget *parent, OrganisationFormDialog::Options options)
{
    // The parent may be destroyed during the wait and take the dialog with it; the QPointer then
    // turns null, where a plain pointer would dangle.
    QPointer<OrganisationFormDialog> dialog = new OrganisationFormDialog(std::move(options), parent);
    const int result = co_await async::openAndWait(dialog);
    std::optional<OrganisationForm> form;
    // Everything is copied out before the delete below. A dismissed dialog, or one that went with
    // its parent, leaves the result empty.
    if (dialog && result == QDialog::Accepted)
        form = OrganisationForm{dialog->text(), dialog->choice(), kit::typedTexts({dialog.data()})};
    // The parent would otherwise keep each closed dialog for its own lifetime. Deleting null does
    // nothing, which covers a dialog that is already gone.
    delete dialog.data();
    co_return form;
}

InvitationReadyDialog::InvitationReadyDialog(const OrganisationInvite &invite, QString email, QWidget *parent)
    : kit::Dialog(parent)
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("InvitationReadyDialog"));
    setModal(true);
    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(title);
    message_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    message_->setWordWrap(true);
    token_ = kit::styledLabel({}, &kit::TextStyles::titleLarge);
    token_->setObjectName(QStringLiteral("invitationToken"));
    token_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    token_->setWordWrap(true);
    text::setPlainText(token_, invite.token);
    copy_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::contentCopy);
    copy_->setObjectName(QStringLiteral("copyInvitation"));
    // The button needs its own copy, since invite is a reference that need not outlive the
    // constructor.
    const QString token = invite.token;
    connect(copy_, &QPushButton::clicked, this, [token] { QGuiApplication::clipboard()->setText(token); });
    auto *validity = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    close_ = kit::makeButton(kit::ButtonWeight::primary);
    close_->setObjectName(QStringLiteral("closeInvitation"));
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    auto *body = new QWidget;
    Column{message_, token_, Align{copy_, Qt::AlignLeft}, validity}.spacing(Gap::item).attachTo(body);
    body->setMaximumWidth(520);
    body->setMinimumWidth(380);
    auto *box = Column{title, body, Row{Stretch{}, close_}}.attachTo(this);
    forDialog(box, Gap::section);
    box->setSizeConstraint(QLayout::SetFixedSize);
    const std::optional<QString> expires = invite.expiresAt;
    text::onLanguageChanged(this, [this, title, validity, email, expires] {
        const text::AppLocalizations l = text::current();
        const QString heading = l.pick("Invitation prête", "Invitation ready");
        setWindowTitle(heading);
        title->setText(heading);
        text::setPlainText(message_, email.isEmpty()
                                         ? l.pick("Transmettez ce code à la personne invitée :",
                                                  "Pass this code on to the person you invite:")
                                         : l.pick("Un e-mail a été envoyé à ", "An e-mail was sent to ") + email
                                               + l.pick(". Vous pouvez aussi transmettre ce code :", ". You can also pass on this code:"));
        copy_->setText(l.pick("Copier le code", "Copy the code"));
        text::setPlainText(validity, l.pick("Valable jusqu'au ", "Valid until ") + kit::formatDateTime(l, expires) + QStringLiteral("."));
        close_->setText(l.pick("Fermer", "Close"));
    });
    QTimer::singleShot(0, close_, [button = close_] { button->setFocus(); });
}

QCoro::Task<> showInvitationReady(QWidget *parent, OrganisationInvite invite, QString email)
{
    // Held in a QPointer for the same reason as in askOrganisationForm: the parent can delete the
    // dialog during the wait.
    QPointer<InvitationReadyDialog> dialog = new InvitationReadyDialog(invite, email, parent);
    co_await async::openAndWait(dialog);
    delete dialog.data();
}

} // namespace tsy::organisations
