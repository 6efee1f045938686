#include "opportunities/opportunity_labels.h"

#include "kit/format/code_labels.h"

#include <array>

namespace tsy::opportunities {

namespace {
using kit::CodeLabel;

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

constexpr std::array<CodeLabel, 10> kEducationLevels{{
    {"none", "Aucun diplôme", "No diploma"},
    {"primary", "Primaire", "Primary school"},
    {"secondary", "Secondaire", "Secondary school"},
    {"bac", "Baccalauréat", "High-school diploma"},
    {"bac_plus_2", "Bac+2 (BTS, DUT, HND)", "Associate degree (BTS, DUT, HND)"},
    {"bachelor", "Licence / Bachelor", "Bachelor's degree"},
    {"master", "Master", "Master's degree"},
    {"doctorate", "Doctorat", "Doctorate"},
    {"postdoc", "Post-doctorat", "Postdoctoral"},
    {"vocational", "Formation professionnelle", "Vocational training"},
}};

} // namespace

QString contractTypeLabel(const text::AppLocalizations &l, const QString &code)
{
    if (const CodeLabel *label = kit::findCodeLabel(kContractTypes, code))
        return l.pick(label->fr, label->en);
    return l.pick("Autre", "Other");
}

QString educationLevelLabel(const text::AppLocalizations &l, const QString &code)
{
    return kit::codeLabelOr(l, kEducationLevels, code);
}

} // namespace tsy::opportunities
