// The row a list shows for an item it received but could not read: a short error line in
// place of the item's card or row, so the rest of the list is still shown. Every list of
// engine items builds its rows through addRows or eachRow; the ItemListView does the same.
//
//   // monitors: kit::ItemReads<MonitorRecord>, as kit::readEach gave it
//   kit::addRows(column, monitors, [&](const MonitorRecord &m) { return new MonitorCard(m); });
#pragma once

#include "kit/format/item_read.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>

#include <variant>
#include <vector>

namespace tsy::kit {

// "This item could not be read.", for a list that shows its items as entries of its own
// (a drop-down), in the current language.
QString unreadableItemText();

// Adds to a drop-down the entry of an item that could not be read: there, but disabled, so it
// cannot be chosen; its accessible description is "unreadableRow", as an UnreadableRow's name.
void addUnreadableEntry(QComboBox *box);

class UnreadableRow : public QFrame {
    Q_OBJECT
public:
    // The reason goes to the log; the user reads a generic text. Object name "unreadableRow".
    explicit UnreadableRow(const ItemReadFailure &failure, QWidget *parent = nullptr);
};

// One widget per entry at the end of `layout` (or at `at` and on): `build(record)` for a record
// (nothing added when it gives null), an UnreadableRow for a failure. The records, in order,
// for the rows that keep a parallel list of them.
template <class T, class Build>
std::vector<T> addRows(QBoxLayout *layout, const ItemReads<T> &entries, Build build, int at = -1)
{
    std::vector<T> records;
    for (const auto &entry : entries) {
        QWidget *widget = nullptr;
        if (const T *record = recordOf(entry)) {
            widget = build(*record);
            records.push_back(*record);
        } else {
            widget = new UnreadableRow(std::get<ItemReadFailure>(entry), layout->parentWidget());
        }
        if (!widget)
            continue;
        if (at < 0) {
            layout->addWidget(widget);
        } else {
            layout->insertWidget(at++, widget);
        }
    }
    return records;
}

// For rows laid out by hand: `onRecord(record, index)` for each record (the index counts the
// records only), an UnreadableRow at the end of `layout` for each failure, in the list's order.
// The records, in order.
template <class T, class OnRecord>
std::vector<T> eachRow(QBoxLayout *layout, const ItemReads<T> &entries, OnRecord onRecord)
{
    std::vector<T> records;
    for (const auto &entry : entries) {
        if (const T *record = recordOf(entry)) {
            records.push_back(*record);
            onRecord(records.back(), int(records.size()) - 1);
        } else {
            layout->addWidget(new UnreadableRow(std::get<ItemReadFailure>(entry), layout->parentWidget()));
        }
    }
    return records;
}

} // namespace tsy::kit
