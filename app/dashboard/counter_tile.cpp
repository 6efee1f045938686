/*
 * Paints a raised tile with an icon, a count and a label, and hands the press action to kit::Card.
 * The count is fixed at construction and only its formatting follows the language; the label comes
 * later through setLabel(). label_ keeps the full text, while the visible label is cut again from
 * it at each resize.
 */
#include "dashboard/counter_tile.h"

#include "kit/format/formatters.h"
#include "platform/text/text.h"
#include "kit/format/json_readers.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"

#include <QLocale>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tsy::dashboard {

CounterTile::CounterTile(kit::Icon icon, std::optional<std::int64_t> count, std::function<void()> onClick, QWidget *parent)
    : kit::Card(parent, kit::Card::Look::painted)
{
    setObjectName(QStringLiteral("CounterTile"));
    setAttribute(Qt::WA_Hover);
    // An ignored width keeps the content from setting the tile's width, so the surrounding layout
    // can share out the room evenly.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setOnActivate(std::move(onClick));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kit::Spacing::section, kit::Spacing::section, kit::Spacing::section, kit::Spacing::section);
    column->setSpacing(0);
    column->addWidget(new kit::IconGlyph(icon, 24, &kit::ColorScheme::primary), 0, Qt::AlignLeft);
    column->addSpacing(kit::Spacing::item);
    count_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    // Grouped as the language writes it: "1,234" / "1 234"; a count out of range reads "—".
    text::onLanguageChanged(count_, [this, count] {
        count_->setText(count ? QLocale(kit::localeTagOf(text::current())).toString(qlonglong(*count)) : kit::noValueText());
        // Until setLabel() has been called there is no label to announce, and the accessible name
        // is left alone.
        if (!label_.isEmpty())
            setAccessibleName(count_->text() + QLatin1Char(' ') + label_);
    });
    column->addWidget(count_);
    labelText_ = kit::styledLabel({}, &kit::TextStyles::labelMedium, &kit::ColorScheme::onSurfaceVariant);
    // Lets the label become narrower than its text; elide() then shortens what is shown.
    labelText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(labelText_);
    // paintEvent() reads the colours from the current theme each time, so a repaint is enough.
    kit::onThemeChanged(this, [this] { update(); });
}

// The accessible name gets the full label even when the visible one is cut. label_ must be set
// before elide(), which reads it.
void CounterTile::setLabel(const QString &label)
{
    label_ = label;
    setAccessibleName(count_->text() + QLatin1Char(' ') + label);
    elide();
}

QString CounterTile::countText() const { return count_->text(); }

void CounterTile::elide()
{
    // A label with no width yet is measured against 10000, so its text is not cut away before it
    // has been laid out.
    const int width = labelText_->width() > 0 ? labelText_->width() : 10000;
    labelText_->setText(labelText_->fontMetrics().elidedText(label_, Qt::ElideRight, width));
}

void CounterTile::resizeEvent(QResizeEvent *event)
{
    kit::Card::resizeEvent(event);
    elide();
}

void CounterTile::paintEvent(QPaintEvent *)
{
    // A raised card: a soft shadow under a rounded surface, tinted while pointed at.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &scheme = kit::currentTheme().scheme;
    // The extra pixel at the bottom makes room for the shadow: in a tile 100 high the box ends at
    // 98 and the shadow, 1.5 lower, at 99.5.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    QColor shadow(0, 0, 0, scheme.dark ? 90 : 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawRoundedRect(box.translated(0, 1.5), 14, 14);
    painter.setBrush(scheme.surfaceContainerLowest);
    painter.drawRoundedRect(box, 14, 14);
    if (underMouse()) {
        QColor hover = scheme.primary;
        hover.setAlphaF(0.06);
        painter.setBrush(hover);
        painter.drawRoundedRect(box, 14, 14);
    }
    if (hasFocus())
        kit::drawFocusRing(painter, box, 14);
}

} // namespace tsy::dashboard
