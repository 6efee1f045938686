// The List tab of the saved screen: a row of filters (text, status, priority, tag when
// the user has tags, archived) over the tracked opportunities that match them, one card
// per item, each opening its tracking sheet over the page. The text filter applies once
// typing has paused (savedListDebounceProvider); the other filters at once. Each filter
// value has its own cell of savedListProvider.
#pragma once

#include "kit/pageparts/async_view.h"
#include "kit/widgets/item_list_model.h"
#include "platform/cells/cells.h"
#include "tracking/saved_lists_api.h"
#include "tracking/tracking_api.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace tsy::kit {
class AsyncView;
class Chip;
class FlowLayout;
class ItemListView;
} // namespace tsy::kit

namespace tsy::tracking {

// The list of a loaded answer: a model of the items and the view that builds a card only
// for the rows in sight.
class SavedListView : public QWidget {
    Q_OBJECT
public:
    SavedListView(cells::Container &container, const SavedList &items, QWidget *parent = nullptr);
    void setItems(const SavedList &items);
    kit::ItemListView *view() const { return view_; }
    const kit::ItemListModel<SavedListItem> &model() const { return *model_; }

private:
    cells::Container &container_;
    kit::ItemListModel<SavedListItem> *model_;
    kit::ItemListView *view_;
};

// The trailing part of a row: the status chip and, below it, the checklist's progress.
QWidget *savedRowTrailing(const SavedListItem &item);

class SavedListTab : public QWidget {
    Q_OBJECT
public:
    explicit SavedListTab(cells::Container &container, QWidget *parent = nullptr);

    const SavedListFilter &filter() const { return filter_; }
    void setFilter(SavedListFilter filter);

    QLineEdit *queryField() const { return query_; }
    QComboBox *statusBox() const { return status_; }
    QComboBox *priorityBox() const { return priority_; }
    QComboBox *tagBox() const { return tag_; }
    kit::Chip *archivedChip() const { return archived_; }
    // The filter row's visible items, in order.
    QList<QWidget *> filterItems() const;
    kit::AsyncView *results() const { return results_; }
    // The list shown now; null while loading, after a failure or when empty.
    SavedListView *listView() const;

private:
    void queryEdited(const QString &text);
    void showResults();
    void fillTags(const kit::ItemReads<TagEntry> &tags);
    void applyTexts();

    cells::Container &container_;
    SavedListFilter filter_;
    QLineEdit *query_;
    QComboBox *status_;
    QComboBox *priority_;
    QWidget *tagItem_;
    QComboBox *tag_;
    kit::Chip *archived_;
    QList<QWidget *> items_;
    QLabel *statusLabel_;
    QLabel *priorityLabel_;
    QLabel *tagLabel_;
    QTimer *debounce_;
    QString pendingQuery_;
    QVBoxLayout *resultsSlot_;
    QPointer<kit::AsyncView> results_;
};

} // namespace tsy::tracking
