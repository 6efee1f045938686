/*
 * Looks a country's name up by scanning the loaded list from its start, and falls back to the
 * given code whenever no readable name can be had.
 */
#include "kit/format/countries.h"

#include "platform/text/text.h"

namespace tsy::kit {

QString countryName(const cells::AsyncValue<MapList> &countries, const text::AppLocalizations &l, const QString &code)
{
    if (!countries.hasData())
        return code;
    // Only the wanted code is upper-cased; codes in the list are compared as they stand, so "fr"
    // finds an item coded "FR" but not one coded "fr".
    const QString wanted = code.toUpper();
    for (const auto &element : countries.value().array()) {
        if (!element.is_object())
            continue;
        const auto &item = element.get_object();
        const auto *c = item.if_contains("code");
        if (c && c->is_string() && text::fromUtf8Text(c->get_string()) == wanted)
        {
            // A name that is not a text is no reason to lose the page: show the code.
            try {
                return readStringOr(item, l.isEnglish() ? "name_en" : "name_fr");
            } catch (const JsonTypeError &) {
                return code;
            }
        }
    }
    return code;
}

QString countryName(cells::Ref ref, const text::AppLocalizations &l, const QString &code)
{
    return countryName(ref.watch(countriesProvider), l, code);
}

} // namespace tsy::kit
