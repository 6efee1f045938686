#include "kit/widgets/clamped_text.h"

#include "kit/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace tsy::kit {

ClampedText::ClampedText(const QString &text, int maxLines, QFont font, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), text_(text), maxLines_(std::max(1, maxLines)), font_(std::move(font)), colorOf_(std::move(color))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(text);
    onThemeChanged(this, [this] {
        color_ = colorOf_ ? colorOf_() : currentTheme().scheme.onSurface;
        update();
    });
}

void ClampedText::setText(const QString &text)
{
    text_ = text;
    cachedWidth_ = -1;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedText::setFont(const QFont &font)
{
    font_ = font;
    cachedWidth_ = -1;
    updateGeometry();
    update();
}

QStringList ClampedText::shownLines(int width) const
{
    if (width == cachedWidth_)
        return cachedLines_;
    QStringList lines;
    if (text_.isEmpty() || width <= 0)
        return lines;
    // Line breaks in the text count as spaces: the lines are the widget's own.
    QString flat = text_;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines_ - 1) {
            // The last line allowed takes the rest, elided.
            const QString rest = flat.mid(line.textStart());
            lines << QFontMetrics(font_).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    cachedWidth_ = width;
    cachedLines_ = lines;
    return lines;
}

int ClampedText::heightForWidth(int width) const
{
    const int lines = int(std::max<qsizetype>(1, shownLines(width).size()));
    return lines * QFontMetrics(font_).lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    const QFontMetrics metrics(font_);
    const int natural = metrics.horizontalAdvance(text_);
    const int width = std::min(natural, 480);
    return QSize(width, heightForWidth(std::max(1, width)));
}

QSize ClampedText::minimumSizeHint() const { return QSize(0, QFontMetrics(font_).lineSpacing()); }

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_);
    const QFontMetrics metrics(font_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (const QString &line : shownLines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()),
                         Qt::AlignVCenter | Qt::TextSingleLine | (rtl ? Qt::AlignRight : Qt::AlignLeft), line);
        y += metrics.lineSpacing();
    }
}

} // namespace tsy::kit
