/*
 * Wraps items into lines with a single routine, arrange, that serves both measuring and placing,
 * so the height reported for a width matches the placement made at that width. The layout owns its
 * items and, unlike Qt's own layouts, also deletes their widgets when it is cleared or destroyed.
 * Items that report themselves empty, such as hidden widgets, take neither space nor gap.
 */
#include "kit/widgets/flow_layout.h"

#include "kit/theme/spacing.h"

#include <QWidget>

#include <algorithm>

namespace tsy::kit {

FlowLayout::FlowLayout(QWidget *parent, int horizontalGap, int verticalGap)
    : QLayout(parent), horizontalGap_(horizontalGap), verticalGap_(verticalGap)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() { clear(); }

void FlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *FlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_.at(index) : nullptr; }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem *item = items_.takeAt(index);
    invalidate();
    return item;
}

void FlowLayout::clear()
{
    // Each item leaves the list before its widget is deleted, so the list never holds an item
    // whose widget is gone. The loop ends when takeAt returns null; deleting the null widget of a
    // spacer does nothing.
    while (QLayoutItem *item = takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// A negative gap means the kit's default, while 0 is a real gap of nothing.
int FlowLayout::horizontalGap() const { return horizontalGap_ >= 0 ? horizontalGap_ : Spacing::item; }

int FlowLayout::verticalGap() const { return verticalGap_ >= 0 ? verticalGap_ : Spacing::item; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: anything wider wraps.
    QSize size;
    for (const QLayoutItem *item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int placed = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (placed++ > 0 ? horizontalGap() : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const bool mirrored = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = area.y();
    int lineHeight = 0;
    bool lineEmpty = true;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int width = std::min(hint.width(), std::max(area.width(), 1));
        // With 100 px, gaps of 8 and widths 40, 40 and 20, the second item ends at 88 and the
        // third would end at 116, so it wraps. The first item of a line is placed without this
        // test, having been narrowed to the area above.
        if (!lineEmpty && x + horizontalGap() + width > area.width()) {
            y += lineHeight + verticalGap();
            x = 0;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty)
            x += horizontalGap();
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        if (apply) {
            // QRect::right() is the last pixel inside, hence the + 1: in an area from 0 to 99, a
            // first item 40 px wide starts at 60.
            const int left = mirrored ? area.right() + 1 - x - width : area.x() + x;
            item->setGeometry(QRect(left, y, width, height));
        }
        x += width;
        lineHeight = std::max(lineHeight, height);
        lineEmpty = false;
    }
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace tsy::kit
