// What the stores of engine objects known by their "id" share: the {"items": [...]} answer
// of their list, the look-up by id, and a PATCH whose body's keys replace the item's.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <algorithm>
#include <vector>

namespace tsy::enginedouble {

using ListedItems = std::vector<boost::json::object>;

// The item's "id" when it is a text; empty otherwise.
inline QString listedId(const boost::json::object &item)
{
    const auto *v = item.if_contains("id");
    return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size())) : QString();
}

inline boost::json::object itemsAnswer(const ListedItems &items)
{
    return boost::json::object{{"items", boost::json::array(items.begin(), items.end())}};
}

// The item `id` of `items` (const or not); null when none has it.
template <class Items>
auto *findListed(Items &items, const QString &id)
{
    const auto it = std::find_if(items.begin(), items.end(), [&](const boost::json::object &item) { return listedId(item) == id; });
    return it == items.end() ? nullptr : &*it;
}

// The item with the body's keys put in; null for an unknown id.
inline const boost::json::object *patchListed(ListedItems &items, const QString &id, const boost::json::object &body)
{
    boost::json::object *item = findListed(items, id);
    if (!item)
        return nullptr;
    for (const auto &entry : body)
        (*item)[entry.key()] = entry.value();
    return item;
}

} // namespace tsy::enginedouble
