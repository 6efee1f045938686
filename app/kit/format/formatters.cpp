/*
 * Turns engine values into the text shown in French or English. Dates pass through parseIso and
 * then formatted, while amounts and fractional numbers pass through decimalPattern, so their
 * rounding and separators agree. The functions keep no state between calls: the language comes in
 * with each call, and localeTagOf gives the QLocale where one is used.
 */
#include "kit/format/formatters.h"

#include "kit/format/json_readers.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <utility>

namespace tsy::kit {

namespace {

const QString kDash = QStringLiteral("\u2014");

// A parsed date with a note of whether its text named a zone. Without one, the value is shown as
// written and never shifted.
struct Parsed {
    QDateTime value;
    bool carriesZone = false;
};

// An ISO-8601 date, or date and time with an optional "Z" or numeric offset.
std::optional<Parsed> parseIso(const QString &text)
{
    const QString t = text.trimmed();
    // Ten characters is the length of "yyyy-MM-dd", so such a text is read as a bare date at local
    // midnight and carries no zone.
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return Parsed{QDateTime(d, QTime(0, 0)), false};
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    // Qt gives a text without "Z" or offset the local time spec, so these two specs reveal that
    // the text named a zone.
    const bool zoned = dt.timeSpec() == Qt::UTC || dt.timeSpec() == Qt::OffsetFromUTC;
    return Parsed{dt, zoned};
}

QString formatted(const text::AppLocalizations &l, const std::optional<QString> &iso, const QString &pattern,
                  bool convertAlways)
{
    if (!iso || iso->isEmpty())
        return kDash;
    auto parsed = parseIso(*iso);
    if (!parsed)
        return *iso;
    QDateTime value = parsed->value;
    // Conversion can change the day as well as the hour: "2024-03-31T23:30:00Z" falls on
    // 01/04/2024 for a user one hour ahead of UTC.
    if (parsed->carriesZone && (convertAlways || iso->size() > 10))
        value = value.toLocalTime();
    return QLocale(localeTagOf(l)).toString(value, pattern);
}

// Grouped thousands, the locale's decimal separator, at most three decimals and none
// when the value is whole.
QString decimalPattern(const QLocale &locale, double value)
{
    // Rounding comes before the whole-number test, so 2.9996 becomes 3 and is written without
    // decimals. The 9.0e15 limit keeps the cast below within the integer range and sends
    // infinities to the floating-point branch.
    const double rounded = std::round(value * 1000.0) / 1000.0;
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 9.0e15)
        return locale.toString(static_cast<qlonglong>(rounded));
    QString s = locale.toString(rounded, 'f', 3);
    const QString point = locale.decimalPoint();
    // Three decimals are written and the surplus zeros cut: 1.5 goes from "1.500" to "1.5".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    // A large whole value that skipped the integer branch loses all three zeros, which leaves a
    // bare separator to remove.
    if (s.endsWith(point))
        s.chop(point.size());
    return s;
}

} // namespace

QString localeTagOf(const text::AppLocalizations &l) { return l.code(); }

QString formatDate(const text::AppLocalizations &l, const std::optional<QString> &iso)
{
    return formatted(l, iso, QStringLiteral("dd/MM/yyyy"), false);
}

QString formatDateTime(const text::AppLocalizations &l, const std::optional<QString> &iso)
{
    return formatted(l, iso, QStringLiteral("dd/MM/yyyy HH:mm"), true);
}

// The maximum is optional: without it the minimum stands alone before the currency.
QString formatAmountRange(const text::AppLocalizations &l, std::optional<std::int64_t> minimum,
                          std::optional<std::int64_t> maximum, const std::optional<QString> &currency)
{
    if (!minimum || !currency)
        return kDash;
    const QString upper = currency->toUpper();
    // 150000 stays 150000 for XAF but becomes 1500 for EUR. The upper-cased copy serves this test
    // alone; the currency is appended below in the letters it came in.
    const double divisor = (upper == QLatin1String("XAF") || upper == QLatin1String("XOF")) ? 1.0 : 100.0;
    const QLocale locale(localeTagOf(l));
    QString result = decimalPattern(locale, double(*minimum) / divisor);
    if (maximum)
        result += QStringLiteral(" \u2013 ") + decimalPattern(locale, double(*maximum) / divisor);
    result += QLatin1Char(' ') + *currency;
    return result;
}

QString formatNumber(const text::AppLocalizations &l, double value)
{
    return decimalPattern(QLocale(localeTagOf(l)), value);
}

QString formatNumber(const text::AppLocalizations &l, const boost::json::value &value)
{
    if (value.is_null())
        return kDash;
    // Integers are written directly, because a detour through double would lose digits above 2^53.
    if (value.is_int64() || value.is_uint64()) {
        const QLocale locale(localeTagOf(l));
        return value.is_int64() ? locale.toString(qlonglong(value.get_int64())) : locale.toString(qulonglong(value.get_uint64()));
    }
    if (value.is_double())
        return formatNumber(l, value.get_double());
    // Texts come back unchanged here, booleans as "true" or "false", and lists and objects as
    // serialized JSON.
    return jsonTextForm(value);
}

QString formatByteSize(const text::AppLocalizations &l, std::int64_t bytes)
{
    constexpr std::int64_t kilo = 1024;
    constexpr std::int64_t mega = kilo * kilo;
    constexpr std::int64_t giga = mega * kilo;
    const bool english = l.isEnglish();
    const QLocale locale(localeTagOf(l));
    // Negative counts also satisfy this test, so the divisions below meet only positive values.
    if (bytes < kilo)
        return locale.toString(qlonglong(bytes)) + (english ? QStringLiteral(" B") : QStringLiteral(" o"));
    const std::int64_t unit = bytes < mega ? kilo : bytes < giga ? mega : giga;
    // Whole tenths in integers, so that an exact half (1280 bytes: 1.25 KB) rounds up
    // instead of meeting the binary error of a double.
    const std::int64_t tenths = bytes / unit * 10 + (bytes % unit * 10 + unit / 2) / unit;
    // For 1280 bytes the sum is 1 * 10 + (256 * 10 + 512) / 1024 = 13 tenths, written as 1 and 3
    // around the separator. Splitting off the whole units first keeps the multiplication by ten
    // within 64 bits for the largest count.
    static const char *const units[][2] = {{"Ko", "KB"}, {"Mo", "MB"}, {"Go", "GB"}};
    const int index = unit == kilo ? 0 : unit == mega ? 1 : 2;
    return locale.toString(qlonglong(tenths / 10)) + locale.decimalPoint() + QString::number(tenths % 10)
           + QLatin1Char(' ') + QLatin1String(units[index][english ? 1 : 0]);
}

QString deadlineCountdown(const text::AppLocalizations &l, std::int64_t days)
{
    if (days < 0)
        return l.pick("Dépassée", "Passed");
    // French needs no special case for today or for one day: they read "J-0" and "J-1".
    if (l.isFrench())
        return QStringLiteral("J-") + QString::number(days);
    if (days == 0)
        return QStringLiteral("Due today");
    return QString::number(days) + (days == 1 ? QStringLiteral(" day left") : QStringLiteral(" days left"));
}

QString daysLeftText(const text::AppLocalizations &l, std::int64_t days)
{
    if (days < 0)
        return l.pick("date limite dépassée", "deadline passed");
    // Zero and one are handled before the plural pattern, which therefore starts at two days.
    if (days == 0)
        return l.pick("dernier jour", "last day");
    if (days == 1)
        return l.pick("1 jour restant", "1 day left");
    return l.pick(QStringLiteral("%1 jours restants"), QStringLiteral("%1 days left")).arg(days);
}

QString reminderOffsetText(const text::AppLocalizations &l, std::int64_t days)
{
    if (l.isFrench())
        return QStringLiteral("J-") + QString::number(days);
    return QString::number(days) + (days == 1 ? QStringLiteral(" day before") : QStringLiteral(" days before"));
}

QString yearsText(const text::AppLocalizations &l, std::int64_t years)
{
    const QString n = QLocale(localeTagOf(l)).toString(qlonglong(years));
    // French takes the singular for zero, English the plural: "0 an" but "0 years".
    if (years == 1 || (l.isFrench() && years == 0))
        return n + l.pick(" an", " year");
    return n + l.pick(" ans", " years");
}

QString weekdayName(const text::AppLocalizations &l, int isoDay, bool standalone)
{
    const QLocale locale(localeTagOf(l));
    QString name = standalone ? locale.standaloneDayName(isoDay, QLocale::LongFormat) : locale.dayName(isoDay, QLocale::LongFormat);
    // QLocale returns an empty name for a day outside 1 to 7, and indexing its first character
    // would then be invalid.
    if (standalone && !name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QString formatPercent(const text::AppLocalizations &l, int percent)
{
    return QString::number(percent) + (l.isEnglish() ? QStringLiteral("%") : QStringLiteral("\u202F%"));
}

QString categoryLabel(const text::AppLocalizations &l, const std::optional<QString> &code)
{
    // A missing code and an unknown one read differently: "Not specified" here, "Other
    // opportunities" at the end.
    if (!code)
        return l.pick("Non précisé", "Not specified");
    struct Entry {
        const char *code;
        const char *fr;
        const char *en;
    };
    // Some English labels hold a "&", so a label put on a button or tab needs actionText to keep
    // it visible.
    static const Entry table[] = {
        {"employment", "Emploi", "Employment"},
        {"internship", "Stages", "Internships"},
        {"freelance", "Missions freelance", "Freelance missions"},
        {"scholarship", "Bourses", "Scholarships"},
        {"grant", "Subventions et financements", "Grants & funding"},
        {"tender", "Appels d'offres", "Tenders"},
        {"entrepreneurship", "Entrepreneuriat", "Entrepreneurship"},
        {"acceleration", "Incubation et accélération", "Incubation & acceleration"},
        {"training", "Formations", "Training"},
        {"competition", "Concours et prix", "Competitions & awards"},
        {"research", "Recherche", "Research"},
        {"partnership", "Partenariats", "Partnerships"},
        {"volunteering", "Volontariat", "Volunteering"},
        {"call_for_applications", "Appels à candidatures", "Calls for applications"},
    };
    // "grant.research" is matched as "grant"; a code without a dot is matched whole. An empty code
    // matches no entry and takes the last label.
    const QString head = code->section(QLatin1Char('.'), 0, 0);
    for (const auto &e : table) {
        if (head == QLatin1String(e.code))
            return l.pick(e.fr, e.en);
    }
    return l.pick("Autres opportunités", "Other opportunities");
}

} // namespace tsy::kit
