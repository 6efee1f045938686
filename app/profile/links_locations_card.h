// The user's links and the places where opportunities are looked for, edited in place: every
// change sends the whole list again, built from the profile as last read.
#pragma once

#include "profile/profile_cards.h"

#include <QList>

class QLabel;
class QPushButton;

namespace tsy::kit {
class AddFromMenuButton;
class Chip;
class ListRow;
}

namespace tsy::profile {

class EntryBox;

// The region that stands for all of Central Africa, stored in this one form whatever the language.
inline constexpr char kCentralAfricaRegion[] = "Afrique centrale";

// A place as its chip reads: its region, else its country's name, else its code.
QString locationLabel(const PreferredLocation &location, const Choices &countries);

// `current` without the entry that `shown[index]` was: the one at the same rank among the
// entries equal to it, so that of two equal entries only one goes.
std::vector<PreferredLocation> withoutLocation(std::vector<PreferredLocation> current,
                                               const std::vector<PreferredLocation> &shown, std::size_t index);

class LinksLocationsCard : public ProfileCard {
    Q_OBJECT
public:
    LinksLocationsCard(cells::Container &container, Profile profile, QWidget *parent = nullptr);

    QList<kit::ListRow *> linkRows() const;
    QPushButton *addLinkButton() const { return addLink_; }
    QList<kit::Chip *> locationChips() const;
    kit::AddFromMenuButton *addLocationButton() const { return addLocation_; }

protected:
    void refill() override;

private:
    void showLinks();
    void showLocations();
    QCoro::Task<> addLink();

    QLabel *linksHeading_;
    QLabel *locationsHeading_;
    EntryBox *links_;
    QPushButton *addLink_;
    EntryBox *locations_;
    kit::AddFromMenuButton *addLocation_;
};

} // namespace tsy::profile
