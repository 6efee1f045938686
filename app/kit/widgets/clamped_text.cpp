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
    forgetLines();
    setAccessibleName(text);
    updateGeometry();
    update();
    noteElided();
}

bool ClampedText::isElided() const
{
    if (width() <= 0)
        return false;
    return linesAt(width()).elided;
}

void ClampedText::forgetLines()
{
    cached_.fill(Lines{});
    naturalWidth_ = -1;
}

void ClampedText::resizeEvent(QResizeEvent *) { noteElided(); }

void ClampedText::noteElided()
{
    const bool elided = isElided();
    if (elided != elided_) {
        elided_ = elided;
        emit elidedChanged(elided_);
    }
}

void ClampedText::setFont(const QFont &font)
{
    font_ = font;
    forgetLines();
    updateGeometry();
    update();
    noteElided();
}

QStringList ClampedText::shownLines(int width) const { return linesAt(width).lines; }

const ClampedText::Lines &ClampedText::linesAt(int width) const
{
    static const Lines none;
    if (text_.isEmpty() || width <= 0)
        return none;
    for (const Lines &c : cached_)
        if (c.width == width)
            return c;
    QStringList lines;
    // No character is narrower than a pixel, so the lines shown come from at most this much of
    // the text: a text of a hundred thousand characters is never shaped whole for a few lines.
    const qsizetype enough = qsizetype(maxLines_) * (width + 1) + 1;
    bool elided = text_.size() > enough;
    // Line breaks in the text count as spaces: the lines are the widget's own.
    QString flat = text_.left(enough);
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
            const QString shown = QFontMetrics(font_).elidedText(rest, Qt::ElideRight, width);
            if (elided && !shown.endsWith(QChar(0x2026)))
                lines << QFontMetrics(font_).elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
            else
                lines << shown;
            elided = elided || shown != rest;
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    Lines &slot = cached_[nextCached_];
    nextCached_ = (nextCached_ + 1) % cached_.size();
    slot = Lines{width, std::move(lines), elided};
    return slot;
}

int ClampedText::heightForWidth(int width) const
{
    const int lines = int(std::max<qsizetype>(1, linesAt(width).lines.size()));
    return lines * QFontMetrics(font_).lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    constexpr int widest = 480;
    // Characters are a pixel wide at least: a text longer than this is wider than the widest.
    if (naturalWidth_ < 0)
        naturalWidth_ = QFontMetrics(font_).horizontalAdvance(text_.left(widest + 1));
    const int width = std::min(naturalWidth_, widest);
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
    for (const QString &line : linesAt(width()).lines) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()),
                         Qt::AlignVCenter | Qt::TextSingleLine | (rtl ? Qt::AlignRight : Qt::AlignLeft), line);
        y += metrics.lineSpacing();
    }
}

} // namespace tsy::kit
