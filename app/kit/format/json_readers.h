// Readers of engine JSON objects. A missing key or a null gives none, the fallback,
// an empty list or an empty object; a value of another type than the reader expects
// is not converted: the reader throws JsonTypeError. readBool never fails.
#pragma once

#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <concepts>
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
// The UTF-8 bytes of a text as they lie in the object, for a caller that only compares or
// measures them (no QString made); valid while the object lives.
std::optional<std::string_view> readStringView(const json::object &object, std::string_view key);
// The number cut toward zero; a number outside the 64-bit range is a type failure.
std::optional<std::int64_t> readInt(const json::object &object, std::string_view key);
std::optional<double> readDouble(const json::object &object, std::string_view key);
// True for the boolean true and the number 1 (1 or 1.0); false for anything else.
bool readBool(const json::object &object, std::string_view key);
std::optional<json::object> readMap(const json::object &object, std::string_view key);
json::object readMapOrEmpty(const json::object &object, std::string_view key);
// The object under the key as it lies in `object` (an empty one when missing or null),
// without the copy readMapOrEmpty makes; valid while `object` lives.
const json::object &readMapView(const json::object &object, std::string_view key);
// The text form of each element: a number 3 gives "3", null gives "null".
QStringList readStringList(const json::object &object, std::string_view key);
MapList readMapList(const json::object &object, std::string_view key);
// From an answer that is not needed afterwards: the list is moved out of it, not copied.
MapList readMapList(json::object &&object, std::string_view key);
// readMapList of "items", the usual shape of the engine's list answers.
MapList readItems(const json::object &object);
MapList readItems(json::object &&object);

// The text form of a JSON value as readStringList gives it.
QString jsonTextForm(const json::value &value);

// Readers with a range. A value of the right type that lies outside what the field can
// mean (a negative count, a score of 250, a deadline in the year 99999) is malformed for
// that field: the reading holds no value and says so, the screen shows "—" there and the
// rest of the item is shown. Missing stays missing, so a default still applies to it;
// a value of another type still throws JsonTypeError.
template <class T>
class Checked : public std::optional<T> {
public:
    using std::optional<T>::optional;
    Checked(std::optional<T> value) : std::optional<T>(std::move(value)) {} // NOLINT: implicit on purpose
    static Checked outOfRange()
    {
        Checked c;
        c.malformed_ = true;
        return c;
    }
    // A value came but lies outside the field's range. (Comparisons with a value or an
    // optional are std::optional's: they see the value only; two readings compare both.)
    bool malformed() const { return malformed_; }
    template <class A, class B>
        requires std::same_as<A, Checked> && std::same_as<B, Checked>
    friend bool operator==(const A &a, const B &b)
    {
        return a.malformed_ == b.malformed_ && static_cast<const std::optional<T> &>(a) == static_cast<const std::optional<T> &>(b);
    }
    // The value, the fallback when none came; nothing when the value was malformed.
    std::optional<T> orWhenMissing(T fallback) const
    {
        if (malformed_)
            return std::nullopt;
        return this->has_value() ? **this : fallback;
    }

private:
    bool malformed_ = false;
};

// What a field shows whose value was malformed: "—".
QString noValueText();

// The ranges the readers check.
inline constexpr int kEarliestYear = 1900;
inline constexpr int kLatestYear = 2200;
// Day counts to or from a date within the years above.
inline constexpr std::int64_t kMaxDaySpan = 366 * (kLatestYear - kEarliestYear);

// A whole number from lo to hi.
Checked<std::int64_t> readIntIn(const json::object &object, std::string_view key, std::int64_t lo, std::int64_t hi);
// A finite number from lo to hi.
Checked<double> readDoubleIn(const json::object &object, std::string_view key, double lo, double hi);
// A count: a whole number from 0.
Checked<std::int64_t> readCount(const json::object &object, std::string_view key);
// A score or percentage from 0 to 100.
Checked<std::int64_t> readPercent(const json::object &object, std::string_view key);
// A fraction from 0 to 1 (the engine's reliability and confidence scores).
Checked<double> readFraction(const json::object &object, std::string_view key);
// Days to or from a date (days left, days since), within the span of the sane years.
Checked<std::int64_t> readDayCount(const json::object &object, std::string_view key);
// An ISO date or date-time text whose year lies from kEarliestYear to kLatestYear. A text
// that is not a date at all is kept as it came (the formatters show it as it is).
Checked<QString> readDate(const json::object &object, std::string_view key);
// Whether a year written at the head of an ISO date text is outside the sane years.
bool dateOutOfRange(const QString &iso);
// An amount range in minor units is sound when no amount is negative and the maximum, when
// there is one, is not below the minimum.
bool amountRangeSound(std::optional<std::int64_t> minimum, std::optional<std::int64_t> maximum);

} // namespace tsy::kit
