/*
 * Holds two column widgets in one QBoxLayout whose direction changes with the width. The
 * constructor starts stacked, and resizeEvent calls arrange when the width crosses the limit, with
 * sideBySide_ remembering the current form.
 */
#include "tracking/sheet_blocks.h"

#include "kit/theme/spacing.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace tsy::tracking {

SheetBlocks::SheetBlocks(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SheetBlocks"));
    leftBlock_ = new QWidget;
    leftBlock_->setObjectName(QStringLiteral("leftBlock"));
    rightBlock_ = new QWidget;
    rightBlock_->setObjectName(QStringLiteral("rightBlock"));
    // Ignored drops the width hints, so the stretch factors alone share the row: 1024 wide less
    // the gap of 24 leaves 600 and 400.
    for (auto *block : {leftBlock_, rightBlock_})
        block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    left_ = new QVBoxLayout(leftBlock_);
    right_ = new QVBoxLayout(rightBlock_);
    for (auto *column : {left_, right_}) {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kit::Spacing::section);
    }
    outer_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->addWidget(leftBlock_);
    outer_->addWidget(rightBlock_);
    arrange(false);
}

void SheetBlocks::arrange(bool sideBySide)
{
    sideBySide_ = sideBySide;
    outer_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    outer_->setSpacing(sideBySide ? kit::Spacing::page : kit::Spacing::section);
    outer_->setStretch(0, sideBySide ? 3 : 0);
    outer_->setStretch(1, sideBySide ? 2 : 0);
    // Without AlignTop the shorter block would be stretched to the row's height; the empty
    // alignment lets both fill the width again when stacked.
    outer_->setAlignment(leftBlock_, sideBySide ? Qt::AlignTop : Qt::Alignment());
    outer_->setAlignment(rightBlock_, sideBySide ? Qt::AlignTop : Qt::Alignment());
}

void SheetBlocks::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() > kSideBySideAbove;
    // Exactly 1000 stays stacked, 1001 goes side by side.
    if (wide != sideBySide_)
        arrange(wide);
}

} // namespace tsy::tracking
