/*
 * Gives the frame's widgets their colours and icons: a callback run again on each theme change,
 * colours turned into style sheet text, and icons drawn by writing their name in the icon font.
 * Labels and QIcons share one font setup. KeyChip joins these pieces, as its callback reads the
 * current theme and puts two of its colours in a style sheet.
 */
#include "shell/frame/frame_style.h"

#include "shell/theme/theme.h"

#include <QPainter>
#include <QPixmap>

namespace tsy::shell {

void onThemeChanged(QObject *owner, std::function<void()> apply)
{
    // Has to run before the move below, after which `apply` may be empty. `owner` is the
    // connection's context object, so Qt drops the connection when it is destroyed.
    apply();
    QObject::connect(&ThemeManager::instance(), &ThemeManager::themeChanged, owner, [apply = std::move(apply)] { apply(); });
}

QString cssColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // HexRgb would lose the alpha, so a translucent colour takes this form: black at alpha 128
    // gives "rgba(0, 0, 0, 0.502)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

namespace {
QFont iconFont(int pixelSize)
{
    loadEmbeddedFonts();
    QFont font(iconFontFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
} // namespace

QLabel *materialIconLabel(const QString &name, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(iconFont(pixelSize));
    label->setFixedSize(pixelSize + 2, pixelSize + 2);
    label->setText(name);
    label->setAccessibleName(QString()); // decorative
    return label;
}

void setMaterialIcon(QLabel *label, const QString &name, int pixelSize, const QColor &color)
{
    // The label's fixed size is left alone, so a pixelSize above the one it was created with may
    // be cut.
    label->setFont(iconFont(pixelSize));
    label->setText(name);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
}

QIcon materialIcon(const QString &name, const QColor &color, int pixelSize)
{
    const qreal ratio = 2.0; // sharp on high-density screens too
    // For pixelSize 20 this is 40 by 40 device pixels, while the ratio lets the painter work in 20
    // by 20 logical units.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    painter.end();
    return QIcon(pixmap);
}

KeyChip::KeyChip(const QString &keys, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(keys);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onThemeChanged(this, [this] {
        const auto &theme = currentTheme();
        setFont(theme.text.labelSmall);
        setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; border: 1px solid %2;"
                                     " border-radius: 6px; padding: 2px 8px; }")
                          .arg(cssColor(theme.scheme.onSurfaceVariant), cssColor(theme.scheme.outlineVariant)));
    });
}

} // namespace tsy::shell
