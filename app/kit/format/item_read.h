// Lists whose items are read one by one: an item that cannot be read (a value of the
// wrong type, an element that is not an object) becomes a failure of its own, so the
// rest of the list is still shown.
#pragma once

#include "kit/format/json_readers.h"

#include <QString>

#include <exception>
#include <variant>
#include <vector>

namespace tsy::kit {

struct ItemReadFailure {
    QString reason; // for the log; the user sees a generic text
};

template <class T>
using ItemRead = std::variant<T, ItemReadFailure>;

// `read(const json::object &) -> T` over every element of `list`, in order.
template <class T, class Read>
std::vector<ItemRead<T>> readEach(const MapList &list, Read read)
{
    std::vector<ItemRead<T>> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        try {
            out.emplace_back(read(list.at(i)));
        } catch (const JsonTypeError &error) {
            out.emplace_back(ItemReadFailure{QString::fromUtf8(error.what())});
        }
    }
    return out;
}

} // namespace tsy::kit
