// The entries of a drop-down of values, with the value in force among them.
#pragma once

#include <algorithm>
#include <vector>

namespace tsy::settings {

// `choices` (in ascending order) with `current` put in its place when it is not one of
// them: the drop-down then shows the value in force rather than a neighbour of it.
template <class T>
std::vector<T> choicesIncluding(std::vector<T> choices, T current)
{
    if (std::find(choices.begin(), choices.end(), current) == choices.end())
        choices.insert(std::upper_bound(choices.begin(), choices.end(), current), current);
    return choices;
}

} // namespace tsy::settings
