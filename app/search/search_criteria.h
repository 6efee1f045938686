// What the criteria panel knows of the criteria: the reference tree of categories, the
// fixed vocabularies, the labels of the chips and the edits that make a new criteria map.
// Every edit gives a new map; keys no editor knows stay as the engine sent them.
#pragma once

#include "search/search_api.h"

#include "kit/format/json_readers.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tsy::search {

// The top-level categories of GET /ref/categories ("items"), each {"code", "name_en",
// "name_fr", "children"}. Read by the criteria panel and the source settings.
extern const cells::FutureProvider<kit::MapList> categoriesReferenceProvider;

struct CategoryEntry {
    QString code;
    QString nameEn;
    QString nameFr;
    QString name(const text::AppLocalizations &l) const { return l.isEnglish() ? nameEn : nameFr; }
};
// Each top-level category followed by its direct children, in the order received; an
// entry that is not an object, or a name that is not a text, reads as empty.
std::vector<CategoryEntry> flattenCategories(const kit::MapList &topLevel);
// The name of the first entry with that code, else the category label of the code.
QString categoryChipLabel(const text::AppLocalizations &l, const std::vector<CategoryEntry> &entries, const QString &code);

// The fixed vocabularies, in menu order.
const QStringList &contractTypeCodes();
const QStringList &offerLanguageCodes();
const QStringList &workModeCodes();
QString workModeLabel(const text::AppLocalizations &l, const QString &code);

// A copy of `filters` with `key` set to `value`; a cleared criterion keeps its key with null.
SearchFilters withFilter(SearchFilters filters, std::string_view key, boost::json::value value);
// The texts of a list criterion; a value that is not a list reads as empty.
QStringList filterTexts(const SearchFilters &filters, std::string_view key);
boost::json::array jsonTexts(const QStringList &texts);
// The list without the first occurrence of `value`.
QStringList withoutFirst(QStringList values, const QString &value);
// The values with the trimmed text appended; nothing when it is blank or already there.
std::optional<QStringList> keywordAdded(const QStringList &values, const QString &typed);

// The dates the deadline picker offers: today to today + 1095 days.
struct DateRange {
    QDate first;
    QDate last;
};
DateRange deadlineRange(const QDate &today);
// The ten characters "yyyy-MM-dd".
QString deadlineValue(const QDate &date);

// "Jusqu’à 3 ans" / "Up to 3 years".
QString experienceChipText(const text::AppLocalizations &l, std::int64_t years);
// "≥ " and the amount as formatAmountRange writes it without a maximum.
QString amountChipText(const text::AppLocalizations &l, std::optional<std::int64_t> amount,
                       const std::optional<QString> &currency);

} // namespace tsy::search
