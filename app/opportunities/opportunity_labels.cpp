/*
 * Translates contract type and education level codes through lookup tables, with a different
 * fallback for each vocabulary.
 */
#include "opportunities/opportunity_labels.h"

#include "kit/format/code_labels.h"
#include "kit/format/education_levels.h"

#include <array>

namespace tsy::opportunities {

namespace {
using kit::CodeLabel;

// The size is part of the type, so a further row needs a larger number or the initialiser does not
// compile.
constexpr std::array<CodeLabel, 10> kContractTypes{{
    {"permanent", "CDI", "Permanent (CDI)"},
    {"fixed_term", "CDD", "Fixed-term (CDD)"},
    {"full_time", "Temps plein", "Full-time"},
    {"part_time", "Temps partiel", "Part-time"},
    {"internship", "Stage", "Internship"},
    {"apprenticeship", "Alternance", "Apprenticeship"},
    {"freelance", "Freelance", "Freelance"},
    {"consulting", "Consultance", "Consulting"},
    {"volunteer", "Bénévolat", "Volunteer"},
    {"temporary", "Intérim", "Temporary"},
}};

} // namespace

QString contractTypeLabel(const text::AppLocalizations &l, const QString &code)
{
    // findCodeLabel is used instead of codeLabelOr because an unknown contract type must read
    // "Other", not show its raw code as education levels do.
    if (const CodeLabel *label = kit::findCodeLabel(kContractTypes, code))
        return l.pick(label->fr, label->en);
    return l.pick("Autre", "Other");
}

QString educationLevelLabel(const text::AppLocalizations &l, const QString &code)
{
    return kit::codeLabelOr(l, kit::educationLevels, code);
}

} // namespace tsy::opportunities
