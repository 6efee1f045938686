// Lists whose items are read one by one: an item that cannot be read (a value of the
// wrong type, an element that is not an object) becomes a failure of its own, so the
// rest of the list is still shown.
#pragma once

#include "kit/format/json_readers.h"

#include <QString>

#include <algorithm>
#include <exception>
#include <variant>
#include <vector>

namespace tsy::kit {

struct ItemReadFailure {
    QString reason; // for the log; the user sees a generic text
    bool operator==(const ItemReadFailure &) const = default;
};

template <class T>
using ItemRead = std::variant<T, ItemReadFailure>;

template <class T>
using ItemReads = std::vector<ItemRead<T>>;

// The record of an entry, or null for an item that could not be read.
template <class T>
const T *recordOf(const ItemRead<T> &entry)
{
    return std::get_if<T>(&entry);
}

// The records that were read, in order, the failures left out: for what only counts or
// looks up records (a filter's counts, a move's target), never for what is shown as a list.
template <class T>
std::vector<T> readRecords(const ItemReads<T> &entries)
{
    std::vector<T> out;
    for (const auto &entry : entries)
        if (const T *record = recordOf(entry))
            out.push_back(*record);
    return out;
}

// `read(const json::object &) -> T` over every element of `list`, in order: the one reader of
// every list the engine sends. An element the reader cannot read (not an object, a value of the
// wrong type, a text "NaN" where a number belongs, any failure of the reader on that element)
// becomes a failure in its place and the others are read; only an answer that holds no list
// where one belongs fails the read as a whole (readMapList's JsonTypeError, before this).
template <class T, class Read>
std::vector<ItemRead<T>> readEach(const MapList &list, Read read)
{
    std::vector<ItemRead<T>> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        try {
            out.emplace_back(read(list.at(i)));
        } catch (const std::exception &error) {
            out.emplace_back(ItemReadFailure{QStringLiteral("item %1: ").arg(i) + QString::fromUtf8(error.what())});
        }
    }
    return out;
}

// readEach of the list under `key` of `object` (readMapList).
template <class T, class Read>
std::vector<ItemRead<T>> readEachIn(const json::object &object, std::string_view key, Read read)
{
    return readEach<T>(readMapList(object, key), read);
}

// How many entries could not be read.
template <class T>
std::size_t unreadableCount(const ItemReads<T> &entries)
{
    return std::size_t(std::count_if(entries.begin(), entries.end(), [](const ItemRead<T> &e) { return !recordOf(e); }));
}

} // namespace tsy::kit
