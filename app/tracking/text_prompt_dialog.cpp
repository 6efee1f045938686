/*
 * Asks the user for one text in a modal dialog and hands it to a waiting coroutine. promptText
 * owns the dialog: it creates it, suspends until it closes, reads the field while the dialog still
 * exists, then deletes it.
 */
#include "tracking/text_prompt_dialog.h"

#include "kit/widgets/buttons.h"
#include "kit/forms/form_field.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/sheet_parts.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>


namespace tsy::tracking {

namespace {
constexpr int kPromptWidth = 420;
constexpr int kMaxLines = 5;
} // namespace

TextPromptDialog::TextPromptDialog(const QString &title, const QString &initialText, kit::UnsentField keep, QWidget *parent)
    : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("TextPromptDialog"));
    setModal(true);
    setWindowTitle(title);
    auto *heading = kit::styledLabel(title, &kit::TextStyles::headlineSmall);
    kit::markHeading(heading);
    field_ = new QPlainTextEdit(initialText);
    field_->setAccessibleName(title);
    field_->setTabChangesFocus(true);
    field_->setFixedWidth(kPromptWidth);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The prompts of one page are told apart by their field's name.
    if (!keep.name.isEmpty())
        field_->setObjectName(keep.name);
    // The move comes last, because the object name above is still read from `keep`.
    kit::keepUnsentText(field_, std::move(keep));
    cancel_ = kit::makeButton(kit::ButtonWeight::text);
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    cancel_->setAutoDefault(false);
    save_->setAutoDefault(false);
    using namespace kit::layout;
    auto *box = Column{heading, field_, Row{Stretch{}, cancel_, save_}.spacing(Gap::item)}.attachTo(this);
    forDialog(box, Gap::section);
    // Ties the dialog's size to its layout's size hint, so the user cannot resize it.
    box->setSizeConstraint(QLayout::SetFixedSize);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    text::onLanguageChanged(this, [this] {
        cancel_->setText(text::tx("Annuler", "Cancel"));
        save_->setText(text::tx("Enregistrer", "Save"));
    });
    kit::fitToLines(field_, 1, kMaxLines);
    // Runs on the next pass of the event loop. With the field as context, the call is dropped if
    // the field is destroyed first.
    QTimer::singleShot(0, field_, [edit = field_] {
        edit->setFocus();
        edit->selectAll();
    });
}

QCoro::Task<std::optional<QString>> promptText(QWidget *parent, QString title, QString initialText, kit::UnsentField keep,
                                               std::vector<kit::TypedText> *typed)
{
    // The QPointer turns null if the dialog is destroyed during the wait, for example together
    // with its parent.
    QPointer<TextPromptDialog> dialog = new TextPromptDialog(title, initialText, std::move(keep), parent);
    const int result = co_await async::openAndWait(dialog);
    std::optional<QString> text;
    if (dialog && result == QDialog::Accepted) {
        // Saving a blank field gives an empty string, not nullopt: "  " becomes "", which callers
        // can tell from a cancel.
        text = dialog->field()->toPlainText().trimmed();
        if (typed)
            *typed = kit::typedTexts({dialog.data()});
    }
    // Does nothing when the dialog is already gone.
    delete dialog.data();
    co_return text;
}

} // namespace tsy::tracking
