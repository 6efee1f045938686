/*
 * Shows a value with up to two optional proofs of its origin: a chip beside it and a quote under
 * it. Everything is read from `field` in the constructor and the pointer is not kept, so the row
 * asks for it to be valid only during that call.
 */
#include "opportunities/field_value_row.h"

#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "opportunities/badge_chip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tsy::opportunities {

FieldValueRow::FieldValueRow(const QString &value, const FieldValue *field, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::item);
    auto *line = new QHBoxLayout;
    line->setSpacing(kit::Spacing::item);
    value_ = kit::styledLabel(value, &kit::TextStyles::bodyLarge, &kit::ColorScheme::onSurface, this);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    line->addWidget(value_, 1, Qt::AlignVCenter);
    // A null `field` is allowed and leaves the value alone, without chip or quote; provenance_ and
    // excerpt_ then stay null.
    if (field && field->provenance) {
        provenance_ = new BadgeChip(*field->provenance, true, this);
        line->addWidget(provenance_, 0, Qt::AlignVCenter);
    }
    column->addLayout(line);
    if (field && field->evidenceExcerpt && !field->evidenceExcerpt->isEmpty()) {
        auto *quote = new QFrame(this);
        quote->setObjectName(QStringLiteral("evidenceQuote"));
        // The rule is tied to the object name because a bare QFrame rule would also reach the
        // excerpt inside, QLabel being a QFrame.
        kit::themedStyleSheet(quote, [](const kit::Theme &t) {
            return QStringLiteral("QFrame#evidenceQuote { background: %1; border: none; border-left: 3px solid %2; }")
                .arg(t.scheme.surfaceContainerHigh.name(), t.scheme.primary.name());
        });
        auto *box = new QVBoxLayout(quote);
        box->setContentsMargins(kit::Spacing::field, kit::Spacing::item, kit::Spacing::field, kit::Spacing::item);
        excerpt_ = kit::styledLabel(QStringLiteral("« ") + *field->evidenceExcerpt + QStringLiteral(" »"), &kit::TextStyles::bodySmall,
                                    &kit::ColorScheme::onSurfaceVariant, quote);
        // Italic is set on a copy of the current bodySmall, so the shared style stays upright, and
        // it is set again for each new theme, whose font would otherwise come without it.
        kit::onThemeChanged(excerpt_, [label = excerpt_] {
            QFont font = kit::textStylesOf().bodySmall;
            font.setItalic(true);
            label->setFont(font);
        });
        box->addWidget(excerpt_);
        column->addWidget(quote);
    }
}

} // namespace tsy::opportunities
