/*
 * Picks the wording of counts by number, with separate forms for none, one and several, and turns
 * fractions into whole percentages.
 */
#include "dashboard/dashboard_texts.h"

#include "kit/format/count_text.h"
#include "kit/format/formatters.h"

#include <cmath>

namespace tsy::dashboard {

QString resultsCountText(const text::AppLocalizations &l, std::int64_t count)
{
    return kit::countText(l, count, {"Aucun résultat", "No results"}, {"1 résultat", "1 result"},
                          {"%1 résultats", "%1 results"});
}

QString consecutiveFailuresText(const text::AppLocalizations &l, std::int64_t count)
{
    // No word for none: a failing source with 0 still reads as a count.
    return kit::countText(l, count, {"0 échecs consécutifs", "0 consecutive failures"},
                          {"1 échec consécutif", "1 consecutive failure"},
                          {"%1 échecs consécutifs", "%1 consecutive failures"});
}

QString percentText(const text::AppLocalizations &l, double fraction)
{
    // Rounded before formatting, halves away from zero: 0.456 becomes 45.6 and then 46, where a
    // plain cast to int would give 45.
    return kit::formatPercent(l, int(std::llround(fraction * 100.0)));
}

} // namespace tsy::dashboard
