// The fourth tab: the journal of what autonomous mode did, all of it or only the entries
// that await the user. Each value of the filter is a cell of its own, with its own loading,
// error and Retry; the list builds only the cards in sight.
#pragma once

#include "automation/journal_entry_card.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/item_list_model.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tsy::kit {
class ItemListView;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::automation {

// The journal's cards over its entries; a new answer refills the same list.
class JournalEntryList : public QWidget {
    Q_OBJECT
public:
    JournalEntryList(cells::Container &container, SettlingIds settling, QWidget *host, QWidget *parent = nullptr);
    void setEntries(const kit::ItemReads<JournalEntry> &entries);
    kit::ItemListView *view() const { return view_; }
    int count() const { return model_.rowCount(); }

private:
    cells::Container &container_;
    SettlingIds settling_;
    QPointer<QWidget> host_;
    kit::ItemListModel<JournalEntry> model_;
    kit::ItemListView *view_;
};

class AutomationJournalTab : public QWidget {
    Q_OBJECT
public:
    explicit AutomationJournalTab(cells::Container &container, QWidget *parent = nullptr);

    bool actionsOnly() const { return actionsOnly_; }
    void setActionsOnly(bool on);
    kit::ToggleSwitch *filterSwitch() const { return filter_; }
    kit::AsyncView *view() const { return view_; }

private:
    void showJournal();

    cells::Container &container_;
    bool actionsOnly_ = false;
    SettlingIds settling_ = std::make_shared<QSet<QString>>();
    kit::ToggleSwitch *filter_;
    QLabel *filterLabel_;
    QPointer<kit::AsyncView> view_;
    QWidget *slot_;
};

} // namespace tsy::automation
