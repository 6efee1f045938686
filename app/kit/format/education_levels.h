// The engine's education levels with their labels: the profile's choices and the labels
// of an opportunity's required level read from the one table.
#pragma once

#include "kit/format/code_labels.h"

#include <array>

namespace tsy::kit {

inline constexpr std::array<CodeLabel, 10> educationLevels{{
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

} // namespace tsy::kit
