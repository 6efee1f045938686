/*
 * Draws text the way QPainter::drawText does, but keeps the finished layout for the next time. The
 * cache looks up a LaidOutText by text, font, resolution, flags, direction and, for wrapped text,
 * width; the constructor breaks the lines and draw() places them in the rectangle. Text whose
 * result might differ from drawText is marked as not exact, and drawLaidOutText() then falls back
 * to the painter. The line heights are computed in both the constructor and draw(), and the two
 * must stay in step. A separate cache keeps plain text widths.
 */
#include "kit/theme/laid_out_text.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <atomic>

namespace tsy::kit {

namespace {

// Read at each lookup. While it is false find() returns null and drawText does the work, but the
// layouts already cached stay.
std::atomic_bool enabled_{true};

// QGuiApplication's visual alignment: a leading or trailing alignment made left or right.
int visualAlignment(Qt::LayoutDirection direction, int flags)
{
    if (!(flags & Qt::AlignHorizontal_Mask))
        flags |= Qt::AlignLeft;
    if (!(flags & Qt::AlignAbsolute) && (flags & (Qt::AlignLeft | Qt::AlignRight))) {
        // The exclusive-or swaps the two sides: AlignLeft in a right-to-left layout becomes
        // AlignRight. AlignAbsolute is then set, so passing the result through again would not
        // swap it back.
        if (direction == Qt::RightToLeft)
            flags ^= (Qt::AlignLeft | Qt::AlignRight);
        flags |= Qt::AlignAbsolute;
    }
    return flags;
}

bool wraps(int flags) { return flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere); }

} // namespace

Qt::LayoutDirection LaidOutText::directionFor(int flags, const QPainter &painter)
{
    // If both forcing flags are given, left-to-right wins.
    if (flags & Qt::TextForceLeftToRight)
        return Qt::LeftToRight;
    if (flags & Qt::TextForceRightToLeft)
        return Qt::RightToLeft;
    return painter.layoutDirection();
}

LaidOutText::LaidOutText(const QFont &font, int flags, const QString &text, Qt::LayoutDirection direction, qreal width)
{
    flags_ = visualAlignment(direction, flags);
    const bool mnemonics = flags_ & (Qt::TextShowMnemonic | Qt::TextHideMnemonic);
    const bool rightToLeft = direction == Qt::RightToLeft;
    const bool expandTabs = (flags_ & Qt::TextExpandTabs)
                            && (((flags_ & Qt::AlignLeft) && !rightToLeft) || ((flags_ & Qt::AlignRight) && rightToLeft));
    // Cases left to drawText. The early return leaves the layout empty, and find() does not hand
    // out an object that is not exact.
    if ((flags_ & (Qt::TextJustificationForced | Qt::AlignJustify | Qt::TextDontPrint)) || font.underline()
        || font.overline() || font.strikeOut()) {
        exact_ = false;
        return;
    }
    // The characters drawText replaces before laying the text out.
    QString shown = text;
    // "a\nb" becomes "a b" on a single line. Otherwise the break turns into a line separator, at
    // which QTextLayout starts a new line. The replacements are one for one, so positions in the
    // text do not shift.
    const bool singleLine = flags_ & Qt::TextSingleLine;
    for (QChar &c : shown) {
        if (c == u'\r' || (singleLine && c == u'\n'))
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\t') {
            if (expandTabs) {
                exact_ = false;
                return;
            }
            c = u' ';
        } else if ((c == u'&' && mnemonics) || c == QChar(0x9c)) {
            exact_ = false;
            return;
        }
    }
    if (shown.isEmpty()) {
        empty_ = true;
        return;
    }
    QTextOption option;
    option.setTextDirection(direction);
    // Left whatever the flags say, because draw() does the horizontal alignment. This lets one
    // unwrapped layout serve rectangles of different widths.
    option.setAlignment(Qt::AlignLeft);
    if (flags_ & Qt::TextWrapAnywhere)
        option.setWrapMode(QTextOption::WrapAnywhere);
    layout_.setText(shown);
    layout_.setFont(font);
    layout_.setTextOption(option);
    // Keeps the shaped glyphs with the layout, to draw from them again.
    layout_.setCacheEnabled(true);
    // Without wrapping the line is made so wide that in practice only line separators break it. A
    // negative width counts as 0.
    const qreal lineWidth = wraps(flags_) ? std::max<qreal>(0, width) : 0x01000000;
    leading_ = QFontMetricsF(font).leading();
    qreal height = -leading_;
    layout_.beginLayout();
    while (true) {
        QTextLine line = layout_.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        height += leading_;
        // Lines on whole pixels, each as high as its font without rounding, as drawText has them.
        height = qCeil(height);
        line.setPosition(QPointF(0., height));
        height += line.ascent() + line.descent();
    }
    layout_.endLayout();
    // drawText moves a right-aligned right-to-left line by the width of its trailing spaces,
    // which the layout does not tell.
    const bool rightToLeftText = rightToLeft || (direction == Qt::LayoutDirectionAuto && shown.isRightToLeft());
    if ((flags_ & Qt::AlignRight) && rightToLeftText) {
        for (int i = 0; i < layout_.lineCount(); ++i) {
            const QTextLine line = layout_.lineAt(i);
            // Looks at the last character of every line, since a wrapped line can end in a space
            // even when the whole text does not.
            const int end = line.textStart() + line.textLength();
            if (end > line.textStart() && (shown.at(end - 1).isSpace() || shown.at(end - 1) == QChar::LineSeparator))
                exact_ = false;
        }
    }
}

void LaidOutText::draw(QPainter &painter, const QRectF &rect) const
{
    if (empty_ || !exact_ || painter.pen().style() == Qt::NoPen)
        return;
    // The lines drawText lays out: those down to the first that reaches the rectangle's
    // bottom, unless the text is not clipped.
    const bool dontClip = flags_ & Qt::TextDontClip;
    qreal height = -leading_;
    qreal width = 0;
    int lines = 0;
    while (lines < layout_.lineCount()) {
        const QTextLine line = layout_.lineAt(lines++);
        height += leading_;
        height = qCeil(height);
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        if (!dontClip && height >= rect.height())
            break;
    }
    qreal yoff = 0;
    qreal xoff = 0;
    // The offset turns negative when the text is taller than the rectangle: bottom-aligned text
    // then sticks out at the top, and centred text at both ends.
    if (flags_ & Qt::AlignBottom) {
        yoff = rect.height() - height;
    } else if (flags_ & Qt::AlignVCenter) {
        yoff = (rect.height() - height) / 2;
    }
    if (flags_ & Qt::AlignRight) {
        xoff = rect.width() - width;
    } else if (flags_ & Qt::AlignHCenter) {
        xoff = (rect.width() - width) / 2;
        // Rounds to whole device pixels. At a scale of 1.5 an offset of 10.5 is 15.75 device
        // pixels, rounded to 16 and turned back into about 10.67. The offset only feeds the bounds
        // that decide on clipping; the lines get their own x below.
        const qreal scale = painter.transform().m11();
        if (painter.transform().type() <= QTransform::TxScale && scale != 0)
            xoff = qRound(xoff * scale) / scale;
    }
    const QRectF bounds(rect.x() + xoff, rect.y() + yoff, width, height);
    const bool clip = !dontClip && !rect.contains(bounds);
    // The painter's state is saved only when a clip is needed. The clip intersects with the
    // caller's own, so it can narrow that one but not widen it.
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout_.lineAt(i);
        // Each line is aligned by its own advance, so the short last line of a centred paragraph
        // is centred by itself.
        const qreal advance = line.horizontalAdvance();
        qreal x = 0;
        if (flags_ & Qt::AlignRight)
            x = rect.width() - advance;
        else if (flags_ & Qt::AlignHCenter)
            x = (rect.width() - advance) / 2;
        // The y of the line within the layout, set in the constructor, is added by
        // QTextLine::draw, so only the offset of the block is passed.
        line.draw(&painter, QPointF(rect.x() + x, rect.y() + yoff));
    }
    if (clip)
        painter.restore();
}

const LaidOutText *LaidOutTextCache::find(const QPainter &painter, const QRect &rect, int flags, const QString &text)
{
    if (!LaidOutText::isEnabled())
        return nullptr;
    const QFont font = painter.font();
    const Qt::LayoutDirection direction = LaidOutText::directionFor(flags, painter);
    // A font sized in points takes more pixels at a higher resolution, so a layout made for one
    // device must not serve another.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    // The width counts only when the text wraps. An unwrapped label drawn at widths 200 and 300
    // shares one entry, a wrapped one takes two. The height is left out because draw() deals with
    // it.
    const Key key{text, font, dpi, flags, int(direction), wraps(flags) ? rect.width() : -1};
    LaidOutText *laidOut = cache_.object(key);
    if (!laidOut) {
        laidOut = new LaidOutText(font, flags, text, direction, rect.width());
        // The cache takes ownership, and a failed insert has already deleted the object, so the
        // pointer must not be used after it.
        if (!cache_.insert(key, laidOut))
            return nullptr;
    }
    // A layout that is not exact stays cached too, which spares the next lookup the same work. The
    // cache owns the result and a later insert may delete it, so draw with it before the next
    // find().
    return laidOut->isExact() ? laidOut : nullptr;
}

LaidOutTextCache &sharedLaidOutTexts()
{
    // A few screens of labels and card lines.
    static LaidOutTextCache cache(1000);
    // The layouts hold font engines, which must go before the application's fonts do.
    static const bool cleared = [] {
        // Registered once, through the static below, and run while the application object is being
        // destroyed.
        qAddPostRoutine([] { sharedLaidOutTexts().clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    return cache;
}

void drawLaidOutText(QPainter &painter, const QRect &rect, int flags, const QString &text)
{
    if (const LaidOutText *laidOut = sharedLaidOutTexts().find(painter, rect, flags, text))
        laidOut->draw(painter, QRectF(rect));
    else
        painter.drawText(rect, flags, text);
}

namespace {

struct AdvanceKey {
    QString text;
    QFont font;
    bool operator==(const AdvanceKey &other) const = default;
};

// Found by QCache through the namespace of the key type. Equal keys must hash alike, so it should
// use no field that operator== ignores.
size_t qHash(const AdvanceKey &key, size_t seed) { return qHashMulti(seed, key.text, key.font); }

} // namespace

int textAdvance(const QFont &font, const QString &text)
{
    // Holds up to 2000 widths, each of the default cost 1. There is no lock, so callers must stay
    // on one thread.
    static QCache<AdvanceKey, int> advances(2000);
    const AdvanceKey key{text, font};
    if (const int *known = advances.object(key))
        return *known;
    const int advance = QFontMetrics(font).horizontalAdvance(text);
    // The cache owns the new int; the local value is returned, so a later eviction does not
    // matter.
    advances.insert(key, new int(advance));
    return advance;
}

void LaidOutText::setEnabled(bool enabled) { enabled_ = enabled; }

bool LaidOutText::isEnabled() { return enabled_; }

size_t qHash(const LaidOutTextCache::Key &key, size_t seed)
{
    // Covers the six fields that find() fills in; a field added to the key belongs here too, to
    // keep the hashes spread out.
    return qHashMulti(seed, key.text, key.font, key.dpi, key.flags, key.direction, key.width);
}

} // namespace tsy::kit
