// The kit's "Technical details" disclosure, under the name the connection screens use.
#pragma once

#include "kit/pageparts/details_disclosure.h"

namespace tsy::connection {
using DetailsDisclosure = kit::DetailsDisclosure;
}
