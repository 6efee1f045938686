// Walks an engine answer: its lists of objects and its texts, to spoil or change them in place
// whatever the answer's shape (the double's answer rewrite, EngineDouble::setAnswerRewrite).
#pragma once

#include <boost/json.hpp>

#include <QString>

#include <functional>

namespace tsy::testing {

// Every array under `value` (itself included) whose elements are all objects, deepest last.
inline void forEachObjectList(boost::json::value &value, const std::function<void(boost::json::array &)> &visit)
{
    if (auto *object = value.if_object()) {
        for (auto &entry : *object)
            forEachObjectList(entry.value(), visit);
    } else if (auto *array = value.if_array()) {
        bool objects = !array->empty();
        for (auto &element : *array)
            objects = objects && element.is_object();
        if (objects)
            visit(*array);
        for (auto &element : *array)
            forEachObjectList(element, visit);
    }
}

// Every text under `value`, given to `visit`, which may change it.
inline void forEachText(boost::json::value &value, const std::function<void(boost::json::string &)> &visit)
{
    if (auto *object = value.if_object()) {
        for (auto &entry : *object)
            forEachText(entry.value(), visit);
    } else if (auto *array = value.if_array()) {
        for (auto &element : *array)
            forEachText(element, visit);
    } else if (auto *text = value.if_string()) {
        visit(*text);
    }
}

inline QString qtext(const boost::json::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace tsy::testing
