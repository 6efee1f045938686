/*
 * Shows the profile as a column of cards under a header with two buttons. ProfileScreen watches
 * profileProvider through an AsyncView, which builds a ProfilePage from the profile and hands
 * later ones to setProfile. The page passes the same profile on to its cards, so they are updated
 * in place instead of being built again.
 */
#include "profile/profile_screen.h"

#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "platform/text/text.h"
#include "profile/completeness_card.h"
#include "profile/links_locations_card.h"
#include "profile/objectives_card.h"
#include "profile/profile_cards.h"
#include "profile/skills_languages_card.h"
#include "profile/summary_card.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::profile {

ProfilePage::ProfilePage(cells::Container &container, const Profile &profile, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("profilePage"));
    import_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::fileUpload);
    import_->setObjectName(QStringLiteral("importCv"));
    resume_ = kit::makeButton(kit::ButtonWeight::primary);
    resume_->setObjectName(QStringLiteral("resumeSetup"));
    connect(import_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::profileCv()); });
    connect(resume_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::patterns::onboarding); });

    // The cards are children of this widget, which owns them; the page's members are plain
    // pointers for reaching them later. The order of the addWidget calls, not that of creation, is
    // the order on screen.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::section);
    general_ = new GeneralInfoCard(container, profile, body);
    // Takes the function that builds a section rather than its result, since the labels in a
    // result are fixed in one language. Recording the card in lists_ is what lets setProfile and
    // listCard reach it.
    const auto list = [&](std::function<ProfileListSection()> section) {
        auto *card = new ProfileListCard(container, profile, std::move(section), body);
        lists_.push_back(card);
        return card;
    };
    completeness_ = new ProfileCompletenessCard(container, profile, body);
    column->addWidget(completeness_);
    column->addWidget(general_);
    column->addWidget(list(educationSection));
    column->addWidget(list(experiencesSection));
    skillsLanguages_ = new SkillsLanguagesCard(container, profile, body);
    column->addWidget(skillsLanguages_);
    column->addWidget(list(certificationsSection));
    objectives_ = new ObjectivesCard(container, profile, body);
    column->addWidget(objectives_);
    linksLocations_ = new LinksLocationsCard(container, profile, body);
    column->addWidget(linksLocations_);
    column->addWidget(list(projectsSection));
    organisation_ = new OrganisationCard(container, profile, body);
    column->addWidget(organisation_);
    summary_ = new SummaryCard(container, profile, body);
    column->addWidget(summary_);
    column->addStretch(1);

    scaffold_ = new kit::PageScaffold({.body = body, .actions = {import_, resume_}}, this);
    kit::layout::Column{scaffold_}.attachTo(this);
    // Done once the scaffold has taken the button in: showing a widget that has no parent would
    // open it as a window of its own.
    resume_->setVisible(!profile.onboardingCompleted);
    // The page's texts are set only here, so the scaffold and both buttons must exist before this
    // point.
    text::onLanguageChanged(this, [this] {
        scaffold_->setTitle(text::tx("Mon profil", "My profile"));
        scaffold_->setSubtitle(text::tx("Ces informations restent sur cet ordinateur et servent au classement des opportunités.",
                                        "This information stays on this computer and is used to rank opportunities."));
        import_->setText(text::tx("Importer un CV", "Import a CV"));
        resume_->setText(text::tx("Reprendre la configuration", "Resume setup"));
    });
}

// A card added in the constructor must be added here too, or it would go on showing the old
// profile. The item lists are covered by the loop.
void ProfilePage::setProfile(const Profile &profile)
{
    resume_->setVisible(!profile.onboardingCompleted);
    general_->setProfile(profile);
    for (auto *card : lists_)
        card->setProfile(profile);
    organisation_->setProfile(profile);
    completeness_->setProfile(profile);
    objectives_->setProfile(profile);
    summary_->setProfile(profile);
    skillsLanguages_->setProfile(profile);
    linksLocations_->setProfile(profile);
}

// `sectionKey` is the key given by the section, such as "education" or "projects". An unknown key
// gives null, so check the result.
ProfileListCard *ProfilePage::listCard(const QString &sectionKey) const
{
    for (auto *card : lists_)
        if (card->sectionKey() == sectionKey)
            return card;
    return nullptr;
}

// The builder keeps a reference to the container, which must therefore outlive the screen.
ProfileScreen::ProfileScreen(cells::Container &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileScreen"));
    view_ = new kit::AsyncView(
        container, profileProvider, [&container](const Profile &p) -> QWidget * { return new ProfilePage(container, p); },
        kit::AsyncView::Options<Profile>{.update = kit::AsyncView::updateWith(&ProfilePage::setProfile)}, this);
    kit::layout::Column{view_}.attachTo(this);
}

// Null while the view's content is anything but the page, for instance before the first profile
// has arrived.
ProfilePage *ProfileScreen::page() const { return qobject_cast<ProfilePage *>(view_->content()); }

} // namespace tsy::profile
