// The page of one opportunity ("/opportunities/:id"): its detail cell shown through
// AsyncView (loading, the error with Retry, or the detail view, refreshed in place).
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

namespace tsy::kit {
class AsyncView;
}

namespace tsy::opportunities {

class OpportunityDetailView;

class OpportunityDetailScreen : public QWidget {
    Q_OBJECT
public:
    OpportunityDetailScreen(cells::Container &container, QString id, QWidget *parent = nullptr);
    QString opportunityId() const { return id_; }
    kit::AsyncView *asyncView() const { return view_; }
    // The detail view once the record is shown, else null.
    OpportunityDetailView *detailView() const;

private:
    QString id_;
    kit::AsyncView *view_;
};

} // namespace tsy::opportunities
