// Dates, amounts, numbers and category codes as the user reads them.
#pragma once

#include "platform/text/text.h"

#include <QString>

#include <boost/json.hpp>

#include <cstdint>
#include <optional>

namespace tsy::kit {

// The language tag every date and number format uses: "fr" or "en".
QString localeTagOf(const text::AppLocalizations &l);

// "dd/MM/yyyy". A text longer than a date that carries "Z" or an offset is converted to
// local time first; "—" when missing or empty; a text that does not parse comes back as it is.
QString formatDate(const text::AppLocalizations &l, const std::optional<QString> &iso);
// "dd/MM/yyyy HH:mm", a value in UTC converted to local time; same fallbacks as formatDate.
QString formatDateTime(const text::AppLocalizations &l, const std::optional<QString> &iso);

// Amounts in minor units (whole units for XAF and XOF, in any letter case):
// "150 000 XAF", "1,500 – 3,000 EUR"; "—" when the minimum or the currency is missing.
QString formatAmountRange(const text::AppLocalizations &l, std::optional<std::int64_t> minimum,
                          std::optional<std::int64_t> maximum, const std::optional<QString> &currency);

// A number in the locale's decimal pattern (grouped, at most three decimals, none when
// whole); a text unchanged; any other value its text form; "—" for null.
QString formatNumber(const text::AppLocalizations &l, const boost::json::value &value);
QString formatNumber(const text::AppLocalizations &l, double value);

// A byte count in the language's units, "o", "Ko", "Mo", "Go" in French and "B", "KB",
// "MB", "GB" in English: the whole number below 1024, then one decimal rounded half up
// with the language's separators ("1,3 Ko" and "1.3 KB" for 1280 bytes); a negative count
// stays in bytes. There is no unit above the giga.
QString formatByteSize(const text::AppLocalizations &l, std::int64_t bytes);

// The days left before a deadline, as a badge reads it: "J-7" in French, "7 days left"
// ("1 day left", "Due today" for 0) in English; a deadline gone by reads "Dépassée" / "Passed".
QString deadlineCountdown(const text::AppLocalizations &l, std::int64_t days);
// The days left before a deadline, as a line says it: "5 days left", "1 day left", "last day",
// and "deadline passed" once it has gone by. Every text of days left is this one.
QString daysLeftText(const text::AppLocalizations &l, std::int64_t days);
// A reminder's offset before a deadline: "J-7" in French, "7 days before" in English.
QString reminderOffsetText(const text::AppLocalizations &l, std::int64_t days);
// A number of years: "1 an", "3 ans" / "1 year", "3 years".
QString yearsText(const text::AppLocalizations &l, std::int64_t years);

// The name of a weekday (1 Monday … 7 Sunday) in the language, from its locale: "lundi",
// "Monday"; `standalone` capitalises it for a list of choices ("Lundi").
QString weekdayName(const text::AppLocalizations &l, int isoDay, bool standalone = false);

// A whole percentage as the language writes it: "46%" in English, "46\u202F%" in
// French (a narrow no-break space before the sign, as French typography has it).
QString formatPercent(const text::AppLocalizations &l, int percent);

// The label of an opportunity category, matched on the part before the first ".".
QString categoryLabel(const text::AppLocalizations &l, const std::optional<QString> &code);

} // namespace tsy::kit
