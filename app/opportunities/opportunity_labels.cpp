#include "opportunities/opportunity_labels.h"

#include <array>

namespace tsy::opportunities {

namespace {
struct Label {
    const char *code;
    const char *en;
    const char *fr;
};

constexpr std::array<Label, 10> kContractTypes{{
    {"permanent", "Permanent (CDI)", "CDI"},
    {"fixed_term", "Fixed-term (CDD)", "CDD"},
    {"full_time", "Full-time", "Temps plein"},
    {"part_time", "Part-time", "Temps partiel"},
    {"internship", "Internship", "Stage"},
    {"apprenticeship", "Apprenticeship", "Alternance"},
    {"freelance", "Freelance", "Freelance"},
    {"consulting", "Consulting", "Consultance"},
    {"volunteer", "Volunteer", "Bénévolat"},
    {"temporary", "Temporary", "Intérim"},
}};

constexpr std::array<Label, 10> kEducationLevels{{
    {"none", "No diploma", "Aucun diplôme"},
    {"primary", "Primary school", "Primaire"},
    {"secondary", "Secondary school", "Secondaire"},
    {"bac", "High-school diploma", "Baccalauréat"},
    {"bac_plus_2", "Associate degree (BTS, DUT, HND)", "Bac+2 (BTS, DUT, HND)"},
    {"bachelor", "Bachelor's degree", "Licence / Bachelor"},
    {"master", "Master's degree", "Master"},
    {"doctorate", "Doctorate", "Doctorat"},
    {"postdoc", "Postdoctoral", "Post-doctorat"},
    {"vocational", "Vocational training", "Formation professionnelle"},
}};

template <std::size_t N>
const Label *find(const std::array<Label, N> &table, const QString &code)
{
    for (const Label &label : table)
        if (code == QLatin1String(label.code))
            return &label;
    return nullptr;
}
} // namespace

QString contractTypeLabel(const text::AppLocalizations &l, const QString &code)
{
    if (const Label *label = find(kContractTypes, code))
        return l.pick(label->fr, label->en);
    return l.pick("Autre", "Other");
}

QString educationLevelLabel(const text::AppLocalizations &l, const QString &code)
{
    if (const Label *label = find(kEducationLevels, code))
        return l.pick(label->fr, label->en);
    return code;
}

} // namespace tsy::opportunities
