#include "kit/pageparts/async_view.h"
#include "kit/a11y/focus_carry.h"
#include "kit/pageparts/refresh_in_place.h"
#include "kit/theme/spacing.h"

#include <algorithm>
#include <utility>
#include <vector>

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
    // The new content is in place before the old one hides, so that a focus inside the old
    // one goes to the new one rather than out of the page (the loaded data after Retry).
    QPointer<QWidget> old = content_;
    const a11y::FocusCarry carry(old);
    shown_ = what;
    content_ = widget;
    if (old)
        layout_->removeWidget(old);
    if (widget) {
        // Moved only when made elsewhere: Qt styles a widget given a parent again, with all it
        // holds, even when that parent is the one it had.
        if (widget->parentWidget() != this)
            widget->setParent(this);
        layout_->addWidget(widget);
        // Shown now only where the view is on screen. A view still being built (a page made
        // with its data at hand) shows it with itself: shown here, the widget would be
        // styled at once, and styled again when the page joins the window.
        if (isVisible())
            widget->show();
        carry.giveTo(widget);
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void AsyncView::updateKeepingFocus(const std::function<void()> &update)
{
    a11y::FocusCarry::keepThrough(content_, update);
}

void refreshShownData(QWidget *page)
{
    if (!page)
        return;
    // The parts that read in place first: one may read again what the views' cells depend on
    // (a status that decides a list), so that those are read once, after it.
    QList<QWidget *> parts = page->findChildren<QWidget *>();
    parts.prepend(page);
    for (QWidget *part : parts)
        if (auto *reader = dynamic_cast<RefreshesInPlace *>(part))
            reader->refreshInPlace();
    std::vector<std::pair<cells::Container *, const cells::ProviderBase *>> done;
    // The page itself may be a view or read in place (a tab's page), not only its parts.
    QList<AsyncView *> views = page->findChildren<AsyncView *>();
    if (auto *self = qobject_cast<AsyncView *>(page))
        views.prepend(self);
    for (AsyncView *view : views) {
        if (view->shown_ == AsyncView::Shown::Nothing || view->shown_ == AsyncView::Shown::Loading)
            continue;
        const std::pair key{view->container_, view->provider_};
        if (std::find(done.begin(), done.end(), key) != done.end())
            continue;
        done.push_back(key);
        key.first->invalidate(*key.second);
    }
}

} // namespace tsy::kit
