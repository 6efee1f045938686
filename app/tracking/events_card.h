// The application's events (interviews, tests, follow-ups, …): one row per event with its
// date and place and a tick for done, and "Add an event".
#pragma once

#include "tracking/sheet_parts.h"
#include "platform/text/text.h"
#include "tracking/tracking_api.h"

#include <QFrame>

#include <vector>

class QCheckBox;
class QLabel;
class QToolButton;

namespace tsy::kit {
class ListRow;
}

namespace tsy::tracking {

class EventsCard : public QFrame {
    Q_OBJECT
public:
    EventsCard(SheetContext sheet, kit::ItemReads<ApplicationEvent> entries, QWidget *parent = nullptr);

    // The second line of an event: its date-time ("—" without one), then its location and
    // contact when present, joined by " · ".
    static QString detailsText(const text::AppLocalizations &l, const ApplicationEvent &event);

    QToolButton *addButton() const { return add_; }
    QCheckBox *doneBox(int row) const;
    QLabel *detailsLabel(int row) const;

private:
    void setDone(int row, bool done);
    void addEvent();

    SheetContext sheet_;
    std::vector<ApplicationEvent> events_;
    QToolButton *add_;
    std::vector<QCheckBox *> boxes_;
    std::vector<kit::ListRow *> rows_;
};

} // namespace tsy::tracking
