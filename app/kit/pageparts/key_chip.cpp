/*
 * Turns theme colours into style sheet text and draws a key combination as a bordered label that
 * restyles itself from the current theme.
 */
#include "kit/pageparts/key_chip.h"

#include "kit/theme/theme.h"

#include <QPainter>
#include <QPixmap>

namespace tsy::kit {

QString cssColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // The hex form would drop the alpha, so translucent colours come here: black at alpha 128
    // gives "rgba(0, 0, 0, 0.502)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

KeyChip::KeyChip(const QString &keys, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(keys);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The style sheet holds colours as fixed text, so it must be rebuilt when the theme changes.
    onThemeChanged(this, [this] {
        const auto &theme = currentTheme();
        setFont(theme.text.labelSmall);
        setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; border: 1px solid %2;"
                                     " border-radius: 6px; padding: 2px 8px; }")
                          .arg(cssColor(theme.scheme.onSurfaceVariant), cssColor(theme.scheme.outlineVariant)));
    });
}

} // namespace tsy::kit
