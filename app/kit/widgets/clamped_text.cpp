#include "kit/widgets/clamped_text.h"

#include "kit/theme/laid_out_text.h"
#include "kit/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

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

ClampedText::~ClampedText() = default;

void ClampedText::setText(const QString &text)
{
    if (text == text_)
        return;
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
    shaped_.reset();
    painted_ = Painted{};
}

void ClampedText::resizeEvent(QResizeEvent *) { noteElided(); }

void ClampedText::noteElided()
{
    // A widget never laid out nor shown has no width of its own yet: its lines would be
    // laid out for nothing. Its first resize notes whether it is cut.
    if (!testAttribute(Qt::WA_Resized) && !isVisible())
        return;
    const bool elided = isElided();
    if (elided != elided_) {
        elided_ = elided;
        emit elidedChanged(elided_);
    }
}

void ClampedText::setFont(const QFont &font)
{
    if (font == font_)
        return;
    font_ = font;
    forgetLines();
    updateGeometry();
    update();
    noteElided();
}

QStringList ClampedText::shownLines(int width) const { return linesAt(width).lines; }

namespace {

// No character is narrower than a pixel, so the lines shown at `width` come from at most
// this much of the text: a text of a hundred thousand characters is never shaped whole
// for a few lines.
qsizetype enoughFor(int maxLines, int width) { return qsizetype(maxLines) * (width + 1) + 1; }

// The size hint is at most this wide.
constexpr int kWidestHint = 480;

// A line wide enough for any text the widget lays out.
constexpr qreal kUnbounded = 1e6;

// Whether positions in the text's lines are widths from the line's start: text that runs
// left to right only, without joining letters, direction controls or separators of lines.
// Other texts are measured and cut as QFontMetrics does.
bool runsLeftToRight(QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
        case QChar::DirB: return false;
        default: break;
        }
        const QChar::JoiningType joining = QChar::joiningType(c);
        if ((joining != QChar::Joining_None && joining != QChar::Joining_Transparent) || c == 0x200E
            || c == QChar::LineSeparator)
            return false;
    }
    return true;
}

} // namespace

QTextLayout &ClampedText::shaped(qsizetype length) const
{
    length = std::min(length, text_.size());
    if (shaped_ && shaped_->text().size() >= length)
        return *shaped_;
    // Room for the widest hint too, and for the widths a bit wider than those asked.
    length = std::min(text_.size(), std::max({length, enoughFor(maxLines_, kWidestHint)}));
    // Line breaks in the text count as spaces: the lines are the widget's own.
    QString flat = text_.left(length);
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shapedIsSimple_ = runsLeftToRight(flat);
    shaped_ = std::make_unique<QTextLayout>(flat, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    shaped_->setTextOption(option);
    // Keeps the glyphs between layouts.
    shaped_->setCacheEnabled(true);
    return *shaped_;
}

// The last line allowed, `line` laid out unbounded from its start to `end`, elided as
// QFontMetrics::elidedText elides it; `cut` when the text goes on past `end`.
QString ClampedText::lastLine(const QTextLayout &layout, const QTextLine &line, qsizetype end, int width, bool cut) const
{
    const int start = line.textStart();
    const QString rest = layout.text().mid(start, end - start);
    const QFontMetrics metrics(font_);
    const QChar ellipsis(0x2026);
    if (!shapedIsSimple_ || !metrics.inFont(ellipsis)) {
        const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
        if (cut && !shown.endsWith(ellipsis))
            return metrics.elidedText(rest + ellipsis, Qt::ElideRight, width);
        return shown;
    }
    // The rest of the text is on one line: its glyphs' positions are the widths elidedText adds.
    const qreal origin = line.cursorToX(start);
    const auto widthTo = [&](qsizetype position) { return line.cursorToX(int(position)) - origin; };
    if (widthTo(end) <= width || end - start <= 1) {
        if (!cut)
            return rest;
        // A text cut where it still fits: rare enough to be left to elidedText.
        return metrics.elidedText(rest + ellipsis, Qt::ElideRight, width);
    }
    const qreal available = width - QFontMetricsF(font_).horizontalAdvance(ellipsis);
    if (available < 0)
        return QString();
    qsizetype kept = start;
    qsizetype next = start;
    do {
        kept = next;
        next = std::min<qsizetype>(end, layout.nextCursorPosition(int(kept)));
    } while (next < end && widthTo(next) < available);
    return rest.left(kept - start) + ellipsis;
}

const ClampedText::Lines &ClampedText::linesAt(int width) const
{
    static const Lines none;
    if (text_.isEmpty() || width <= 0)
        return none;
    for (const Lines &c : cached_)
        if (c.width == width)
            return c;
    QStringList lines;
    const qsizetype enough = enoughFor(maxLines_, width);
    bool elided = text_.size() > enough;
    QTextLayout &layout = shaped(enough);
    const QString &flat = layout.text();
    const qsizetype end = std::min(flat.size(), enough);
    layout.beginLayout();
    while (true) {
        if (lines.size() == maxLines_ - 1) {
            // The last line allowed takes the rest, elided.
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            const QString rest = flat.mid(line.textStart(), end - line.textStart());
            line.setLineWidth(kUnbounded);
            QString shown = lastLine(layout, line, end, width, elided);
            elided = elided || shown != rest;
            lines << std::move(shown);
            break;
        }
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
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
    // Characters are a pixel wide at least: a text longer than this is wider than the widest.
    constexpr qsizetype measured = kWidestHint + 1;
    if (naturalWidth_ < 0) {
        QTextLayout &layout = shaped(measured);
        // The layout counts line breaks as spaces, which are wider.
        if (shapedIsSimple_ && !QStringView(text_).left(measured).contains(QLatin1Char('\n'))) {
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(kUnbounded);
            layout.endLayout();
            const qsizetype to = std::min(measured, layout.text().size());
            naturalWidth_ = qRound(line.cursorToX(int(to)) - line.cursorToX(0));
        } else {
            naturalWidth_ = QFontMetrics(font_).horizontalAdvance(text_.left(measured));
        }
    }
    const int width = std::min(naturalWidth_, kWidestHint);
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
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const QStringList &lines = linesAt(width()).lines;
    const int dpi = painter.device()->logicalDpiY();
    const QFont font = painter.font();
    if (painted_.width != width() || painted_.direction != painter.layoutDirection() || painted_.dpi != dpi
        || painted_.font != font || painted_.lines.size() != std::size_t(lines.size())) {
        painted_ = Painted{width(), painter.layoutDirection(), font, dpi, {}};
        for (const QString &line : lines)
            painted_.lines.push_back(std::make_unique<LaidOutText>(
                font, flags, line, LaidOutText::directionFor(flags, painter), width()));
    }
    int y = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect box(0, y, width(), metrics.lineSpacing());
        const LaidOutText &laidOut = *painted_.lines[std::size_t(i)];
        if (laidOut.isExact() && LaidOutText::isEnabled())
            laidOut.draw(painter, QRectF(box));
        else
            painter.drawText(box, flags, lines[i]);
        y += metrics.lineSpacing();
    }
}

} // namespace tsy::kit
