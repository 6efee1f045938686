/*
 * Builds "label: value" texts: each labelled overload hands on to the next, and withMark alone
 * decides the spacing before the mark.
 */
#include "kit/format/labelled.h"

namespace tsy::kit {

QString withMark(const text::AppLocalizations &l, const QString &text, QChar mark)
{
    const bool spaced = l.isFrench() && QStringLiteral(":;!?").contains(mark);
    return spaced ? text + QLatin1Char(' ') + mark : text + mark;
}

QString labelled(const text::AppLocalizations &l, const QString &label, const QString &value)
{
    // This space follows the colon in both languages, so an empty value leaves "Canal : " with its
    // trailing space.
    return withMark(l, label, QLatin1Char(':')) + QLatin1Char(' ') + value;
}

QString labelled(const text::AppLocalizations &l, TextPair label, const QString &value)
{
    return labelled(l, l.pick(label.fr, label.en), value);
}

// The language is read at each call; a text already built keeps its old one.
QString labelled(TextPair label, const QString &value) { return labelled(text::current(), label, value); }

} // namespace tsy::kit
