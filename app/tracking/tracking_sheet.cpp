/*
 * Chains two loads: the saved opportunity comes first, and its applicationId decides which
 * application is asked for. A value that has no widgets yet builds them, and later values go
 * through the update callbacks into the sheet that already stands. saved_ links the two loads, so
 * it is written before the application's callbacks read it.
 */
#include "tracking/tracking_sheet.h"

#include "kit/a11y/accessibility.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "platform/text/text.h"
#include "tracking/tracking_sheet_view.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace tsy::tracking {

QString TrackingSheet::noApplicationText()
{
    return text::tx("Cette opportunité sauvegardée n'a pas de candidature à suivre.",
                    "This saved opportunity has no application to follow.");
}

TrackingSheet::TrackingSheet(cells::Container &container, QString savedId, QWidget *parent)
    : QWidget(parent), container_(container), savedId_(std::move(savedId))
{
    setObjectName(QStringLiteral("TrackingSheet"));
    savedView_ = new kit::AsyncView(container_, savedItemProvider(savedId_),
                                    [this](const TrackedOpportunity &saved) { return buildSaved(saved); },
                                    kit::AsyncView::Options<TrackedOpportunity>{
                                        .update = [this](QWidget *shown, const TrackedOpportunity &saved) { updateSaved(shown, saved); }});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(savedView_);
}

QWidget *TrackingSheet::buildSaved(const TrackedOpportunity &saved)
{
    saved_ = saved;
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("applicationHost"));
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    fillApplication(host);
    return host;
}

void TrackingSheet::fillApplication(QWidget *host)
{
    QLayout *layout = host->layout();
    // deleteLater keeps a removed widget alive until the event loop runs again, so code still
    // running inside it can finish; a layout item is no QObject and is deleted at once.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Retry invalidates the saved item, since only a new read of it can bring an application id.
    if (saved_.applicationId.isEmpty()) {
        // No id to ask for: asking GET /applications/ would only ask for the list, or fail.
        layout->addWidget(new kit::ErrorState(std::make_exception_ptr(noApplicationText()),
                                              [this] { container_.invalidate(savedItemProvider(savedId_)); }));
        return;
    }
    // True on the first fill and again after updateSaved has cleared view_; captured by value, so
    // setting view_ below does not change it.
    const bool first = !view_;
    layout->addWidget(new kit::AsyncView(
        container_, applicationProvider(saved_.applicationId),
        [this, first](const ApplicationRecord &application) -> QWidget * {
            auto *view = new TrackingSheetView(container_, saved_, application);
            view_ = view;
            // The sheet replaced the loading state: the focus starts again at the page's first
            // control rather than wherever Qt moved it when the loading state went.
            if (first)
                QTimer::singleShot(0, this, [this] {
                    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
                        focused->clearFocus();
                    kit::a11y::focusArrivedPage(this);
                });
            return view;
        },
        kit::AsyncView::Options<ApplicationRecord>{.update = [this](QWidget *shown, const ApplicationRecord &application) {
            // The cast holds because the build callback above returns nothing but a
            // TrackingSheetView.
            static_cast<TrackingSheetView *>(shown)->setRecords(saved_, application);
        }}));
}

void TrackingSheet::updateSaved(QWidget *shown, const TrackedOpportunity &saved)
{
    // Compared before saved_ is overwritten, or the two ids would be equal every time.
    const bool sameApplication = saved.applicationId == saved_.applicationId;
    saved_ = saved;
    if (!sameApplication) {
        // The old sheet is only scheduled for deletion, so view_ would still point at it and the
        // new load would not count as a first one.
        view_ = nullptr;
        fillApplication(shown);
        return;
    }
    if (view_)
        view_->setRecords(saved_, view_->application());
}

} // namespace tsy::tracking
