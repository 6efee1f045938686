// Plain text laid out once the way QPainter::drawText(rect, flags, text) lays it out, then
// drawn at every paint from that layout: the same glyphs at the same places, without
// shaping the text again. Shaping is most of what drawing a label's text costs.
#pragma once

#include <QCache>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace tsy::kit {

class LaidOutText {
public:
    // `font` as the painter holds it (bound to its device), `direction` the one drawText
    // would use (see directionFor); `width` matters only to wrapped text.
    LaidOutText(const QFont &font, int flags, const QString &text, Qt::LayoutDirection direction, qreal width);
    LaidOutText(const LaidOutText &) = delete;
    LaidOutText &operator=(const LaidOutText &) = delete;

    // The direction QPainter::drawText lays a text out in, from its flags and the painter.
    static Qt::LayoutDirection directionFor(int flags, const QPainter &painter);

    // False when drawText does something this does not reproduce exactly: mnemonics,
    // justification, expanded tabs, length variants, decorated fonts, right-aligned
    // right-to-left lines that end in spaces. Such a text is drawn by drawText instead.
    bool isExact() const { return exact_; }

    // Draws as painter.drawText(rect, flags, text) does, with the painter's pen.
    void draw(QPainter &painter, const QRectF &rect) const;

    // Off, the texts that would be drawn from their layouts are drawn by drawText: tests
    // compare the two.
    static void setEnabled(bool enabled);
    static bool isEnabled();

private:
    QTextLayout layout_;
    int flags_ = 0; // with the horizontal alignment made visual, as drawText makes it
    qreal leading_ = 0;
    bool exact_ = true;
    bool empty_ = false;
};

// Laid out texts kept for the texts drawn most recently, so that painting a label again
// does not shape its text again.
class LaidOutTextCache {
public:
    explicit LaidOutTextCache(int entries) : cache_(entries) {}

    // The text laid out for painter.drawText(rect, flags, text), null when it must be drawn
    // by drawText (see LaidOutText::isExact). Valid until the next call.
    const LaidOutText *find(const QPainter &painter, const QRect &rect, int flags, const QString &text);
    void clear() { cache_.clear(); }

    struct Key {
        QString text;
        QFont font;
        int dpi;
        int flags;
        int direction;
        int width; // -1 when the text is not wrapped: it is laid out the same at every width
        bool operator==(const Key &other) const = default;
    };

private:
    QCache<Key, LaidOutText> cache_;
};

size_t qHash(const LaidOutTextCache::Key &key, size_t seed = 0);

// The texts laid out for the application's style and the widgets that paint their own lines.
LaidOutTextCache &sharedLaidOutTexts();

// painter.drawText(rect, flags, text), from the shared laid out texts when they can draw it.
void drawLaidOutText(QPainter &painter, const QRect &rect, int flags, const QString &text);

// QFontMetrics(font).horizontalAdvance(text), kept for the texts measured lately: measuring
// shapes the text.
int textAdvance(const QFont &font, const QString &text);

} // namespace tsy::kit
