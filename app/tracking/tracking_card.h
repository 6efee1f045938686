// The "Tracking" card: priority and interest as segmented choices, the ineligibility
// reason, the personal deadline with its Edit, and the tags row. Each change goes out as
// one change object through `onChange`, with the control that made it (held busy while it
// runs); the card shows the stored values again when a change fails.
#pragma once

#include "kit/forms/unsent_field.h"
#include "platform/cells/cells.h"
#include "tracking/tracking_api.h"

#include <QFrame>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace tsy::kit {
class SegmentedChoice;
}

namespace tsy::tracking {

class TagsEditor;

class TrackingCard : public QFrame {
    Q_OBJECT
public:
    // `sends`: the typed texts the change sends (a reason).
    using ChangeHandler = std::function<void(SavedItemChange change, QWidget *control, std::vector<kit::TypedText> sends)>;
    TrackingCard(cells::Container &container, QWidget *sheet, TrackedOpportunity saved, ChangeHandler onChange,
                 QWidget *parent = nullptr);

    kit::SegmentedChoice *priorityChoice() const { return priority_; }
    kit::SegmentedChoice *interestChoice() const { return interest_; }
    QLabel *reasonLabel() const { return reason_; }
    QLabel *deadlineLabel() const { return deadline_; }
    QPushButton *editDeadlineButton() const { return editDeadline_; }
    TagsEditor *tagsEditor() const { return tags_; }
    // The choices as stored (after a refused or abandoned change).
    void showStored();

private:
    void interestChosen();
    void editDeadline();

    TrackedOpportunity saved_;
    ChangeHandler onChange_;
    kit::SegmentedChoice *priority_;
    kit::SegmentedChoice *interest_;
    QLabel *reason_;
    QLabel *deadline_;
    QPushButton *editDeadline_;
    TagsEditor *tags_;
};

} // namespace tsy::tracking
