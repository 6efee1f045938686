#include "kit/widgets/clamped_text.h"

#include "kit/format/isolate.h"
#include "kit/theme/laid_out_text.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QCache>
#include <QFontMetrics>
#include <QHashFunctions>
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
    setAccessibleName(spokenText(text));
    onThemeChanged(this, [this] {
        color_ = colorOf_ ? colorOf_() : currentTheme().scheme.onSurface;
        update();
    });
}

void ClampedText::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    forgetLines();
    setAccessibleName(spokenText(text));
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
        if (text::reordersNeighbours(QChar::direction(c)))
            return false;
        switch (QChar::direction(c)) {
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

// The beginning of a text laid out for the widget's lines. Qt shapes the text again at each
// layout of it, so a layout is made once for each width and its results are kept.
struct Shaped {
    QTextLayout layout;
    bool leftToRight; // see runsLeftToRight
};

void shape(Shaped &shaped, const QString &text, const QFont &font, qsizetype length)
{
    // Line breaks in the text count as spaces: the lines are the widget's own.
    QString flat = text.left(length);
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shaped.leftToRight = runsLeftToRight(flat);
    shaped.layout.setText(flat);
    shaped.layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    shaped.layout.setTextOption(option);
}

// The lines of the texts shown lately, for every clamped text: a card made again for the
// same item (a page visited again, a list filled again) lays out nothing again.
struct LinesKey {
    QString text;
    QFont font;
    int maxLines;
    int width; // -1: the natural width
    bool operator==(const LinesKey &other) const = default;
};

size_t qHash(const LinesKey &key, size_t seed) { return qHashMulti(seed, key.text, key.font, key.maxLines, key.width); }

struct SharedLines {
    QStringList lines;
    bool elided = false;
    int naturalWidth = 0;
};

QCache<LinesKey, SharedLines> &sharedLines()
{
    static QCache<LinesKey, SharedLines> cache(2000);
    return cache;
}

} // namespace

// The last line allowed, `line` laid out unbounded from its start to `end`, elided as
// QFontMetrics::elidedText elides it; `cut` when the text goes on past `end`.
QString ClampedText::lastLine(const QTextLayout &layout, const QTextLine &line, qsizetype end, int width, bool cut,
                              bool leftToRight) const
{
    const int start = line.textStart();
    const QString rest = layout.text().mid(start, end - start);
    const QFontMetrics metrics(font_);
    const QChar ellipsis(0x2026);
    if (!leftToRight || !metrics.inFont(ellipsis)) {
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
    Lines &slot = cached_[nextCached_];
    nextCached_ = (nextCached_ + 1) % cached_.size();
    const LinesKey key{text_, font_, maxLines_, width};
    if (const SharedLines *shared = sharedLines().object(key)) {
        slot = Lines{width, shared->lines, shared->elided};
        return slot;
    }
    QStringList lines;
    const qsizetype enough = enoughFor(maxLines_, width);
    bool elided = text_.size() > enough;
    Shaped shaped;
    shape(shaped, text_, font_, enough);
    QTextLayout &layout = shaped.layout;
    const QString &flat = layout.text();
    const qsizetype end = flat.size();
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (lines.size() == maxLines_ - 1) {
            // The last line allowed takes the rest, elided.
            const QString rest = flat.mid(line.textStart());
            line.setLineWidth(kUnbounded);
            QString shown = lastLine(layout, line, end, width, elided, shaped.leftToRight);
            elided = elided || shown != rest;
            lines << std::move(shown);
            break;
        }
        line.setLineWidth(width);
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    sharedLines().insert(key, new SharedLines{lines, elided});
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
        const LinesKey key{text_, font_, 0, -1};
        if (const SharedLines *shared = sharedLines().object(key)) {
            naturalWidth_ = shared->naturalWidth;
        } else {
            Shaped shaped;
            shape(shaped, text_, font_, measured);
            // The layout counts line breaks as spaces, which are wider.
            if (shaped.leftToRight && !QStringView(text_).left(measured).contains(QLatin1Char('\n'))) {
                shaped.layout.beginLayout();
                QTextLine line = shaped.layout.createLine();
                line.setLineWidth(kUnbounded);
                naturalWidth_ = line.isValid() ? qRound(line.cursorToX(int(shaped.layout.text().size()))) : 0;
                shaped.layout.endLayout();
            } else {
                naturalWidth_ = QFontMetrics(font_).horizontalAdvance(text_.left(measured));
            }
            sharedLines().insert(key, new SharedLines{{}, false, naturalWidth_});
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
    int y = 0;
    for (const QString &line : linesAt(width()).lines) {
        drawLaidOutText(painter, QRect(0, y, width(), metrics.lineSpacing()), flags, line);
        y += metrics.lineSpacing();
    }
}

} // namespace tsy::kit
