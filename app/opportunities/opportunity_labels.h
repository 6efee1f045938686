// Labels of the opportunity vocabularies shared by the cards, the detail and the search criteria.
#pragma once

#include "platform/text/text.h"

#include <QString>

namespace tsy::opportunities {

// "permanent" → "Permanent (CDI)" / "CDI", …; any other code (the empty one too) → "Other" / "Autre".
QString contractTypeLabel(const text::AppLocalizations &l, const QString &code);
// "bachelor" → "Bachelor's degree" / "Licence / Bachelor", …; any other code is returned unchanged.
QString educationLevelLabel(const text::AppLocalizations &l, const QString &code);

} // namespace tsy::opportunities
