// A list model of records read from the engine, page by page. Each entry is the record
// or the failure of reading it, so that one item the engine sent with a wrong type
// shows as an error row and the rest of the list is still shown.
//
//   kit::ItemListModel<OpportunitySummary> model;
//   model.reset(firstPage);            // a new list
//   model.appendPage(nextPage);        // "Show more": rows added at the end, the rest kept
//   model.setItem(row, changed);       // one item changed (e.g. saved)
#pragma once

#include "kit/format/item_read.h"

#include <QAbstractListModel>

#include <functional>
#include <utility>
#include <variant>
#include <vector>

namespace tsy::kit {

class ItemListModelBase : public QAbstractListModel {
    Q_OBJECT
public:
    // The reason a row could not be read (a QString), or nothing for a record.
    static constexpr int readFailureRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    virtual bool failed(int row) const = 0;
};

template <class T>
class ItemListModel : public ItemListModelBase {
public:
    using Entry = ItemRead<T>;

    using ItemListModelBase::ItemListModelBase;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Entry &entry = entries_[std::size_t(index.row())];
        if (role == readFailureRole)
            if (const auto *failure = std::get_if<ItemReadFailure>(&entry))
                return failure->reason;
        return {};
    }

    bool failed(int row) const override { return std::holds_alternative<ItemReadFailure>(entry(row)); }

    const Entry &entry(int row) const { return entries_.at(std::size_t(row)); }
    // The record of a row; null for a row that failed to read.
    const T *item(int row) const { return std::get_if<T>(&entries_.at(std::size_t(row))); }
    const std::vector<Entry> &entries() const { return entries_; }

    void reset(std::vector<Entry> entries)
    {
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
    }

    void appendPage(std::vector<Entry> page)
    {
        if (page.empty())
            return;
        const int first = rowCount();
        beginInsertRows({}, first, first + int(page.size()) - 1);
        for (auto &entry : page)
            entries_.push_back(std::move(entry));
        endInsertRows();
    }

    void setItem(int row, Entry entry)
    {
        if (row < 0 || row >= rowCount())
            return;
        entries_[std::size_t(row)] = std::move(entry);
        emit dataChanged(index(row), index(row));
    }

    // Changes, through `change`, the first record for which `match` holds; false when none does.
    bool updateFirst(const std::function<bool(const T &)> &match, const std::function<void(T &)> &change)
    {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (auto *record = std::get_if<T>(&entries_[i]); record && match(*record)) {
                change(*record);
                emit dataChanged(index(int(i)), index(int(i)));
                return true;
            }
        return false;
    }

private:
    std::vector<Entry> entries_;
};

} // namespace tsy::kit
