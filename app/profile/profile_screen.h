// "My profile": the profile read whole, shown as cards; a reload after a change shows the
// new profile in place, so the scroll position and what is being typed stay.
#pragma once

#include "platform/cells/cells.h"
#include "profile/profile_api.h"

#include <QWidget>

class QPushButton;

namespace tsy::kit {
class AsyncView;
class PageScaffold;
}

namespace tsy::profile {

class GeneralInfoCard;
class LinksLocationsCard;
class ObjectivesCard;
class OrganisationCard;
class ProfileCompletenessCard;
class ProfileListCard;
class SkillsLanguagesCard;
class SummaryCard;

// The page shown once the profile is read.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    ProfilePage(cells::Container &container, const Profile &profile, QWidget *parent = nullptr);
    void setProfile(const Profile &profile);

    kit::PageScaffold *scaffold() const { return scaffold_; }
    QPushButton *importButton() const { return import_; }
    QPushButton *resumeButton() const { return resume_; }
    GeneralInfoCard *generalInfo() const { return general_; }
    ProfileListCard *listCard(const QString &sectionKey) const;
    OrganisationCard *organisation() const { return organisation_; }
    ProfileCompletenessCard *completeness() const { return completeness_; }
    ObjectivesCard *objectives() const { return objectives_; }
    SummaryCard *summary() const { return summary_; }
    SkillsLanguagesCard *skillsLanguages() const { return skillsLanguages_; }
    LinksLocationsCard *linksLocations() const { return linksLocations_; }

private:
    cells::Container &container_;
    kit::PageScaffold *scaffold_;
    QPushButton *import_;
    QPushButton *resume_;
    GeneralInfoCard *general_;
    std::vector<ProfileListCard *> lists_;
    OrganisationCard *organisation_;
    ProfileCompletenessCard *completeness_;
    ObjectivesCard *objectives_;
    SummaryCard *summary_;
    SkillsLanguagesCard *skillsLanguages_;
    LinksLocationsCard *linksLocations_;
};

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(cells::Container &container, QWidget *parent = nullptr);
    kit::AsyncView *view() const { return view_; }
    // The page, once the profile was read.
    ProfilePage *page() const;

private:
    kit::AsyncView *view_;
};

} // namespace tsy::profile
