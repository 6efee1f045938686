// The loaded tracking sheet of one saved opportunity: the page header with "Prepare the
// packet", "Open the sheet" and the more-actions menu, the status card, then the two
// blocks of cards. New records go to setRecords: the cards whose data changed are built
// again, the contact and notes cards stay (with what the user typed).
#pragma once

#include "platform/cells/cells.h"
#include "kit/widgets/icon_button.h"
#include "tracking/sheet_parts.h"
#include "tracking/tracking_api.h"

#include <QWidget>

class QAction;
class QPushButton;
class QToolButton;

namespace tsy::kit {
class PageScaffold;
class SheetBlocks;
}

namespace tsy::tracking {

class ChecklistCard;
class DocumentsCard;
class EventsCard;
class GeneratedDraftsCard;
class HistoryCard;
class NotesCard;
class RecruiterContactCard;
class StatusCard;
class TrackingCard;

class TrackingSheetView : public QWidget {
    Q_OBJECT
public:
    TrackingSheetView(cells::Container &container, TrackedOpportunity saved, ApplicationRecord application,
                      QWidget *parent = nullptr);

    void setRecords(const TrackedOpportunity &saved, const ApplicationRecord &application);
    const TrackedOpportunity &saved() const { return saved_; }
    const ApplicationRecord &application() const { return application_; }

    kit::PageScaffold *scaffold() const { return scaffold_; }
    QPushButton *packetButton() const { return packet_; }
    QPushButton *openButton() const { return open_; }
    QToolButton *moreButton() const { return more_; }
    QAction *archiveAction() const { return archive_; }
    QAction *stopTrackingAction() const { return stop_; }
    kit::SheetBlocks *blocks() const { return blocks_; }
    // The generated drafts' card, last of the left block.
    GeneratedDraftsCard *draftsCard() const { return drafts_; }
    QWidget *draftsSlot() const;
    StatusCard *statusCard() const { return status_; }
    TrackingCard *trackingCard() const { return tracking_; }
    ChecklistCard *checklistCard() const { return checklist_; }
    DocumentsCard *documentsCard() const { return documents_; }
    RecruiterContactCard *contactCard() const { return contact_; }
    EventsCard *eventsCard() const { return events_; }
    NotesCard *notesCard() const { return notes_; }
    HistoryCard *historyCard() const { return history_; }

private:
    SheetContext context() const;
    StatusCard *makeStatusCard();
    TrackingCard *makeTrackingCard();
    void changeApplicationStatus(const QString &code);
    void changeSavedItem(SavedItemChange change, QWidget *control, std::vector<kit::TypedText> sends);
    void toggleArchived();
    void stopTracking();
    void applyTexts();

    cells::Container &container_;
    TrackedOpportunity saved_;
    ApplicationRecord application_;
    kit::PageScaffold *scaffold_;
    QPushButton *packet_;
    QPushButton *open_;
    kit::IconButton *more_;
    QAction *archive_;
    QAction *stop_;
    kit::SheetBlocks *blocks_;
    GeneratedDraftsCard *drafts_;
    StatusCard *status_;
    TrackingCard *tracking_;
    ChecklistCard *checklist_;
    DocumentsCard *documents_;
    RecruiterContactCard *contact_;
    EventsCard *events_;
    NotesCard *notes_;
    HistoryCard *history_;
};

} // namespace tsy::tracking
