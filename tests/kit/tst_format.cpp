/*
 * Checks the helpers that turn the engine's JSON into typed values and typed values into English
 * or French text, then the country list read through a container. Many tests are driven by rows
 * from a matching _data function: the JSON text goes through obj() to a reader, which gives a
 * value, no value or a JsonTypeError. The formatters mostly take their language as an argument,
 * through kEn and kFr. Two pieces of process-wide state are touched: the TZ variable, which
 * cleanup() unsets after each row, and the current language, which labelledTexts() sets before it
 * relies on it.
 */
#include "engine_connection/api_exception.h"
#include "kit/format/countries.h"
#include "kit/format/formatters.h"
#include "kit/format/json_readers.h"
#include "kit/format/labelled.h"

#include <QLocale>
#include <QTest>

#include <ctime>
#include <limits>

using namespace tsy;
using namespace tsy::kit;
using text::AppLocalizations;
using text::Language;
namespace bj = boost::json;

namespace {
// Passing the language explicitly keeps a test independent of the process-wide one. The labelled()
// overload without this argument is the exception, and labelledTexts() sets the language before
// calling it.
const AppLocalizations kEn{Language::English};
const AppLocalizations kFr{Language::French};

// The C library keeps the zone it has already read, so tzset() is needed for a changed TZ to take
// effect.
void setTimeZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

// as_object() on the temporary is moved into the returned object, which owns its data. The text
// must be a JSON object: parse() throws on bad syntax and as_object() on another type.
bj::object obj(const char *json) { return bj::parse(json).as_object(); }
} // namespace

class TestFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each row, failed ones included, so that a zone set by dates() does not reach the
    // next test.
    void cleanup() { qunsetenv("TZ"), tzset(); }

    // ---- readers
    void readBool_data()
    {
        // True comes from the JSON value true or from a number equal to 1. Other content, text
        // included, reads as false, and unlike the other readers this one does not throw on a
        // wrong type.
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << R"({"k": true})" << true;
        QTest::newRow("number 1") << R"({"k": 1})" << true;
        QTest::newRow("number 1.0") << R"({"k": 1.0})" << true;
        QTest::newRow("number 2") << R"({"k": 2})" << false;
        QTest::newRow("text 1") << R"({"k": "1"})" << false;
        QTest::newRow("text true") << R"({"k": "true"})" << false;
        QTest::newRow("null") << R"({"k": null})" << false;
        QTest::newRow("missing") << R"({})" << false;
    }
    void readBool()
    {
        // The temporary QByteArray behind constData() lives until the end of the full expression,
        // and obj() has parsed the text by then.
        QFETCH(QString, json);
        QFETCH(bool, expected);
        QCOMPARE(kit::readBool(obj(json.toUtf8().constData()), "k"), expected);
    }

    void readInt_data()
    {
        // Rows that throw or have no value carry 0 as a placeholder in the expected column; it is
        // not compared.
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<qint64>("expected"); // -1 with "missing" means none
        QTest::addColumn<bool>("missing");
        // Fractions are cut toward zero and not rounded, so 7.9 gives 7 and -7.9 gives -7 where
        // rounding down would give -8.
        QTest::newRow("7.9") << R"({"k": 7.9})" << false << qint64(7) << false;
        QTest::newRow("-7.9") << R"({"k": -7.9})" << false << qint64(-7) << false;
        QTest::newRow("whole") << R"({"k": 42})" << false << qint64(42) << false;
        // The number has to stay an integer all the way. As a double it would round up to 2^63,
        // one above the largest value.
        QTest::newRow("largest") << R"({"k": 9223372036854775807})" << false << qint64(INT64_MAX) << false;
        QTest::newRow("text 7") << R"({"k": "7"})" << true << qint64(0) << false;
        QTest::newRow("bool") << R"({"k": true})" << true << qint64(0) << false;
        // This is 2^64 - 1, which the parser keeps as an unsigned integer. A plain cast to a
        // signed one would turn it into -1, so the reader must throw.
        QTest::newRow("above 64 bits, unsigned") << R"({"k": 18446744073709551615})" << true << qint64(0) << false;
        QTest::newRow("above 64 bits, double") << R"({"k": 1e300})" << true << qint64(0) << false;
        // -1e19 lies below -2^63, about -9.22e18. Converting such a double to a 64-bit integer is
        // undefined behaviour, so the range has to be checked first.
        QTest::newRow("below 64 bits, double") << R"({"k": -1e19})" << true << qint64(0) << false;
        QTest::newRow("null") << R"({"k": null})" << false << qint64(0) << true;
        QTest::newRow("missing") << R"({})" << false << qint64(0) << true;
    }
    void readInt()
    {
        QFETCH(QString, json);
        QFETCH(bool, throws);
        QFETCH(qint64, expected);
        QFETCH(bool, missing);
        const auto o = obj(json.toUtf8().constData());
        // The throwing rows end here, before the value and missing columns are looked at.
        if (throws) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, kit::readInt(o, "k"));
            return;
        }
        const auto value = kit::readInt(o, "k");
        QCOMPARE(value.has_value(), !missing);
        if (value)
            QCOMPARE(*value, expected);
    }

    void readersOfOtherTypesFail()
    {
        // One member of each kind, so that a reader can be pointed at a wrong type: number, text,
        // list, object and null.
        const auto o = obj(R"({"n": 3, "s": "x", "l": [1], "m": {"a": 1}, "z": null})");
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readString(o, "n"));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readStringOr(o, "n", QStringLiteral("f")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readDouble(o, "s"));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readMap(o, "l"));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readMapOrEmpty(o, "s"));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readStringList(o, "m"));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readMapList(o, "s"));
        // Null is treated like a missing member: the plain reader gives no value, and
        // readStringOr() gives its fallback, which is an empty string when none is passed.
        QCOMPARE(readString(o, "z"), std::nullopt);
        QCOMPARE(readStringOr(o, "missing"), QString());
        QCOMPARE(readStringOr(o, "z", QStringLiteral("f")), QStringLiteral("f"));
        // An integer in the JSON is accepted where a double is asked for, since JSON does not tell
        // 3 from 3.0.
        QCOMPARE(*readDouble(o, "n"), 3.0);
        QVERIFY(readMapOrEmpty(o, "missing").empty());
        QCOMPARE(readMap(o, "m")->at("a").as_int64(), 1);
        QVERIFY(readStringList(o, "missing").isEmpty());
        QVERIFY(readMapList(o, "missing").empty());
    }

    // The readers that give views read what the copying ones read, and fail alike.
    void viewsReadInPlace()
    {
        const auto o = obj(R"({"n": 3, "s": "d\u00e9j\u00e0", "m": {"a": 1}, "z": null, "items": [{"id": 1}, 7]})");
        QCOMPARE(readStringView(o, "s"), std::optional<std::string_view>("d\xc3\xa9j\xc3\xa0"));
        // Equal addresses show that the text was not copied. The view is valid only as long as the
        // object it was read from, which is why o is a named variable here.
        QVERIFY(readStringView(o, "s")->data() == o.at("s").get_string().data());
        QCOMPARE(readStringView(o, "z"), std::nullopt);
        QCOMPARE(readStringView(o, "missing"), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readStringView(o, "n"));
        // The addresses are compared because equal contents would not show whether the map was
        // copied.
        QCOMPARE(&readMapView(o, "m"), &o.at("m").get_object());
        QVERIFY(readMapView(o, "z").empty());
        QVERIFY(readMapView(o, "missing").empty());
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readMapView(o, "s"));

        // The overload taking an rvalue may empty its argument, so it is given a copy and o stays
        // whole.
        auto answer = o;
        const MapList moved = readItems(std::move(answer));
        QCOMPARE(moved.size(), std::size_t(2));
        QCOMPARE(moved[0].at("id").as_int64(), 1);
        // The list was accepted although its second element is 7; the type is checked when that
        // element is read.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, moved[1]);
        // An "items" member that is no list fails at once, unlike a list with one bad element.
        auto wrong = obj(R"({"items": {"id": 1}})");
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readItems(std::move(wrong)));
        QVERIFY(readMapList(obj(R"({"l": null})"), "l").empty());
    }

    void leadingByteOrderMarkIsKept()
    {
        const auto o = bj::parse("{\"a\": \"\\uFEFFabc\", \"b\": \"\\uFEFF\"}").as_object();
        QCOMPARE(readString(o, "a"), std::optional(QStringLiteral("\uFEFFabc")));
        QCOMPARE(readString(o, "b")->size(), 1); // not empty: a required field stays invalid
    }

    void readStringListGivesTextForms()
    {
        const auto o = obj(R"({"k": [1, "a", null, 2.5, true]})");
        // Elements of other types become text and null becomes "null", so nothing is dropped and
        // positions are kept: five elements in, five out.
        QCOMPARE(readStringList(o, "k"), (QStringList{"1", "a", "null", "2.5", "true"}));
    }

    // The readers with a range: a value of the right type outside what the field can mean is
    // malformed (no value, and said so); missing stays missing; another type still throws.
    void rangedReaders_data()
    {
        // The expected column covers the four outcomes in one string, which lets readers with
        // different value types share these rows.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // the value's text form, "missing", "malformed" or "throws"
        QTest::newRow("count 3") << "count" << R"({"k": 3})" << "3";
        QTest::newRow("count 0") << "count" << R"({"k": 0})" << "0";
        QTest::newRow("count -1") << "count" << R"({"k": -1})" << "malformed";
        // The same 1e300 makes readInt() throw. A ranged reader treats it as a number out of
        // range, so it is malformed.
        QTest::newRow("count beyond 64 bits") << "count" << R"({"k": 1e300})" << "malformed";
        QTest::newRow("count missing") << "count" << R"({})" << "missing";
        QTest::newRow("count as text") << "count" << R"({"k": "3"})" << "throws";
        QTest::newRow("percent 0") << "percent" << R"({"k": 0})" << "0";
        QTest::newRow("percent 100") << "percent" << R"({"k": 100})" << "100";
        // The fraction is cut, not rounded: 87.9 gives 87.
        QTest::newRow("percent 87.9") << "percent" << R"({"k": 87.9})" << "87";
        QTest::newRow("percent 101") << "percent" << R"({"k": 101})" << "malformed";
        QTest::newRow("percent -1") << "percent" << R"({"k": -1})" << "malformed";
        // Its low 32 bits are zero, so narrowing to 32 bits before the check would give 0, a valid
        // percentage. The range has to be tested on the full width.
        QTest::newRow("percent lowest 64 bits") << "percent" << R"({"k": -9223372036854775808})" << "malformed";
        QTest::newRow("fraction 0.874") << "fraction" << R"({"k": 0.874})" << "0.874";
        QTest::newRow("fraction 1") << "fraction" << R"({"k": 1})" << "1";
        QTest::newRow("fraction 1.5") << "fraction" << R"({"k": 1.5})" << "malformed";
        QTest::newRow("fraction -0.1") << "fraction" << R"({"k": -0.1})" << "malformed";
        QTest::newRow("fraction 1e300") << "fraction" << R"({"k": 1e300})" << "malformed";
        QTest::newRow("fraction as text NaN") << "fraction" << R"({"k": "NaN"})" << "throws";
        QTest::newRow("days -3") << "days" << R"({"k": -3})" << "-3";
        QTest::newRow("days 40 million") << "days" << R"({"k": 40000000})" << "malformed";
        QTest::newRow("date 2026-03-12") << "date" << R"({"k": "2026-03-12"})" << "2026-03-12";
        // 2200 is inside the accepted years and 2201 below is not; 1900 is accepted as well. The
        // value comes back as the text that was given, time and zone included.
        QTest::newRow("date-time in 2200") << "date" << R"({"k": "2200-12-31T23:59:00Z"})" << "2200-12-31T23:59:00Z";
        QTest::newRow("date in 1900") << "date" << R"({"k": "1900-01-01"})" << "1900-01-01";
        QTest::newRow("date in 99999") << "date" << R"({"k": "99999-01-01"})" << "malformed";
        QTest::newRow("date in +12000") << "date" << R"({"k": "+12000-05-01T00:00:00Z"})" << "malformed";
        QTest::newRow("date in 2201") << "date" << R"({"k": "2201-01-01"})" << "malformed";
        QTest::newRow("date in 0001") << "date" << R"({"k": "0001-01-01"})" << "malformed";
        QTest::newRow("date before the era") << "date" << R"({"k": "-2024-01-01"})" << "malformed";
        // The reader judges the year and not whether the text is a date. "soon" passes through,
        // and formatDate() shows such text unchanged.
        QTest::newRow("text that is no date") << "date" << R"({"k": "soon"})" << "soon";
        QTest::newRow("date missing") << "date" << R"({"k": null})" << "missing";
    }
    void rangedReaders()
    {
        QFETCH(QString, reader);
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const auto o = obj(json.toUtf8().constData());
        // Reduces the result of whichever reader the row names to a text form and the malformed
        // flag, so that one set of comparisons serves them all.
        const auto read = [&]() -> std::pair<std::optional<QString>, bool> {
            // Generic because the readers give integers, doubles or text. QVariant writes a double
            // in its short form, so a fraction of 1 compares as "1".
            const auto text = [](const auto &checked) {
                return std::pair<std::optional<QString>, bool>(
                    checked ? std::optional<QString>(QVariant::fromValue(*checked).toString()) : std::nullopt,
                    checked.malformed());
            };
            if (reader == QLatin1String("count"))
                return text(readCount(o, "k"));
            if (reader == QLatin1String("percent"))
                return text(readPercent(o, "k"));
            if (reader == QLatin1String("fraction"))
                return text(readFraction(o, "k"));
            if (reader == QLatin1String("days"))
                return text(readDayCount(o, "k"));
            // The remaining reader name in the rows is "date".
            return text(readDate(o, "k"));
        };
        if (expected == QLatin1String("throws")) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, read());
            return;
        }
        const auto [value, malformed] = read();
        // The flag is compared before the value, since both "missing" and "malformed" leave the
        // value empty and only the flag tells them apart.
        QCOMPARE(malformed, expected == QLatin1String("malformed"));
        if (expected == QLatin1String("malformed") || expected == QLatin1String("missing"))
            QCOMPARE(value, std::nullopt);
        else
            QCOMPARE(value, std::optional<QString>(expected));
    }

    void amountRanges_data()
    {
        // -99 can stand for "none" because no row uses it as an amount. 0 and -1 could not, as
        // they are tested themselves.
        QTest::addColumn<qint64>("minimum"); // -99: none
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<bool>("sound");
        // A range is sound when the amounts present are not negative and the maximum, if both are
        // given, is not below the minimum. Equal ends are allowed, and so is a range with no
        // amounts.
        QTest::newRow("a range") << qint64(100) << qint64(300) << true;
        QTest::newRow("equal ends") << qint64(100) << qint64(100) << true;
        QTest::newRow("no maximum") << qint64(0) << qint64(-99) << true;
        QTest::newRow("no amounts") << qint64(-99) << qint64(-99) << true;
        QTest::newRow("maximum below the minimum") << qint64(300) << qint64(100) << false;
        QTest::newRow("negative minimum") << qint64(-5) << qint64(-99) << false;
        QTest::newRow("negative maximum") << qint64(-99) << qint64(-1) << false;
    }
    void amountRanges()
    {
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        QFETCH(bool, sound);
        const auto of = [](qint64 v) { return v == -99 ? std::nullopt : std::optional<std::int64_t>(v); };
        QCOMPARE(amountRangeSound(of(minimum), of(maximum)), sound);
    }

    void mapListFailsOnlyWhenABadElementIsRead()
    {
        // This is the overload that reads from a constant object; viewsReadInPlace() covers the
        // moving one. One bad entry must not hide the good ones, so the size still counts it.
        const auto o = obj(R"({"items": [{"id": 1}, 7]})");
        const MapList items = readItems(o);
        QCOMPARE(items.size(), std::size_t(2));
        QCOMPARE(items[0].at("id").as_int64(), 1);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, items[1]);
    }

    // ---- dates, under zones east of, at and west of UTC
    void dates_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Holds the three expected results that depend on the zone; the other rows expect the same
        // text under each zone.
        struct Zone {
            QByteArray tz;
            QString lateUtcDay, earlyUtcDay, morningDateTime;
        };
        // Africa/Lagos is UTC+1 all year; America/Adak UTC-10 in winter (summer time starts on 9 March 2025).
        const Zone zones[] = {
            {"UTC", "31/01/2025", "01/02/2025", "05/03/2025 08:07"},
            {"Africa/Lagos", "01/02/2025", "01/02/2025", "05/03/2025 09:07"},
            {"America/Adak", "31/01/2025", "31/01/2025", "04/03/2025 22:07"},
        };
        // 23:30 UTC on 31 January is 00:30 on 1 February in Lagos. 05:00 UTC on 1 February is
        // 19:00 on 31 January in Adak, and 08:07 UTC on 5 March is 22:07 on 4 March there.
        for (const Zone &z : zones) {
            const QByteArray tz = z.tz;
            const QByteArray p = tz + ": ";
            // A date alone names a calendar day, the same everywhere.
            QTest::newRow(p + "date only") << tz << false << "2025-01-31" << "31/01/2025";
            // West of UTC, a date read as midnight UTC would slip back to 28/02/2025. The first of
            // a month makes such a slip change the month as well.
            QTest::newRow(p + "date only, first of the month") << tz << false << "2025-03-01" << "01/03/2025";
            // With no time in the input, midnight is shown, and it is not shifted by the zone.
            QTest::newRow(p + "date only, with time") << tz << true << "2025-01-31" << "31/01/2025 00:00";
            QTest::newRow(p + "late UTC time") << tz << false << "2025-01-31T23:30:00Z" << z.lateUtcDay;
            QTest::newRow(p + "early UTC time") << tz << false << "2025-02-01T05:00:00Z" << z.earlyUtcDay;
            QTest::newRow(p + "offset") << tz << false << "2025-01-31T23:30:00+00:00" << z.lateUtcDay;
            // A time without a zone is taken as local wall time, so it keeps its day under each
            // zone.
            QTest::newRow(p + "no zone stays") << tz << false << "2025-01-31T23:30:00" << "31/01/2025";
            QTest::newRow(p + "not a date") << tz << false << "soon" << "soon";
            QTest::newRow(p + "empty") << tz << false << "" << "\u2014";
            QTest::newRow(p + "date-time Z") << tz << true << "2025-03-05T08:07:00Z" << z.morningDateTime;
            QTest::newRow(p + "date-time no zone") << tz << true << "2025-03-05T08:07:00" << "05/03/2025 08:07";
            // Seconds and milliseconds are dropped, not rounded: 08:07:59.123 still shows minute
            // 07.
            QTest::newRow(p + "date-time ms") << tz << true << "2025-03-05T08:07:59.123Z" << z.morningDateTime;
            // There is no month 13, so the input comes back unchanged instead of rolling over into
            // January 2026.
            QTest::newRow(p + "date-time bad") << tz << true << "2025-13-05T08:07:00Z" << "2025-13-05T08:07:00Z";
        }
    }
    void dates()
    {
        QFETCH(QByteArray, tz);
        QFETCH(bool, withTime);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Has to come before the formatters are called, as they read the local zone. cleanup()
        // undoes it after the row.
        setTimeZone(tz);
        // Both languages write day, month, year, so one expected text serves the two.
        for (const auto &l : {kEn, kFr}) {
            const QString got = withTime ? formatDateTime(l, input) : formatDate(l, input);
            QCOMPARE(got, expected);
        }
        QCOMPARE(formatDate(kEn, std::nullopt), QStringLiteral("\u2014"));
    }

    // ---- amounts and numbers, with the separators the locale itself uses
    void amounts_data()
    {
        // The separators are asked of QLocale and not written out, so the expected texts follow
        // the locale data of the Qt in use.
        const QLocale fr(QStringLiteral("fr")), en(QStringLiteral("en"));
        const QString frGroup = fr.groupSeparator(), enGroup = en.groupSeparator();
        QTest::addColumn<bool>("english");
        QTest::addColumn<std::optional<qint64>>("minimum");
        QTest::addColumn<std::optional<qint64>>("maximum");
        QTest::addColumn<std::optional<QString>>("currency");
        QTest::addColumn<QString>("expected");
        using OI = std::optional<qint64>;
        using OS = std::optional<QString>;
        // XAF has no minor unit, so 150000 is shown whole. For EUR the same number counts
        // hundredths and gives 1500, as in the range below.
        QTest::newRow("XAF fr") << false << OI(150000) << OI() << OS("XAF") << "150" + frGroup + "000 XAF";
        // The currency code is matched without regard to case but printed as it was given.
        QTest::newRow("xof lower case fr") << false << OI(150000) << OI() << OS("xof") << "150" + frGroup + "000 xof";
        QTest::newRow("EUR range en") << true << OI(150000) << OI(300000) << OS("EUR")
                                      << "1" + enGroup + "500 \u2013 3" + enGroup + "000 EUR";
        // Equal ends are still written as a range. 150050 hundredths give 1500.5, with no padding
        // zero after the decimal.
        QTest::newRow("EUR range fr") << false << OI(150050) << OI(150050) << OS("EUR")
                                      << "1" + frGroup + "500" + fr.decimalPoint() + "5 \u2013 1" + frGroup + "500"
                                             + fr.decimalPoint() + "5 EUR";
        // Without a minimum the dash is shown, even though a maximum is there. A missing currency
        // has the same effect in the next row.
        QTest::newRow("no minimum") << true << OI() << OI(300000) << OS("EUR") << "\u2014";
        QTest::newRow("no currency") << true << OI(1) << OI() << OS() << "\u2014";
        QTest::newRow("lower-case eur en") << true << OI(1234) << OI() << OS("eur") << "12" + en.decimalPoint() + "34 eur";
    }
    void amounts()
    {
        QFETCH(bool, english);
        QFETCH(std::optional<qint64>, minimum);
        QFETCH(std::optional<qint64>, maximum);
        QFETCH(std::optional<QString>, currency);
        QFETCH(QString, expected);
        QCOMPARE(formatAmountRange(english ? kEn : kFr, minimum, maximum, currency), expected);
    }

    void numbers()
    {
        const QLocale fr(QStringLiteral("fr"));
        // A whole double loses its decimals: 2.0 is written "2", like an integer.
        QCOMPARE(formatNumber(kEn, bj::value(2.0)), QStringLiteral("2"));
        QCOMPARE(formatNumber(kEn, bj::value(2.5)), QStringLiteral("2.5"));
        QCOMPARE(formatNumber(kFr, bj::value(2.5)), "2" + fr.decimalPoint() + "5");
        QCOMPARE(formatNumber(kEn, bj::value(1234567)), QStringLiteral("1,234,567"));
        // At most three decimals are kept and the last is rounded: 1.23456 gives 1.235.
        QCOMPARE(formatNumber(kEn, bj::value(1.23456)), QStringLiteral("1.235"));
        // Text in place of a number is shown as it is, and null becomes the dash.
        QCOMPARE(formatNumber(kEn, bj::value("12 jobs")), QStringLiteral("12 jobs"));
        QCOMPARE(formatNumber(kEn, bj::value(nullptr)), QStringLiteral("\u2014"));
    }

    // Each language its own units and separators; "%g" stands for the locale's digit group
    // separator (a narrow no-break space in French).
    void byteSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("zero") << qint64(0) << "0 B" << "0 o";
        QTest::newRow("last byte count") << qint64(1023) << "1%g023 B" << "1%g023 o";
        QTest::newRow("first kilo") << qint64(1024) << "1.0 KB" << "1,0 Ko";
        // 1280 / 1024 is exactly 1.25. Rounding half to even would give 1.2, so the half has to be
        // rounded up to reach 1.3.
        QTest::newRow("exact half rounds up") << qint64(1280) << "1.3 KB" << "1,3 Ko";
        QTest::newRow("half kilo") << qint64(1536) << "1.5 KB" << "1,5 Ko";
        QTest::newRow("twenty kilo") << qint64(20480) << "20.0 KB" << "20,0 Ko";
        // The unit is chosen from the byte count before rounding. 1048575 / 1024 is 1023.999,
        // which rounds to 1,024.0 and stays in KB.
        QTest::newRow("below a mega stays kilo") << qint64(1048575) << "1%g024.0 KB" << "1%g024,0 Ko";
        QTest::newRow("first mega") << qint64(1048576) << "1.0 MB" << "1,0 Mo";
        QTest::newRow("five mega") << qint64(5452595) << "5.2 MB" << "5,2 Mo";
        QTest::newRow("below a giga stays mega") << qint64(1073741823) << "1%g024.0 MB" << "1%g024,0 Mo";
        QTest::newRow("first giga") << qint64(1073741824) << "1.0 GB" << "1,0 Go";
        QTest::newRow("negative, ASCII minus") << qint64(-5) << "-5 B" << "-5 o";
        // 2^63 - 1 bytes divided by 2^30 is just under 2^33, and rounds to 8,589,934,592.0.
        QTest::newRow("largest count, no unit above giga") << std::numeric_limits<qint64>::max()
                                                           << "8%g589%g934%g592.0 GB" << "8%g589%g934%g592,0 Go";
    }
    void byteSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // The separator is filled in per language, so the rows can be written without an invisible
        // character in them.
        QCOMPARE(formatByteSize(kEn, bytes), QString(english).replace("%g", QLocale("en").groupSeparator()));
        QCOMPARE(formatByteSize(kFr, bytes), QString(french).replace("%g", QLocale("fr").groupSeparator()));
    }

    // A deadline's countdown and a reminder's offset: the French "J-" notation, English words.
    void dayCounts_data()
    {
        // French needs a single column, as the countdown and the reminder both use the same "J-"
        // form.
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("leftEnglish");
        QTest::addColumn<QString>("beforeEnglish");
        QTest::addColumn<QString>("french");
        QTest::newRow("seven") << qint64(7) << "7 days left" << "7 days before" << "J-7";
        QTest::newRow("one") << qint64(1) << "1 day left" << "1 day before" << "J-1";
        // Zero is a case of its own in the English countdown, "Due today", while the reminder's
        // offset keeps the counted form with a plural.
        QTest::newRow("today") << qint64(0) << "Due today" << "0 days before" << "J-0";
        QTest::newRow("fourteen") << qint64(14) << "14 days left" << "14 days before" << "J-14";
    }
    // A deadline gone by: the badge and the line say it has passed, in either language.
    void passedDeadline()
    {
        // The countdown and daysLeftText() word a passed deadline differently, and neither shows
        // the number of days gone by.
        QCOMPARE(deadlineCountdown(kEn, -12), QStringLiteral("Passed"));
        QCOMPARE(deadlineCountdown(kFr, -12), QStringLiteral("Dépassée"));
        QCOMPARE(daysLeftText(kEn, -12), QStringLiteral("deadline passed"));
        QCOMPARE(daysLeftText(kFr, -1), QStringLiteral("date limite dépassée"));
        // Day zero is not yet passed: the wording changes below zero, so 0 gives "last day" and -1
        // "deadline passed".
        QCOMPARE(daysLeftText(kEn, 0), QStringLiteral("last day"));
        QCOMPARE(daysLeftText(kFr, 2), QStringLiteral("2 jours restants"));
    }
    void dayCounts()
    {
        QFETCH(qint64, days);
        QFETCH(QString, leftEnglish);
        QFETCH(QString, beforeEnglish);
        QFETCH(QString, french);
        QCOMPARE(deadlineCountdown(kEn, days), leftEnglish);
        QCOMPARE(reminderOffsetText(kEn, days), beforeEnglish);
        QCOMPARE(deadlineCountdown(kFr, days), french);
        QCOMPARE(reminderOffsetText(kFr, days), french);
    }

    void yearsAndWeekdays()
    {
        QCOMPARE(yearsText(kEn, 2), QStringLiteral("2 years"));
        QCOMPARE(yearsText(kEn, 1), QStringLiteral("1 year"));
        QCOMPARE(yearsText(kFr, 2), QStringLiteral("2 ans"));
        QCOMPARE(yearsText(kFr, 1), QStringLiteral("1 an"));
        // French uses the singular for zero, so the plural rule has to depend on the language: 0
        // and 1 take "an", 2 takes "ans".
        QCOMPARE(yearsText(kFr, 0), QStringLiteral("0 an"));
        // Days are numbered from Monday as 1 to Sunday as 7.
        QCOMPARE(weekdayName(kEn, 1), QStringLiteral("Monday"));
        QCOMPARE(weekdayName(kFr, 1), QStringLiteral("lundi"));
        // The third argument asks for a capital first letter. It matters in French, where day
        // names are written in lower case; the English name is the same either way.
        QCOMPARE(weekdayName(kFr, 7, true), QStringLiteral("Dimanche"));
        QCOMPARE(weekdayName(kEn, 5, true), QStringLiteral("Friday"));
    }

    // The colon and the other two-part marks: a space before them in French only.
    void labelledTexts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("count") << "Education" << "2" << "Education: 2" << "Education : 2";
        // The space after the colon stays when the value is empty, so the label reads the same
        // before a value arrives.
        QTest::newRow("empty value") << "Error" << "" << "Error: " << "Error : ";
        QTest::newRow("value with its own colon") << "Channel" << "a:b" << "Channel: a:b" << "Channel : a:b";
    }
    void labelledTexts()
    {
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(labelled(kEn, label, value), english);
        QCOMPARE(labelled(kFr, label, value), french);
        // The pair holds the French text first and the English one second; swapping them would
        // show the wrong language.
        QCOMPARE(labelled(kEn, {"Canal", "Channel"}, value), QStringLiteral("Channel: ") + value);
        QCOMPARE(labelled(kFr, {"Canal", "Channel"}, value), QStringLiteral("Canal : ") + value);
        // The overload without a language follows the process-wide one, so that is set just before
        // each comparison. It is left at French when the row ends.
        text::Localization::instance().setLanguage(Language::English);
        QCOMPARE(labelled({"Canal", "Channel"}, value), QStringLiteral("Channel: ") + value);
        text::Localization::instance().setLanguage(Language::French);
        QCOMPARE(labelled({"Canal", "Channel"}, value), QStringLiteral("Canal : ") + value);
    }
    void marks()
    {
        QCOMPARE(withMark(kEn, "Send", '?'), QStringLiteral("Send?"));
        QCOMPARE(withMark(kFr, "Envoyer", '?'), QStringLiteral("Envoyer ?"));
        QCOMPARE(withMark(kFr, "Attention", '!'), QStringLiteral("Attention !"));
        QCOMPARE(withMark(kFr, "un", ';'), QStringLiteral("un ;"));
        // A full stop is not a two-part mark, so French puts no space before it either.
        QCOMPARE(withMark(kFr, "Fin", '.'), QStringLiteral("Fin."));
        QCOMPARE(withMark(kEn, "One", ';'), QStringLiteral("One;"));
    }

    void categories_data()
    {
        // Optional, because an absent code and an empty one give different labels: "Not specified"
        // for the first, "Other opportunities" for the second.
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("plain") << std::optional<QString>("grant") << "Grants & funding" << "Subventions et financements";
        // The part after the dot is ignored when the label is looked up, so a more detailed code
        // still finds its main category.
        QTest::newRow("with suffix") << std::optional<QString>("call_for_applications.arts") << "Calls for applications"
                                     << "Appels à candidatures";
        QTest::newRow("empty") << std::optional<QString>("") << "Other opportunities" << "Autres opportunités";
        QTest::newRow("unlisted") << std::optional<QString>("lottery") << "Other opportunities" << "Autres opportunités";
        QTest::newRow("missing") << std::optional<QString>() << "Not specified" << "Non précisé";
    }
    void categories()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(categoryLabel(kEn, code), english);
        QCOMPARE(categoryLabel(kFr, code), french);
    }

    // ---- countries through the engine seam
    void countriesAreFetchedOnceAndNamed()
    {
        // The override has to be in place before the first read, which is what starts the fetch.
        cells::Container container;
        // Shared between the test and the copies of the lambdas held by the container, so that the
        // recorded paths can be compared at the end.
        auto calls = std::make_shared<QStringList>();
        container.overrideWith(engineGetJsonProvider, [calls](cells::Ref) {
            // The coroutine returns without awaiting anything, so the answer is ready as soon as
            // the provider is read and the test needs no event loop.
            return EngineGetJson([calls](cells::Ref, QString path) -> QCoro::Task<bj::value> {
                calls->append(path);
                // The three entries differ on purpose: one complete, one with no English name, and
                // one whose English name is a number.
                co_return bj::parse(R"({"items": [{"code": "CM", "name_en": "Cameroon", "name_fr": "Cameroun"},
                                                  {"code": "SN", "name_fr": "Sénégal"},
                                                  {"code": "GA", "name_en": 42}]})");
            });
        });
        const auto value = container.read(countriesProvider);
        QVERIFY(value.hasData());
        // The code is looked up without regard to case, so "cm" finds the entry "CM".
        QCOMPARE(countryName(value, kEn, QStringLiteral("cm")), QStringLiteral("Cameroon"));
        QCOMPARE(countryName(value, kFr, QStringLiteral("CM")), QStringLiteral("Cameroun"));
        // A listed country without a name in the asked language gives an empty text. An unlisted
        // code, as in the next line, comes back as it was passed.
        QCOMPARE(countryName(value, kEn, QStringLiteral("SN")), QString());
        QCOMPARE(countryName(value, kEn, QStringLiteral("fr")), QStringLiteral("fr"));
        QCOMPARE(countryName(value, kEn, QStringLiteral("GA")), QStringLiteral("GA")); // a name that is no text
        // A second read of the same container has to be served from the value already held; the
        // single path recorded below shows that no new request was made.
        container.read(countriesProvider);
        QCOMPARE(*calls, QStringList{QStringLiteral("/ref/countries")});
    }

    void countriesWithoutEngineLeaveCodes()
    {
        // Nothing is overridden here, so the provider runs without an engine to answer it and ends
        // in an error.
        cells::Container container;
        const auto value = container.read(countriesProvider);
        QVERIFY(value.hasError());
        try {
            // The error is held as an exception pointer, so it is rethrown to look at its type and
            // code. An exception of another type would not be caught here and would fail the test.
            std::rethrow_exception(value.error());
        } catch (const engine::ApiException &e) {
            QCOMPARE(e.code(), QStringLiteral("engine_unreachable"));
        }
        // countryName() accepts a value that holds an error and falls back to the code, in the
        // case it was given.
        QCOMPARE(countryName(value, kEn, QStringLiteral("cm")), QStringLiteral("cm"));
    }
};

// Starts a QCoreApplication without a GUI, which is enough as no window or widget is created here.
QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
