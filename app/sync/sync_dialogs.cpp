/*
 * Builds the modal dialog that asks for one code or password and turns its outcome into an
 * optional string. The constructor lays out the parts that the options call for, around a single
 * line edit, and connects Enter and the confirm button to accept. askSyncCode() owns the dialog's
 * life: it creates it, waits, reads the field if the dialog was accepted, and deletes it before
 * returning. askCodeOrPassword() only picks the kind of field and passes through askSyncCode().
 * For pairing codes a validator rewrites the field's text at each edit.
 */
#include "sync/sync_dialogs.h"

#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "sync/sync_api.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

namespace tsy::sync {

QString pairingCodeText(const QString &text)
{
    QString kept;
    // Compares with ASCII 0 to 9, because QChar::isDigit would let digits of other scripts
    // through. Spaces are kept as they are, neither merged nor trimmed: "12a  34" gives "12  34".
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(' '))
            kept += c;
    return kept;
}

namespace {

// Drops what is not a digit or a space and accepts the rest: a validator that refused
// would throw away a whole paste for one letter in it.
class PairingCodeValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        const QString kept = pairingCodeText(input);
        // Counts what is kept before the cursor. With "12a4" and the cursor at 3, "12a" keeps
        // "12", so the cursor goes to 2 and the text becomes "124". This must come before input is
        // overwritten.
        if (kept != input) {
            // The cursor stays after the same kept character.
            pos = int(pairingCodeText(input.left(pos)).size());
            input = kept;
        }
        // Acceptable even for an empty or short text: QLineEdit emits returnPressed only for
        // acceptable input, and Enter has to confirm the dialog.
        return Acceptable;
    }
};

} // namespace

// QLineEdit does not take ownership of a validator, so the edit is made its parent and deletes it.
void keepPairingCodeCharacters(QLineEdit *edit) { edit->setValidator(new PairingCodeValidator(edit)); }

SyncCodeDialog::SyncCodeDialog(Options options, QWidget *parent) : kit::Dialog(parent)
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("SyncCodeDialog"));
    setModal(true);
    setWindowTitle(options.title);
    auto *title = kit::styledLabel(options.title, &kit::TextStyles::headlineSmall);
    kit::markHeading(title);

    auto *body = new QWidget;
    auto *column = Column{}.spacing(Gap::field).attachTo(body);
    // For a plain field the text becomes the field's label further down, so it is not shown here
    // too.
    if (!options.text.isEmpty() && options.field != Field::plain) {
        auto *text = kit::styledLabel(options.text, &kit::TextStyles::bodyMedium);
        column->addWidget(text);
    }
    // The pointer is read during construction only, so the setup must live until then. Without it
    // secret_ and copyLink_ stay null, and so do their getters.
    if (options.totp) {
        secret_ = kit::styledLabel(options.totp->secret, &kit::TextStyles::titleMedium);
        secret_->setObjectName(QStringLiteral("totpSecret"));
        secret_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont font = secret_->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        secret_->setFont(font);
        copyLink_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::contentCopy);
        copyLink_->setObjectName(QStringLiteral("copyTotpLink"));
        copyLink_->setText(text::tx("Copier le lien otpauth://", "Copy the otpauth:// link"));
        // The link is copied out because a click can come after the options are gone.
        const QString uri = options.totp->uri;
        connect(copyLink_, &QPushButton::clicked, this, [uri] { QGuiApplication::clipboard()->setText(uri); });
        column->addWidget(secret_);
        column->addWidget(copyLink_, 0, Qt::AlignLeft);
    }
    // frame is the decorated field that goes into the layout; field_ is the line edit inside it,
    // which the rest of the code reads.
    kit::FieldFrame *frame = nullptr;
    const QString label = options.field == Field::plain ? options.text : options.fieldLabel;
    if (options.field == Field::password) {
        // The password field has its own fixed label, so options.fieldLabel has no effect in this
        // case.
        auto *password = new kit::PasswordField(
            [] { return text::tx("Mot de passe du compte en ligne", "Online account password"); });
        field_ = password->lineEdit();
        frame = password;
    } else {
        // Pairing, two-factor and plain codes are never kept beyond their field.
        auto *text = new kit::TextField([label] { return label; }, kit::notKept);
        field_ = text->lineEdit();
        frame = text;
    }
    field_->setObjectName(QStringLiteral("syncCodeField"));
    field_->setPlaceholderText(options.placeholder);
    if (options.field == Field::pairingCode)
        keepPairingCodeCharacters(field_);
    // A hint for on-screen keyboards, not a filter; only the pairing code also has a validator.
    if (options.field == Field::totpCode || options.field == Field::pairingCode)
        field_->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(frame);
    // Limits the body and not the dialog, whose title and button row stand outside it.
    body->setMaximumWidth(options.maxWidth);

    cancel_ = kit::makeButton(kit::ButtonWeight::text);
    cancel_->setText(text::tx("Annuler", "Cancel"));
    confirm_ = kit::makeButton(kit::ButtonWeight::primary);
    confirm_->setText(options.confirmLabel.isEmpty() ? text::tx("Continuer", "Continue") : options.confirmLabel);
    // QDialog lets Enter press an auto-default button, which could be Cancel. With both off, Enter
    // in the field goes through returnPressed alone.
    cancel_->setAutoDefault(false);
    confirm_->setAutoDefault(false);
    auto *box = Column{title, body, Row{Stretch{}, cancel_, confirm_}.spacing(Gap::item)}.attachTo(this);
    forDialog(box, Gap::section);
    // The dialog keeps the size its layout asks for and cannot be resized by hand.
    box->setSizeConstraint(QLayout::SetFixedSize);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    // Runs once control is back in the event loop. With field_ as context the call is dropped if
    // the field has been deleted by then.
    QTimer::singleShot(0, field_, [edit = field_] { edit->setFocus(); });
}

QCoro::Task<std::optional<QString>> askSyncCode(QWidget *parent, SyncCodeDialog::Options options)
{
    // A QPointer, because destroying the parent during the wait also destroys the dialog.
    QPointer<SyncCodeDialog> dialog = new SyncCodeDialog(std::move(options), parent);
    const int result = co_await async::openAndWait(dialog);
    std::optional<QString> typed;
    // The text is read before the delete below. A dialog that has gone, or was rejected, leaves
    // the result empty; deleting the null pointer is then harmless.
    if (dialog && result == QDialog::Accepted)
        typed = dialog->field()->text();
    delete dialog.data();
    co_return typed;
}

QCoro::Task<std::optional<QString>> askCodeOrPassword(QWidget *parent, QString title, QString text, bool plainCode)
{
    // With plainCode the text ends up as the field's label, otherwise above the password field. No
    // confirm label is given, so the button says "Continue".
    SyncCodeDialog::Options options{.title = std::move(title),
                                    .text = std::move(text),
                                    .field = plainCode ? SyncCodeDialog::Field::plain : SyncCodeDialog::Field::password};
    auto answer = co_await askSyncCode(parent, std::move(options));
    co_return answer;
}

} // namespace tsy::sync
