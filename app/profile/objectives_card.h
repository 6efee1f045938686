// What the user looks for: objectives picked from the engine's catalogue and objectives of
// their own in free text. Every change sends both lists whole; the field of a new objective
// keeps its text across reloads of the profile.
#pragma once

#include "profile/profile_cards.h"

class QLineEdit;

namespace tsy::kit {
class Chip;
class FlowLayout;
}

namespace tsy::profile {

class ObjectivesCard : public ProfileCard {
    Q_OBJECT
public:
    ObjectivesCard(cells::Container &container, Profile profile, QWidget *parent = nullptr);
    void setProfile(const Profile &profile) override;

    QLineEdit *customField() const { return field_; }
    // One filter chip per catalogue entry, in catalogue order.
    QList<kit::Chip *> catalogueChips() const;
    // One removable chip per custom objective, in stored order.
    QList<kit::Chip *> customChips() const;

protected:
    void fill(QVBoxLayout *body) override;

private:
    void showCatalogue();
    void showChosen();
    void showCustom();
    void addCustom();
    // Sends the objectives `edit` makes of the profile read last; `onFailure` runs when the
    // engine refused them and the card is still there.
    void send(std::function<void(std::vector<std::int64_t> &, QStringList &)> edit, std::function<void()> onFailure = {},
              std::vector<kit::TypedText> sends = {});

    std::vector<RefObjective> catalogue_;
    QWidget *catalogueRow_ = nullptr;
    kit::FlowLayout *catalogueFlow_ = nullptr;
    QWidget *customRow_ = nullptr;
    kit::FlowLayout *customFlow_ = nullptr;
    QLineEdit *field_ = nullptr;
};

} // namespace tsy::profile
