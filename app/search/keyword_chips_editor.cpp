/*
 * Shows a list of words as chips and reports each wanted change to its owner without applying it.
 * Removing a chip or pressing Enter passes a new list to `onChanged_`, while `values_` and the
 * chips stay as they are until the owner calls setValues(). That call makes the chips again around
 * the one lasting field and hands the keyboard focus to the chip now in the same place.
 */
#include "search/keyword_chips_editor.h"

#include "search/search_criteria.h"

#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "kit/theme/spacing.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

namespace tsy::search {

// The focus normally sits on a button inside the chip, hence the ancestor test. With no focused
// widget the loop does not start and the answer is -1.
int chipWithFocus(const QList<kit::Chip *> &chips)
{
    QWidget *focus = QApplication::focusWidget();
    for (qsizetype i = 0; focus && i < chips.size(); ++i)
        if (chips[i] == focus || chips[i]->isAncestorOf(focus))
            return int(i);
    return -1;
}

void giveChipFocus(const QList<kit::Chip *> &chips, int held, QWidget *fallback)
{
    if (held < 0)
        return;
    // With the last of three chips removed, held is 2 and two chips remain: min(2, 1) picks index
    // 1. With the first removed, index 0 is now the following chip.
    QWidget *target = chips.isEmpty() ? fallback : chips[std::min<qsizetype>(held, chips.size() - 1)]->removeButton();
    if (!target || !target->isEnabled())
        return;
    // Just made: shown by its layout on a later turn, too late for the focus.
    for (QWidget *w = target; w && w->isHidden() && w->parentWidget() && w->parentWidget()->isVisible(); w = w->parentWidget())
        w->show();
    target->setFocus(Qt::OtherFocusReason);
}

// `onChanged` must hold a function, as it is called unchecked. The hint's two texts are kept as
// pointers and must outlive the editor, as string literals do.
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
    // An equal list leaves the chips alone, and so the focus too.
    if (values == values_)
        return;
    values_ = std::move(values);
    rebuildChips();
}

void KeywordChipsEditor::rebuildChips()
{
    // The field is kept (with its text and focus); only the chips before it are made again.
    // A chip may be the one whose remove button is being handled: it goes later.
    const int held = chipWithFocus(chips());
    while (QLayoutItem *item = flow_->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != field_) {
            w->hide();
            w->deleteLater();
        }
        // Deletes only the layout's item; the widget is separate, and the field must survive to be
        // added again below.
        delete item;
    }
    for (const QString &value : values_) {
        auto *chip = new kit::Chip(kit::Chip::Kind::removable, value, this);
        connect(chip, &kit::Chip::removeRequested, this, [this, value] { onChanged_(withoutFirst(values_, value)); });
        flow_->addWidget(chip);
    }
    flow_->addWidget(field_);
    giveChipFocus(chips(), held, field_);
}

void KeywordChipsEditor::submit()
{
    // Worked out before the field is cleared, and the field is cleared before the callback, which
    // may rebuild the chips at once.
    const auto next = keywordAdded(values_, field_->text());
    field_->clear();
    if (next)
        onChanged_(*next);
}

} // namespace tsy::search
