/*
 * Builds one label and value line, replacing a missing value with the "not specified" text before
 * the value's widget is made.
 */
#include "opportunities/detail_row.h"

#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "opportunities/opportunity_detail_labels.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tsy::opportunities {

QString DetailRow::shownValue(const QString &value)
{
    if (value.isEmpty() || value == QStringLiteral("—"))
        return notSpecifiedText(text::current());
    return value;
}

DetailRow::DetailRow(const QString &label, const QString &value, QWidget *parent) : QWidget(parent)
{
    label_ = kit::styledLabel(label, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant, this);
    value_ = kit::styledLabel(shownValue(value), &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, this);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The two labels are separate widgets, so the value carries the field's label as its
    // accessible name.
    value_->setAccessibleName(label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kit::Spacing::field);
    // Stretch 2 to 5: of 700 pixels left after the gap, about 200 go to the label and 500 to the
    // value.
    row->addWidget(label_, 2, Qt::AlignTop);
    row->addWidget(value_, 5, Qt::AlignTop);
}

} // namespace tsy::opportunities
