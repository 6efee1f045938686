/*
 * Stacks two blocks or sets them side by side according to the width, and reports the matching
 * height. The width in resizeEvent picks the arrangement and arrange applies it, while
 * heightForWidth works from the width it is asked about, so both must keep to the same gaps and 3
 * to 2 split.
 */
#include "kit/pageparts/two_columns.h"

#include "kit/theme/spacing.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace tsy::kit {

namespace {
constexpr int kColumnGap = Spacing::page;
// The gap comes off before the split: a width of 1024 gives 600 for 3 parts and 400 for 2. A width
// below the gap gives 0, not a negative.
int share(int width, int parts) { return std::max(0, (width - kColumnGap) * parts / 5); }
int heightOf(const QWidget *w, int width)
{
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}
} // namespace

TwoColumns::TwoColumns(int oneColumnUpTo, QWidget *left, QWidget *right, QWidget *parent)
    : QWidget(parent), oneColumnUpTo_(oneColumnUpTo), left_(left), right_(right)
{
    for (QWidget *w : {left_, right_}) {
        QSizePolicy p = w->sizePolicy();
        p.setHorizontalPolicy(QSizePolicy::Ignored);
        w->setSizePolicy(p);
    }
    box_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->addWidget(left_);
    box_->addWidget(right_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // resizeEvent acts only when the arrangement changes, so the stacked one it starts from is
    // applied here.
    arrange(false);
}

int TwoColumns::heightForWidth(int width) const
{
    if (sideBySideAt(width))
        return std::max(heightOf(left_, share(width, 3)), heightOf(right_, share(width, 2)));
    return heightOf(left_, width) + Spacing::section + heightOf(right_, width);
}

void TwoColumns::arrange(bool sideBySide)
{
    sideBySide_ = sideBySide;
    box_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    box_->setSpacing(sideBySide ? kColumnGap : Spacing::section);
    box_->setStretch(0, sideBySide ? 3 : 0);
    box_->setStretch(1, sideBySide ? 2 : 0);
    const Qt::Alignment align = sideBySide ? Qt::AlignTop : Qt::Alignment{};
    box_->setAlignment(left_, align);
    box_->setAlignment(right_, align);
}

void TwoColumns::resizeEvent(QResizeEvent *event)
{
    const bool wide = sideBySideAt(event->size().width());
    if (wide != sideBySide_) {
        arrange(wide);
        // The height now follows the other arrangement, so the parent layout has to ask for it
        // again.
        updateGeometry();
    }
    QWidget::resizeEvent(event);
}

} // namespace tsy::kit
