/*
 * Places two widgets side by side or stacked, depending on the width they are given. The
 * constructor starts stacked, and resizeEvent calls apply when the answer of twoColumnsFor
 * changes. heightForWidth asks that same function, so the height announced to the parent layout
 * matches the arrangement this width will get.
 */
#include "opportunities/detail_columns.h"

#include "kit/theme/spacing.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace tsy::opportunities {

namespace {
constexpr int kColumnGap = 24;
// Width of a column that takes `parts` of the 5 once the gap is off: 1024 gives 600 for 3 parts
// and 400 for 2. A width under the gap gives 0, not a negative size.
int share(int width, int parts) { return std::max(0, (width - kColumnGap) * parts / 5); }
int heightOf(const QWidget *w, int width)
{
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}
} // namespace

DetailColumns::DetailColumns(QWidget *left, QWidget *right, QWidget *parent) : QWidget(parent), left_(left), right_(right)
{
    // The columns share the width by their parts alone, whatever their contents ask.
    for (QWidget *w : {left_, right_}) {
        QSizePolicy p = w->sizePolicy();
        p.setHorizontalPolicy(QSizePolicy::Ignored);
        w->setSizePolicy(p);
    }
    box_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->addWidget(left_, 0, Qt::AlignTop);
    box_->addWidget(right_, 0, Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    apply(false);
}

int DetailColumns::heightForWidth(int width) const
{
    if (twoColumnsFor(width))
        return std::max(heightOf(left_, share(width, 3)), heightOf(right_, share(width, 2)));
    return heightOf(left_, width) + kit::Spacing::section + heightOf(right_, width);
}

void DetailColumns::apply(bool two)
{
    two_ = two;
    box_->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    box_->setSpacing(two ? kColumnGap : kit::Spacing::section);
    box_->setStretch(0, two ? 3 : 0);
    box_->setStretch(1, two ? 2 : 0);
    // Side by side, the shorter column stays at the top instead of stretching to the height of the
    // taller one.
    const Qt::Alignment align = two ? Qt::AlignTop : Qt::Alignment{};
    box_->setAlignment(left_, align);
    box_->setAlignment(right_, align);
}

void DetailColumns::resizeEvent(QResizeEvent *event)
{
    const bool two = twoColumnsFor(event->size().width());
    if (two != two_) {
        apply(two);
        // The new arrangement needs another height, so the parent layout has to ask again.
        updateGeometry();
    }
    QWidget::resizeEvent(event);
}

} // namespace tsy::opportunities
