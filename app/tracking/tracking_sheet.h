// The page of "/saved/:id": the saved opportunity, then its application, each loaded
// through its own AsyncView (with its own Retry), then the sheet with both. A saved
// opportunity without an application asks nothing more and shows the error with Retry.
#pragma once

#include "platform/cells/cells.h"
#include "tracking/tracking_api.h"
#include "tracking/tracking_sheet_view.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tsy::kit {
class AsyncView;
}

namespace tsy::tracking {


class TrackingSheet : public QWidget {
    Q_OBJECT
public:
    TrackingSheet(cells::Container &container, QString savedId, QWidget *parent = nullptr);

    const QString &savedId() const { return savedId_; }
    // The loaded sheet; null while either record loads or failed.
    TrackingSheetView *view() const { return view_; }
    kit::AsyncView *savedView() const { return savedView_; }

    // The error a saved opportunity without an application shows.
    static QString noApplicationText();

private:
    QWidget *buildSaved(const TrackedOpportunity &saved);
    void updateSaved(QWidget *shown, const TrackedOpportunity &saved);
    void fillApplication(QWidget *host);

    cells::Container &container_;
    QString savedId_;
    TrackedOpportunity saved_;
    kit::AsyncView *savedView_;
    QPointer<TrackingSheetView> view_;
};

} // namespace tsy::tracking
