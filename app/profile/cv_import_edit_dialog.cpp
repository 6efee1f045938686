/*
 * Lets the user correct one extracted item in a modal step and reports the result as a decision.
 * The constructor turns the payload into fields through cvImportEditFields(), and editedPayload()
 * gathers their texts by key for cvImportEditedPayload(), which merges them into the untouched
 * original. editCvImportItem() opens the dialog, waits, and calls `onDecide` only after Save and
 * only while the parent still exists.
 */
#include "profile/cv_import_edit_dialog.h"

#include "kit/forms/form_field.h"
#include "profile/cv_import_labels.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::profile {

namespace {
constexpr int kEditorWidth = 480;
}

// `shown_` is computed from `payload_`, not from the moved-from argument, so `payload_` must stay
// declared before it. The loop adds one frame per shown field: `frames_[i]` belongs to
// `shown_[i]`, and field() and editedPayload() rely on that pairing.
CvImportItemEditDialog::CvImportItemEditDialog(CvImportPayload payload, QWidget *parent, QString itemType)
    : kit::Dialog(parent), payload_(std::move(payload)), shown_(cvImportEditFields(payload_))
{
    setObjectName(QStringLiteral("cvImportItemEditDialog"));
    using namespace kit::layout;
    auto *heading = text::plainLabel(QString(), this);
    heading->setFont(kit::textStylesOf().titleLarge);
    kit::markHeading(heading);

    auto *content = new QWidget;
    auto *column = Column{}.spacing(Gap::item).attachTo(content);
    for (const CvImportField &f : shown_) {
        // The key and type are copied into the label function because it can be called after this
        // loop; each call looks the label up in the language then active.
        const auto label = [key = f.key, itemType] { return cvImportFieldLabel(itemType, key); };
        if (f.kind == CvImportField::Kind::list) {
            auto *field = new kit::MultiLineField(label, 3, 8, content);
            field->edit()->setPlainText(f.text);
            field->edit()->setObjectName(f.key);
            frames_.push_back(field);
            column->addWidget(field);
        } else {
            auto *field = new kit::TextField(label, content);
            field->lineEdit()->setText(f.text);
            field->lineEdit()->setObjectName(f.key);
            frames_.push_back(field);
            column->addWidget(field);
        }
    }
    column->addStretch(1);
    auto *scroll = kit::scrollArea(content, this);
    // 504 pixels around a content of 480, which leaves 24 beside the fields.
    scroll->setFixedWidth(kEditorWidth + 24);
    scroll->setMaximumHeight(560);
    content->setFixedWidth(kEditorWidth);

    const auto buttons = kit::dialogButtons(this);
    save_ = buttons.confirm;
    cancel_ = buttons.dismiss;
    forDialog(Column{heading, Grow{scroll, 1}, buttons.row}.attachTo(this));
    text::onLanguageChanged(this, [this, heading] {
        const QString title = text::tx("Modifier", "Edit");
        heading->setText(title);
        setWindowTitle(title);
        save_->setText(text::tx("Enregistrer", "Save"));
        cancel_->setText(text::tx("Annuler", "Cancel"));
    });
}

kit::FieldFrame *CvImportItemEditDialog::field(const QString &key) const
{
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i].key == key)
            return frames_[i];
    return nullptr;
}

CvImportPayload CvImportItemEditDialog::editedPayload() const
{
    QHash<QString, QString> texts;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        kit::FieldFrame *frame = frames_[i];
        if (auto *multi = qobject_cast<kit::MultiLineField *>(frame))
            texts.insert(shown_[i].key, multi->text());
        else if (auto *line = qobject_cast<kit::TextField *>(frame))
            texts.insert(shown_[i].key, line->text());
    }
    return cvImportEditedPayload(payload_, texts);
}

QCoro::Task<> editCvImportItem(QWidget *parent, CvImportItem item, CvImportDecide onDecide)
{
    // Both widgets can be destroyed during the wait, the dialog as a child of `parent`, so they
    // are held by QPointer and tested again afterwards.
    QPointer<QWidget> owner(parent);
    QPointer<CvImportItemEditDialog> dialog = new CvImportItemEditDialog(item.payload, parent, item.itemType);
    // Typed texts are kept per item; an accepted edit is what the item then holds.
    kit::setUnsentItem(dialog, item.id ? QString::number(*item.id) : item.itemType);
    const int result = co_await async::openAndWait(dialog);
    std::optional<CvImportPayload> edited;
    if (dialog) {
        if (result == QDialog::Accepted)
            edited = dialog->editedPayload();
        // Its fields go with it, however it closed.
        dialog->deleteLater();
    }
    // After Cancel `edited` is empty; once the parent has gone, even a saved correction is
    // dropped.
    if (!owner || !edited)
        co_return;
    onDecide(std::move(item), QStringLiteral("accepted"), std::move(edited));
}

} // namespace tsy::profile
