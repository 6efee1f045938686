// The body the devices and conflicts cards share: a list built again at each value of its
// cell, and, after what it still shows, the failed read of that cell with Retry.
#pragma once

#include <exception>
#include <functional>

class QVBoxLayout;

namespace tsy::kit {
class SectionCard;
}

namespace tsy::sync {

// A card, its title set later, whose body is the list `list` (its rows `gap` apart).
kit::SectionCard *listCard(QVBoxLayout *&list, int gap);

// Deletes every row of the list now.
void clearList(QVBoxLayout *list);

// The failed read of a card's list, with Retry, after what the list still shows; nothing
// when `failure` is null.
void addReadFailure(QVBoxLayout *list, std::exception_ptr failure, std::function<void()> retry);

} // namespace tsy::sync
