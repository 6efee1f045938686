// The cards of the profile page edited record by record: the general information, the four
// item lists and the organisation. Each is given the whole profile and shows its part;
// setProfile shows a profile read again in place.
#pragma once

#include "kit/pageparts/frames.h"
#include "platform/cells/cells.h"
#include "profile/profile_api.h"
#include "profile/profile_catalogue.h"

#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tsy::kit {
class IconButton;
}

namespace tsy::profile {

// What the cards share: the container, the profile shown, a body filled again on each profile.
class ProfileCard : public kit::SectionCard {
    Q_OBJECT
public:
    ProfileCard(cells::Container &container, Profile profile, QString objectName, QWidget *parent = nullptr);
    virtual void setProfile(const Profile &profile);
    const Profile &profile() const { return profile_; }

protected:
    // Builds the body from the profile (the cards whose body is made again whole).
    virtual void fill(QVBoxLayout *) {}
    // Shows the profile again (after a change of profile or of language): the body filled anew
    // unless the card keeps parts of it.
    virtual void refill();
    // Runs a change through saveProfileChange, built from the profile shown; `sends`, the
    // typed texts it sends (kit::typedTexts of the card's fields); `refused`, run when it
    // failed while the card lives.
    void change(ProfileChange change, std::vector<kit::TypedText> sends = {}, std::function<void()> refused = {});
    // A button of the card's header, after those added before.
    void addHeaderControl(QWidget *control);
    // The heading of a part of the card's body (its text set by the card).
    QLabel *subheading();

    cells::Container &container_;
    Profile profile_;

private:
    ProfileCard(cells::Container &container, Profile profile, QString objectName, QWidget *trailing, QWidget *body,
                QWidget *parent);
    QWidget *trailing_;

protected:
    QWidget *body_;
};

class GeneralInfoCard : public ProfileCard {
    Q_OBJECT
public:
    GeneralInfoCard(cells::Container &container, Profile profile, QWidget *parent = nullptr);
    QPushButton *editButton() const { return edit_; }

protected:
    void fill(QVBoxLayout *body) override;

private:
    QCoro::Task<> editGeneral();
    QPushButton *edit_;
};

class ProfileListCard : public ProfileCard {
    Q_OBJECT
public:
    ProfileListCard(cells::Container &container, Profile profile, std::function<ProfileListSection()> section,
                    QWidget *parent = nullptr);
    kit::IconButton *addButton() const { return add_; }
    const QString &sectionKey() const { return key_; }

protected:
    void fill(QVBoxLayout *body) override;

private:
    QCoro::Task<> editItem(std::optional<RecordValues> item);
    QCoro::Task<> deleteItem(RecordValues item);
    std::function<ProfileListSection()> section_;
    QString key_;
    kit::IconButton *add_;
};

class OrganisationCard : public ProfileCard {
    Q_OBJECT
public:
    OrganisationCard(cells::Container &container, Profile profile, QWidget *parent = nullptr);
    QPushButton *editButton() const { return edit_; }
    kit::IconButton *deleteButton() const { return delete_; }

protected:
    void fill(QVBoxLayout *body) override;

private:
    QCoro::Task<> editOrganisation();
    QCoro::Task<> removeOrganisation();
    QPushButton *edit_;
    kit::IconButton *delete_;
};

} // namespace tsy::profile
