// A part of a page that reads the engine itself, without a cell: when its page is shown again
// after a while away (kept hidden meanwhile), refreshShownData asks it to read again in place,
// what it shows staying until the answer.
#pragma once

namespace tsy::kit {

class RefreshesInPlace {
public:
    virtual ~RefreshesInPlace() = default;
    virtual void refreshInPlace() = 0;
};

} // namespace tsy::kit
