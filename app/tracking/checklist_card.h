// The application's checklist: how many are done, a bar, one row per item (its tick, its
// label, "Required by the listing" for what the listing asks, and Delete), and "Add an
// item". Every change is one engine call, then the sheet's records are fetched again.
#pragma once

#include "tracking/sheet_parts.h"
#include "platform/text/text.h"
#include "tracking/tracking_api.h"

#include <QFrame>

#include <vector>

class QCheckBox;
class QProgressBar;
class QToolButton;

namespace tsy::kit {
class SectionCard;
}

namespace tsy::tracking {

class ChecklistCard : public QFrame {
    Q_OBJECT
public:
    ChecklistCard(SheetContext sheet, kit::ItemReads<ChecklistItem> entries, QWidget *parent = nullptr);

    // "<done> of <total> done"; empty for an empty list.
    static QString progressText(const text::AppLocalizations &l, const std::vector<ChecklistItem> &items);

    kit::SectionCard *card() const { return card_; }
    QProgressBar *progressBar() const { return bar_; } // null for an empty list
    QToolButton *addButton() const { return add_; }
    QCheckBox *tick(int row) const;
    QToolButton *deleteButton(int row) const;

private:
    void setDone(int row, bool done);
    void removeItem(int row);
    void addItem();

    SheetContext sheet_;
    std::vector<ChecklistItem> items_;
    kit::SectionCard *card_;
    QProgressBar *bar_ = nullptr;
    QToolButton *add_;
    std::vector<QCheckBox *> ticks_;
    std::vector<QToolButton *> deletes_;
};

} // namespace tsy::tracking
