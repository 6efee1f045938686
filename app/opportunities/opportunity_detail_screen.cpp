/*
 * Binds one opportunity's provider to an AsyncView that fills the page. The builder creates an
 * OpportunityDetailView from a record, and the update option passes a newer record to setDetail on
 * the view already there.
 */
#include "opportunities/opportunity_detail_screen.h"

#include "kit/a11y/accessibility.h"
#include "kit/pageparts/async_view.h"
#include "opportunities/opportunity_detail_api.h"
#include "opportunities/opportunity_detail_view.h"

#include <QVBoxLayout>

namespace tsy::opportunities {

OpportunityDetailScreen::OpportunityDetailScreen(cells::Container &container, QString id, QWidget *parent)
    : QWidget(parent), id_(std::move(id))
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The builder keeps this pointer for later calls, so the container has to outlive the screen.
    cells::Container *c = &container;
    const QString shownId = id_;
    view_ = new kit::AsyncView(
        container, opportunityDetailProvider(id_),
        [this, c, shownId](const OpportunityDetail &detail) -> QWidget * {
            // The record replaces the loading state: the focus goes where a new page would put it.
            kit::a11y::focusArrivedPage(this);
            return new OpportunityDetailView(*c, shownId, detail);
        },
        kit::AsyncView::Options<OpportunityDetail>{
            .update = kit::AsyncView::updateWith<OpportunityDetailView, OpportunityDetail>(&OpportunityDetailView::setDetail)},
        this);
    box->addWidget(view_);
}

OpportunityDetailView *OpportunityDetailScreen::detailView() const
{
    // While loading or after an error the content is another widget, so callers must expect null.
    return view_->shown() == kit::AsyncView::Shown::Data ? qobject_cast<OpportunityDetailView *>(view_->content()) : nullptr;
}

} // namespace tsy::opportunities
