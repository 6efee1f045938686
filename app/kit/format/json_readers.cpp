/*
 * Reads typed values out of JSON objects, with one convention for absence and one for a wrong
 * type. Most readers go through present, which makes a missing key and a null alike, and throw
 * JsonTypeError when the value has another type. The range readers build on these and return
 * Checked values, so a number or date that is out of bounds is told apart from one that is absent
 * or mistyped. List readers check the list itself and leave its elements to MapList::at, which
 * lets readEach report one bad element without losing the others.
 */
#include "kit/format/json_readers.h"

#include "platform/text/text.h"

#include <QLocale>

#include <cmath>
#include <string>

namespace tsy::kit {

namespace {

// The value under the key, or null when the key is missing or the value is null.
const json::value *present(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    return (v && !v->is_null()) ? v : nullptr;
}

QString toQString(const json::string &s) { return text::fromUtf8Text(s); }

} // namespace

JsonTypeError::JsonTypeError(std::string_view key, const char *expected)
    : std::runtime_error("JSON value of \"" + std::string(key) + "\" is not " + expected)
{
}

// The element's type is checked on access rather than when the list is read. The error names the
// position in place of a key, such as "[3]".
const json::object &MapList::at(std::size_t i) const
{
    const auto &v = array_.at(i);
    if (!v.is_object())
        throw JsonTypeError("[" + std::to_string(i) + "]", "an object");
    return v.get_object();
}

json::string jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length is passed explicitly, so a null character inside the text does not cut it short.
    return json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

std::optional<QString> readString(const json::object &object, std::string_view key)
{
    const auto *v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw JsonTypeError(key, "a text");
    return toQString(v->get_string());
}

// The view points into the string held by `object`, so it must not be used after that object is
// changed or destroyed.
std::optional<std::string_view> readStringView(const json::object &object, std::string_view key)
{
    const auto *v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw JsonTypeError(key, "a text");
    return std::string_view(v->get_string());
}

QString readStringOr(const json::object &object, std::string_view key, const QString &fallback)
{
    // The fallback covers a missing or null value; a value of another type still throws.
    return readString(object, key).value_or(fallback);
}

std::optional<std::int64_t> readInt(const json::object &object, std::string_view key)
{
    const auto *v = present(object, key);
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return v->get_int64();
    if (v->is_uint64()) {
        // An unsigned value above the signed maximum would change its meaning in the cast below,
        // so it is refused.
        if (v->get_uint64() > std::uint64_t(INT64_MAX))
            throw JsonTypeError(key, "a whole number within 64 bits");
        return std::int64_t(v->get_uint64());
    }
    if (v->is_double()) {
        // The fraction is cut toward zero: 3.9 reads as 3 and -3.9 as -3.
        const double d = std::trunc(v->get_double());
        // [-2^63, 2^63): converting anything outside would be undefined.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            throw JsonTypeError(key, "a whole number within 64 bits");
        return std::int64_t(d);
    }
    throw JsonTypeError(key, "a number");
}

std::optional<double> readDouble(const json::object &object, std::string_view key)
{
    const auto *v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        throw JsonTypeError(key, "a number");
    // Integers are accepted too, but those beyond 2^53 may be rounded to the nearest double.
    return v->to_number<double>();
}

// Unlike the other readers, this one never throws for a wrong type: true, 1 and 1.0 give true,
// while 2, "true" or a list give false.
bool readBool(const json::object &object, std::string_view key)
{
    const auto *v = present(object, key);
    if (!v)
        return false;
    if (v->is_bool())
        return v->get_bool();
    if (v->is_int64())
        return v->get_int64() == 1;
    if (v->is_uint64())
        return v->get_uint64() == 1;
    if (v->is_double())
        return v->get_double() == 1.0;
    return false;
}

std::optional<json::object> readMap(const json::object &object, std::string_view key)
{
    const auto *v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_object())
        throw JsonTypeError(key, "an object");
    // The result is a copy, independent of `object`; readMapView avoids that copy.
    return v->get_object();
}

json::object readMapOrEmpty(const json::object &object, std::string_view key)
{
    return readMap(object, key).value_or(json::object{});
}

const json::object &readMapView(const json::object &object, std::string_view key)
{
    // The empty object is static so that the reference returned for a missing key stays valid
    // after the call. Otherwise the reference points into `object` and lasts no longer than it
    // does.
    static const json::object empty;
    const auto *v = present(object, key);
    if (!v)
        return empty;
    if (!v->is_object())
        throw JsonTypeError(key, "an object");
    return v->get_object();
}

QString jsonTextForm(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::string:
        return toQString(value.get_string());
    case json::kind::int64:
        return QString::number(value.get_int64());
    case json::kind::uint64:
        return QString::number(value.get_uint64());
    case json::kind::double_:
        // Shortest precision writes the fewest digits that read back as the same double, so 0.1
        // gives "0.1".
        return QString::number(value.get_double(), 'g', QLocale::FloatingPointShortest);
    case json::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case json::kind::null:
        return QStringLiteral("null");
    default:
        return QString::fromStdString(json::serialize(value));
    }
}

// Elements that are not texts are converted rather than refused: ["a", 2, null] gives "a", "2" and
// "null".
QStringList readStringList(const json::object &object, std::string_view key)
{
    const auto *v = present(object, key);
    if (!v)
        return {};
    if (!v->is_array())
        throw JsonTypeError(key, "a list");
    QStringList out;
    out.reserve(qsizetype(v->get_array().size()));
    for (const auto &element : v->get_array())
        out.append(jsonTextForm(element));
    return out;
}

MapList readMapList(const json::object &object, std::string_view key)
{
    const auto *v = present(object, key);
    if (!v)
        return {};
    if (!v->is_array())
        throw JsonTypeError(key, "a list");
    return MapList(v->get_array());
}

// For an object the caller gives up: the array is moved out instead of copied. The lookup is done
// directly because present returns a pointer to const, from which nothing can be moved.
MapList readMapList(json::object &&object, std::string_view key)
{
    auto *v = object.if_contains(key);
    if (!v || v->is_null())
        return {};
    if (!v->is_array())
        throw JsonTypeError(key, "a list");
    return MapList(std::move(v->get_array()));
}

MapList readItems(const json::object &object) { return readMapList(object, "items"); }
MapList readItems(json::object &&object) { return readMapList(std::move(object), "items"); }

QString noValueText() { return QStringLiteral("\u2014"); }

Checked<std::int64_t> readIntIn(const json::object &object, std::string_view key, std::int64_t lo, std::int64_t hi)
{
    const auto *v = present(object, key);
    // A number beyond 64 bits is out of every range, not of another type.
    if (v && v->is_number()) {
        // This coarse test catches numbers such as 1e30 before readInt would throw on them. It
        // leaves a margin of one because double(hi) may be rounded and readInt drops fractions;
        // the exact comparison follows on the integer. For a percentage, 100.5 passes and reads as
        // 100, while 101 passes here and is refused below.
        const double d = v->to_number<double>();
        if (!std::isfinite(d) || d < double(lo) - 1.0 || d > double(hi) + 1.0)
            return Checked<std::int64_t>::outOfRange();
    }
    const auto value = readInt(object, key);
    if (value && (*value < lo || *value > hi))
        return Checked<std::int64_t>::outOfRange();
    return value;
}

Checked<double> readDoubleIn(const json::object &object, std::string_view key, double lo, double hi)
{
    const auto value = readDouble(object, key);
    // NaN compares false with both bounds, so it needs the separate finite test.
    if (value && (!std::isfinite(*value) || *value < lo || *value > hi))
        return Checked<double>::outOfRange();
    return value;
}

Checked<std::int64_t> readCount(const json::object &object, std::string_view key)
{
    return readIntIn(object, key, 0, INT64_MAX);
}

Checked<std::int64_t> readPercent(const json::object &object, std::string_view key)
{
    return readIntIn(object, key, 0, 100);
}

Checked<double> readFraction(const json::object &object, std::string_view key) { return readDoubleIn(object, key, 0.0, 1.0); }

Checked<std::int64_t> readDayCount(const json::object &object, std::string_view key)
{
    // Negative spans are allowed, since a deadline gone by has a count below zero.
    return readIntIn(object, key, -kMaxDaySpan, kMaxDaySpan);
}

bool dateOutOfRange(const QString &iso)
{
    // The year is what comes before the first "-" after an optional sign: "99999-01-01",
    // "+12000-05-01T00:00:00Z", "0001-01-01". A text without one is no date to judge.
    const QString t = iso.trimmed();
    qsizetype i = (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) ? 1 : 0;
    const qsizetype start = i;
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128)
        ++i;
    // Fewer than four digits, or no "-" after them, means the text does not start with a year, so
    // "12-05" is not judged.
    if (i - start < 4 || i >= t.size() || t.at(i) != QLatin1Char('-'))
        return false;
    // Longer years are refused by length alone, so toInt below sees exactly four digits and cannot
    // overflow. A leading minus marks a negative year.
    if (i - start > 4 || t.at(0) == QLatin1Char('-'))
        return true;
    const int year = t.mid(start, i - start).toInt();
    return year < kEarliestYear || year > kLatestYear;
}

Checked<QString> readDate(const json::object &object, std::string_view key)
{
    const auto value = readString(object, key);
    // Only the year is judged: a text that is no date passes through unchanged, and formatDate
    // then shows it as it is.
    if (value && dateOutOfRange(*value))
        return Checked<QString>::outOfRange();
    return value;
}

// A missing bound is no obstacle and equal bounds are accepted: (500, none) and (500, 500) hold,
// (500, 400) and (-1, none) do not.
bool amountRangeSound(std::optional<std::int64_t> minimum, std::optional<std::int64_t> maximum)
{
    if ((minimum && *minimum < 0) || (maximum && *maximum < 0))
        return false;
    return !(minimum && maximum && *maximum < *minimum);
}

} // namespace tsy::kit
