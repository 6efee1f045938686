// A label and its value joined by a colon, as the language writes it:
//
//   labelled(l, l.pick("Canal", "Channel"), channel)   // "Canal : …" / "Channel: …"
//
// French typography puts a space before ":" (and before ";", "!" and "?"); English does
// not. Every composed "label: value" goes through here, so no English text gets the
// French space and no French one loses it.
#pragma once

#include "kit/format/count_text.h"
#include "platform/text/text.h"

#include <QString>

namespace tsy::kit {

QString labelled(const text::AppLocalizations &l, const QString &label, const QString &value);
QString labelled(const text::AppLocalizations &l, TextPair label, const QString &value);
// In the active language.
QString labelled(TextPair label, const QString &value);

// `text` closed by `mark` (":", ";", "!" or "?"), with the French space before it in
// French: "Envoyer ?" / "Send?". Any other mark is appended as it is.
QString withMark(const text::AppLocalizations &l, const QString &text, QChar mark);

} // namespace tsy::kit
