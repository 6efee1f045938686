// The kinds of organisation with their labels: the profile's organisation form and the
// organisations' creation read from the one table.
#pragma once

#include "kit/format/code_labels.h"

#include <array>

namespace tsy::kit {

inline constexpr std::array<CodeLabel, 8> organisationTypes{{
    {"association", "Association", "Association"},
    {"ngo", "ONG", "NGO"},
    {"sme", "PME", "SME"},
    {"startup", "Start-up", "Start-up"},
    {"cooperative", "Coopérative / GIC", "Cooperative"},
    {"public", "Organisme public", "Public body"},
    {"academic", "Établissement académique", "Academic institution"},
    {"other", "Autre", "Other"},
}};

} // namespace tsy::kit
