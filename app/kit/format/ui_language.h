// The language the engine is asked to write in for the user (AI answers, drafts, CVs) and
// to name things in (reference lists): "en" when the interface is in English, else "fr".
#pragma once

#include "platform/text/text.h"

#include <QString>

namespace tsy::kit {

inline QString uiLanguageCode(const text::AppLocalizations &l) { return l.isEnglish() ? QStringLiteral("en") : QStringLiteral("fr"); }

} // namespace tsy::kit
