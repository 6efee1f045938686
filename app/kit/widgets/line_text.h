// One line of plain text drawn as QPainter::drawText draws it in a rectangle (centred in its
// height; at the left, the right or the middle), from a layout kept for each font and text.
// Lists of cards paint the same short texts again and again (categories, countries, dates,
// badge labels, icon glyphs, scores), which drawText would shape anew at every paint.
#pragma once

#include <Qt>

class QFont;
class QPainter;
class QRect;
class QString;

namespace tsy::kit {

// The text's advance in `font`, as QFontMetrics::horizontalAdvance gives it.
int lineAdvance(const QFont &font, const QString &text);

// Draws `text` in the painter's font and pen, as drawText(rect, Qt::AlignVCenter | horizontal
// | Qt::TextSingleLine, text) does.
void drawLine(QPainter &painter, const QRect &rect, Qt::Alignment horizontal, const QString &text);

} // namespace tsy::kit
