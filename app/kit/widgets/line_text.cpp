#include "kit/widgets/line_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QHashFunctions>
#include <QPainter>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QTransform>

namespace tsy::kit {

namespace {

struct Shaped {
    QStaticText text;
    int advance = -1;
    qreal exactAdvance = -1; // where drawText aligns the line from
};

// Texts shown in lists are few and short; the cache starts again once it holds many.
constexpr qsizetype kKept = 2048;

struct Key {
    QFont font;
    QString text;
    bool operator==(const Key &other) const { return text == other.text && font == other.font; }
};
size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.font, key.text); }

Shaped &shaped(const QFont &font, const QString &text)
{
    static QHash<Key, Shaped> cache;
    const Key key{font, text};
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() >= kKept)
            cache.clear();
        Shaped made;
        made.text.setTextFormat(Qt::PlainText);
        made.text.setText(text);
        made.text.prepare(QTransform(), font);
        it = cache.insert(key, std::move(made));
    }
    return *it;
}

// drawText's single line turns line breaks into spaces; a static text would break there.
bool breaksLine(const QString &text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

} // namespace

int lineAdvance(const QFont &font, const QString &text)
{
    Shaped &s = shaped(font, text);
    if (s.advance < 0)
        s.advance = QFontMetrics(font).horizontalAdvance(text);
    return s.advance;
}

void drawLine(QPainter &painter, const QRect &rect, Qt::Alignment horizontal, const QString &text)
{
    if (text.isEmpty())
        return;
    // A right-to-left painter lays the text out in that direction, which a static text does not.
    if (breaksLine(text) || painter.layoutDirection() == Qt::RightToLeft) {
        painter.drawText(rect, int(Qt::AlignVCenter | horizontal) | Qt::TextSingleLine, text);
        return;
    }
    const QFont font = painter.font();
    Shaped &s = shaped(font, text);
    if (s.exactAdvance < 0)
        s.exactAdvance = QFontMetricsF(font).horizontalAdvance(text);
    const qreal height = QFontMetricsF(font).height();
    // drawText clips a line its rectangle cannot hold; such lines (rare: the lists elide theirs) go to it.
    if (s.exactAdvance > rect.width() || height > rect.height()) {
        painter.drawText(rect, int(Qt::AlignVCenter | horizontal) | Qt::TextSingleLine, text);
        return;
    }
    qreal x = rect.x();
    if (horizontal & Qt::AlignRight)
        x += rect.width() - s.exactAdvance;
    else if (horizontal & Qt::AlignHCenter)
        x += (rect.width() - s.exactAdvance) / 2;
    const qreal y = rect.y() + (rect.height() - height) / 2;
    painter.drawStaticText(QPointF(x, y), s.text);
}

} // namespace tsy::kit
