/*
 * Shows an item that failed to be read either as a disabled drop-down entry or as a row styled
 * like a card, both with the same generic text. The failure's reason is written to the log when
 * the row is built; the drop-down entry is given no reason and logs nothing.
 */
#include "kit/widgets/unreadable_row.h"

#include "kit/widgets/card.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "platform/logging/logging.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QStandardItemModel>

namespace tsy::kit {

namespace {
const log::Logger itemsLog(QStringLiteral("Items"));
} // namespace

QString unreadableItemText() { return text::tx("Cet élément n’a pas pu être lu.", "This item could not be read."); }

void addUnreadableEntry(QComboBox *box)
{
    box->addItem(unreadableItemText());
    const int at = box->count() - 1;
    box->setItemData(at, QStringLiteral("unreadableRow"), Qt::AccessibleDescriptionRole);
    // An entry is disabled through its model item, which exists in QStandardItemModel, the model a
    // QComboBox has by default.
    if (auto *model = qobject_cast<QStandardItemModel *>(box->model()))
        model->item(at)->setEnabled(false);
}

UnreadableRow::UnreadableRow(const ItemReadFailure &failure, QWidget *parent) : QFrame(parent)
{
    itemsLog.warning(QStringLiteral("an item could not be read: ") + failure.reason);
    setObjectName(QStringLiteral("unreadableRow"));
    markCard(this);
    setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Padding::tile);
    row->setSpacing(Spacing::item);
    row->addWidget(new IconGlyph(icons::errorOutline, 20, &ColorScheme::error, this), 0, Qt::AlignVCenter);
    auto *label = styledLabel({}, &TextStyles::bodyMedium, &ColorScheme::onSurfaceVariant, this);
    row->addWidget(label, 1);
    // The label is made empty and gets its text here, together with the row's accessible name, so
    // the two stay equal in either language.
    text::onLanguageChanged(this, [this, label] {
        label->setText(unreadableItemText());
        setAccessibleName(label->text());
    });
}

} // namespace tsy::kit
