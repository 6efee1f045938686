// How complete the profile is and what to fill in next, as the engine last worked it out:
// the card computes nothing, it shows the profile's `completeness` as read.
#pragma once

#include "profile/profile_cards.h"

class QProgressBar;

namespace tsy::profile {

// The phrase that ends "complete:" for a missing section; a key it does not know, unchanged.
QString completenessMissingLabel(const text::AppLocalizations &l, const QString &key);

class ProfileCompletenessCard : public ProfileCard {
    Q_OBJECT
public:
    ProfileCompletenessCard(cells::Container &container, Profile profile, QWidget *parent = nullptr);
    QProgressBar *bar() const { return bar_; }
    // The missing sections' lines as shown, in order.
    QStringList missingLines() const;

protected:
    void fill(QVBoxLayout *body) override;

private:
    QProgressBar *bar_ = nullptr;
};

} // namespace tsy::profile
