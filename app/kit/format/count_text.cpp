/*
 * Chooses one of three French/English pairs by the count and, for the plural form alone, fills
 * "%1" with the number as the language's locale groups it.
 */
#include "kit/format/count_text.h"

#include "kit/format/formatters.h"

#include <QLocale>

namespace tsy::kit {

QString countText(const text::AppLocalizations &l, std::int64_t count, TextPair zero, TextPair one, TextPair many)
{
    if (count == 0)
        return l.pick(zero.fr, zero.en);
    if (count == 1)
        return l.pick(one.fr, one.en);
    const QLocale locale(localeTagOf(l));
    // A negative count lands here as well.
    return l.pick(many.fr, many.en).arg(locale.toString(qlonglong(count)));
}

QString countText(std::int64_t count, TextPair zero, TextPair one, TextPair many)
{
    return countText(text::current(), count, zero, one, many);
}

} // namespace tsy::kit
