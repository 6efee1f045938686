#include "search/keyword_chips_editor.h"

#include "search/search_criteria.h"

#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "kit/theme/spacing.h"
#include "platform/text/text.h"

#include <QLineEdit>

namespace tsy::search {

KeywordChipsEditor::KeywordChipsEditor(QStringList values, std::function<void(QStringList)> onChanged,
                                       std::optional<std::pair<const char *, const char *>> hint, QWidget *parent)
    : QWidget(parent), values_(std::move(values)), onChanged_(std::move(onChanged)),
      flow_(new kit::FlowLayout(this, kit::Spacing::item, kit::Spacing::item)), field_(new QLineEdit(this))
{
    flow_->setContentsMargins(0, 0, 0, 0);
    field_->setMinimumWidth(180);
    field_->setMaximumWidth(240);
    text::onLanguageChanged(this, [this, hint] {
        field_->setPlaceholderText(hint ? text::tx(hint->first, hint->second)
                                        : text::tx("Ajouter un mot-clé", "Add a keyword"));
        field_->setAccessibleName(field_->placeholderText());
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    rebuildChips();
}

QList<kit::Chip *> KeywordChipsEditor::chips() const
{
    QList<kit::Chip *> out;
    for (int i = 0; i < flow_->count(); ++i)
        if (auto *chip = qobject_cast<kit::Chip *>(flow_->itemAt(i)->widget()))
            out << chip;
    return out;
}

void KeywordChipsEditor::setValues(QStringList values)
{
    if (values == values_)
        return;
    values_ = std::move(values);
    rebuildChips();
}

void KeywordChipsEditor::rebuildChips()
{
    // The field is kept (with its text and focus); only the chips before it are made again.
    // A chip may be the one whose remove button is being handled: it goes later.
    while (QLayoutItem *item = flow_->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != field_) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const QString &value : values_) {
        auto *chip = new kit::Chip(kit::Chip::Kind::removable, value, this);
        connect(chip, &kit::Chip::removeRequested, this, [this, value] { onChanged_(withoutFirst(values_, value)); });
        flow_->addWidget(chip);
    }
    flow_->addWidget(field_);
}

void KeywordChipsEditor::submit()
{
    const auto next = keywordAdded(values_, field_->text());
    field_->clear();
    if (next)
        onChanged_(*next);
}

} // namespace tsy::search
