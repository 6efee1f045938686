/*
 * Asks for one line of text in a modal dialog and returns it through a coroutine. The constructor
 * builds the field, help, error line and buttons; save runs the optional check and either shows
 * its complaint or accepts. askText opens the dialog, waits, copies the text if it was accepted,
 * and deletes the dialog before returning.
 */
#include "kit/dialogs/text_entry_dialog.h"

#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace tsy::kit {

TextEntryDialog::TextEntryDialog(TextEntryOptions options, QWidget *parent) : Dialog(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("TextEntryDialog"));
    setModal(true);
    setWindowTitle(options_.title);
    auto *title = styledLabel(options_.title, &TextStyles::headlineSmall);
    markHeading(title);
    field_ = new QLineEdit(options_.initialText);
    field_->setAccessibleName(options_.title);
    field_->setMinimumWidth(360);
    field_->setObjectName(options_.keep.name);
    keepUnsentText(field_, options_.keep);
    auto *help = styledLabel(options_.helpText, &TextStyles::bodySmall, &ColorScheme::onSurfaceVariant);
    help->setWordWrap(true);
    help->setVisible(!options_.helpText.isEmpty());
    error_ = styledLabel({}, &TextStyles::bodySmall, &ColorScheme::error);
    error_->setWordWrap(true);
    error_->hide();
    cancel_ = makeButton(ButtonWeight::text);
    save_ = makeButton(ButtonWeight::primary);
    // Buttons in a QDialog are auto-default, so Enter would press one. With that off, Enter in the
    // field saves only through the returnPressed connection below.
    cancel_->setAutoDefault(false);
    save_->setAutoDefault(false);
    using namespace layout;
    auto *box = Column{title, Column{field_, help, error_}.spacing(Gap::dense), Row{Stretch{}, cancel_, save_}.spacing(Gap::item)}
                    .attachTo(this);
    forDialog(box, Gap::section);
    // Ties the dialog's size to its layout, so it grows when the hidden error line appears.
    box->setSizeConstraint(QLayout::SetFixedSize);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &TextEntryDialog::save);
    if (options_.enterSaves)
        connect(field_, &QLineEdit::returnPressed, this, &TextEntryDialog::save);
    text::onLanguageChanged(this, [this] {
        cancel_->setText(text::tx("Annuler", "Cancel"));
        save_->setText(text::tx("Enregistrer", "Save"));
    });
    // Runs once the event loop is reached. Having field_ as context drops the call if the field is
    // destroyed first.
    QTimer::singleShot(0, field_, [edit = field_] {
        edit->setFocus();
        edit->selectAll();
    });
}

void TextEntryDialog::save()
{
    if (options_.validate) {
        if (const auto problem = options_.validate(field_->text())) {
            error_->setText(*problem);
            error_->show();
            return;
        }
    }
    accept();
}

QCoro::Task<std::optional<QString>> askText(QWidget *parent, TextEntryOptions options)
{
    QPointer<TextEntryDialog> dialog = new TextEntryDialog(std::move(options), parent);
    const int result = co_await async::openAndWait(dialog);
    std::optional<QString> text;
    if (dialog && result == QDialog::Accepted)
        text = dialog->field()->text();
    // The text is already copied, and deleting a null pointer does nothing if the parent has
    // destroyed the dialog.
    delete dialog.data();
    co_return text;
}

} // namespace tsy::kit
