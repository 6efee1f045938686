// Readers of engine JSON objects. A missing key or a null gives none, the fallback,
// an empty list or an empty object; a value of another type than the reader expects
// is not converted: the reader throws JsonTypeError. readBool never fails.
#pragma once

#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tsy::kit {

namespace json = boost::json;

class JsonTypeError : public std::runtime_error {
public:
    JsonTypeError(std::string_view key, const char *expected);
};

// A list of JSON objects as the engine sent it. An element that is not an object
// throws JsonTypeError when it is read, not before.
class MapList {
public:
    MapList() = default;
    explicit MapList(json::array array) : array_(std::move(array)) {}

    std::size_t size() const { return array_.size(); }
    bool empty() const { return array_.empty(); }
    const json::object &at(std::size_t i) const;
    const json::object &operator[](std::size_t i) const { return at(i); }
    const json::array &array() const { return array_; }

    class iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = json::object;
        iterator() = default;
        iterator(const MapList *list, std::size_t i) : list_(list), i_(i) {}
        const json::object &operator*() const { return list_->at(i_); }
        const json::object *operator->() const { return &list_->at(i_); }
        iterator &operator++() { ++i_; return *this; }
        iterator operator++(int) { auto copy = *this; ++i_; return copy; }
        bool operator==(const iterator &o) const { return i_ == o.i_; }

    private:
        const MapList *list_ = nullptr;
        std::size_t i_ = 0;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

private:
    json::array array_;
};

// The text as a JSON string, for a request's body.
json::string jsonString(const QString &text);

std::optional<QString> readString(const json::object &object, std::string_view key);
QString readStringOr(const json::object &object, std::string_view key, const QString &fallback = {});
// The number cut toward zero; a number outside the 64-bit range is a type failure.
std::optional<std::int64_t> readInt(const json::object &object, std::string_view key);
std::optional<double> readDouble(const json::object &object, std::string_view key);
// True for the boolean true and the number 1 (1 or 1.0); false for anything else.
bool readBool(const json::object &object, std::string_view key);
std::optional<json::object> readMap(const json::object &object, std::string_view key);
json::object readMapOrEmpty(const json::object &object, std::string_view key);
// The text form of each element: a number 3 gives "3", null gives "null".
QStringList readStringList(const json::object &object, std::string_view key);
MapList readMapList(const json::object &object, std::string_view key);
// readMapList of "items", the usual shape of the engine's list answers.
MapList readItems(const json::object &object);

// The text form of a JSON value as readStringList gives it.
QString jsonTextForm(const json::value &value);

} // namespace tsy::kit
