#include "kit/pageparts/async_view.h"
#include "kit/theme/spacing.h"

namespace tsy::kit {

void AsyncView::init()
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(Spacing::none);
}

void AsyncView::present(Shown what, QWidget *widget)
{
    // The old content may be the sender of the click that got us here (Retry, a
    // Refresh button inside the data): it is deleted later, never under its own feet.
    if (content_) {
        content_->hide();
        layout_->removeWidget(content_);
        content_->deleteLater();
    }
    shown_ = what;
    content_ = widget;
    if (widget) {
        widget->setParent(this);
        layout_->addWidget(widget);
        widget->show();
    }
}

} // namespace tsy::kit
