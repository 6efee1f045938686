/*
 * Turns the engine's category tree into a flat list and supplies the codes, labels and small value
 * edits that the criteria panel draws with. The panel flattens the reference first and passes the
 * entries to categoryChipLabel, which also works with an empty list. The functions keep no state
 * beyond the static code lists, so they can be called in any order.
 */
#include "search/search_criteria.h"
#include "search/search_api.h"

#include "kit/format/formatters.h"

namespace tsy::search {

namespace json = boost::json;

namespace {
// A missing key and a value that is not a text both give an empty string, so one malformed field
// does not stop the reading of the list.
QString textOrEmpty(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    return v && v->is_string() ? text::fromUtf8Text(v->get_string()) : QString();
}

CategoryEntry entryOf(const json::object &object)
{
    return {textOrEmpty(object, "code"), textOrEmpty(object, "name_en"), textOrEmpty(object, "name_fr")};
}
} // namespace

// Goes one level deep: A with children A1 and A2, then B, gives A, A1, A2, B. The children of A1
// are not read.
std::vector<CategoryEntry> flattenCategories(const kit::MapList &topLevel)
{
    std::vector<CategoryEntry> out;
    for (const auto &element : topLevel.array()) {
        if (!element.is_object())
            continue;
        const auto &top = element.get_object();
        out.push_back(entryOf(top));
        if (const auto *children = top.if_contains("children"); children && children->is_array())
            for (const auto &child : children->get_array())
                if (child.is_object())
                    out.push_back(entryOf(child.get_object()));
    }
    return out;
}

// The first match wins, and the fallback covers the time before the reference list is there.
QString categoryChipLabel(const text::AppLocalizations &l, const std::vector<CategoryEntry> &entries, const QString &code)
{
    for (const auto &entry : entries)
        if (entry.code == code)
            return entry.name(l);
    return kit::categoryLabel(l, code);
}

const QStringList &contractTypeCodes()
{
    static const QStringList codes{QStringLiteral("permanent"),  QStringLiteral("fixed_term"),
                                   QStringLiteral("full_time"),  QStringLiteral("part_time"),
                                   QStringLiteral("internship"), QStringLiteral("apprenticeship"),
                                   QStringLiteral("freelance"),  QStringLiteral("consulting"),
                                   QStringLiteral("volunteer"),  QStringLiteral("temporary")};
    return codes;
}

const QStringList &offerLanguageCodes()
{
    static const QStringList codes{QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("es"),
                                   QStringLiteral("pt"), QStringLiteral("de"), QStringLiteral("ar")};
    return codes;
}

const QStringList &workModeCodes()
{
    static const QStringList codes{QStringLiteral("remote"), QStringLiteral("hybrid"), QStringLiteral("onsite")};
    return codes;
}

QString workModeLabel(const text::AppLocalizations &l, const QString &code)
{
    if (code == QLatin1String("remote"))
        return l.pick("À distance", "Remote");
    if (code == QLatin1String("hybrid"))
        return l.pick("Hybride", "Hybrid");
    if (code == QLatin1String("onsite"))
        return l.pick("Présentiel", "On site");
    return code;
}

// The list comes by value, so the caller's stays as it was: a, b, a without a gives b, a.
QStringList withoutFirst(QStringList values, const QString &value)
{
    values.removeOne(value);
    return values;
}

// Trimming comes before the comparison, so " python " counts as a duplicate of "python". The
// comparison is case-sensitive: "Python" would be added beside it.
std::optional<QStringList> keywordAdded(const QStringList &values, const QString &typed)
{
    const QString word = typed.trimmed();
    if (word.isEmpty() || values.contains(word))
        return std::nullopt;
    QStringList out = values;
    out << word;
    return out;
}

// From 2025-01-01 the last date is 2028-01-01, as 1095 is three times 365.
DateRange deadlineRange(const QDate &today) { return {today, today.addDays(1095)}; }

QString deadlineValue(const QDate &date) { return date.toString(Qt::ISODate).left(10); }

QString experienceChipText(const text::AppLocalizations &l, std::int64_t years)
{
    return l.pick(QStringLiteral("Jusqu’à %1 ans"), QStringLiteral("Up to %1 years")).arg(years);
}

QString amountChipText(const text::AppLocalizations &l, std::optional<std::int64_t> amount,
                       const std::optional<QString> &currency)
{
    return QStringLiteral("≥ ") + kit::formatAmountRange(l, amount, std::nullopt, currency);
}

} // namespace tsy::search
