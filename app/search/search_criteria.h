// What the criteria panel knows of the criteria: the entries of the reference tree of
// categories, the fixed vocabularies and the labels of the chips. The edits of the criteria
// themselves are SearchFilters' own (search_records.h).
#pragma once

#include "platform/text/text.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tsy::search {

struct CategoryEntry {
    QString code;
    QString nameEn;
    QString nameFr;
    QString name(const text::AppLocalizations &l) const { return l.isEnglish() ? nameEn : nameFr; }
};
// The name of the first entry with that code, else the category label of the code.
QString categoryChipLabel(const text::AppLocalizations &l, const std::vector<CategoryEntry> &entries, const QString &code);

// The fixed vocabularies, in menu order.
const QStringList &contractTypeCodes();
const QStringList &offerLanguageCodes();
const QStringList &workModeCodes();
QString workModeLabel(const text::AppLocalizations &l, const QString &code);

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
