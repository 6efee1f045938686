// The texts of the dashboard's counts, in both languages.
#pragma once

#include "platform/text/text.h"

#include <QString>

#include <cstdint>

namespace tsy::dashboard {

// "No results", "1 result", "7 results".
QString resultsCountText(const text::AppLocalizations &l, std::int64_t count);
// "1 consecutive failure"; any other number, 0 included, "n consecutive failures".
QString consecutiveFailuresText(const text::AppLocalizations &l, std::int64_t count);
// A fraction as a whole percentage in the language: 0.456 gives "46%" / "46 %".
QString percentText(const text::AppLocalizations &l, double fraction);

} // namespace tsy::dashboard
