// A text that names a count, with its own forms for none and for one:
//
//   countText(l, n, {"Aucun résultat", "No results"}, {"1 résultat", "1 result"},
//             {"%1 résultats", "%1 results"})
//
// gives "Aucun résultat", "1 résultat", "2 résultats" … ; "%1" in the many form is the
// count, written with the language's digit grouping ("1 234" in French, "1,234" in English).
#pragma once

#include "platform/text/text.h"

#include <QString>

#include <cstdint>

namespace tsy::kit {

// A French/English pair.
struct TextPair {
    const char *fr;
    const char *en;
};

QString countText(const text::AppLocalizations &l, std::int64_t count, TextPair zero, TextPair one, TextPair many);
// In the active language.
QString countText(std::int64_t count, TextPair zero, TextPair one, TextPair many);

} // namespace tsy::kit
