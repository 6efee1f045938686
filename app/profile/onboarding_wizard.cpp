/*
 * Leads through the profile in seven steps, each showing editing cards built from a table of step
 * titles and card factories. The outer widget reads the profile and creates the page once it is
 * there; later profiles go into the same page, so a save does not throw the user back to the first
 * step. Within the page showStep does the work: it swaps the cards, then brings progress, buttons,
 * scroll position and texts into line with step_. Moving on saves nothing by itself, since the
 * cards send their own changes; the last button asks the engine to mark the onboarding complete
 * and then goes to the dashboard.
 */
#include "profile/onboarding_wizard.h"

#include "engine_connection/engine_client.h"

#include "accounts/auth_controller.h"
#include "kit/a11y/accessibility.h"
#include "kit/actions/screen_action.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"
#include "profile/completeness_card.h"
#include "profile/links_locations_card.h"
#include "profile/objectives_card.h"
#include "profile/profile_cards.h"
#include "profile/profile_catalogue.h"
#include "profile/skills_languages_card.h"
#include "profile/summary_card.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace tsy::profile {

namespace {

using CardList = std::vector<ProfileCard *>;

// Both titles are kept and one is picked when shown, so a language change needs no new table.
// `cards` is a factory, run each time the step is opened with the profile of that moment.
struct Step {
    const char *fr;
    const char *en;
    std::function<CardList(cells::Container &, const Profile &, QWidget *)> cards;
};

// Makes a factory for cards that share the (container, profile, parent) constructor. A braced list
// is evaluated from left to right, so the cards appear in the order of the template arguments.
template <class... Cards>
std::function<CardList(cells::Container &, const Profile &, QWidget *)> cardsOf()
{
    return [](cells::Container &c, const Profile &p, QWidget *parent) { return CardList{new Cards(c, p, parent)...}; };
}

// Needed because a list card takes its section as an extra argument, which cardsOf cannot pass.
std::function<ProfileCard *(cells::Container &, const Profile &, QWidget *)> listOf(ProfileListSection (*section)())
{
    return [section](cells::Container &c, const Profile &p, QWidget *parent) -> ProfileCard * {
        return new ProfileListCard(c, p, section, parent);
    };
}

// Makes one list card for each section, in the order given. The cards belong to `parent`; the
// returned list merely points at them.
CardList lists(cells::Container &c, const Profile &p, QWidget *parent, std::initializer_list<ProfileListSection (*)()> sections)
{
    CardList out;
    for (auto *section : sections)
        out.push_back(listOf(section)(c, p, parent));
    return out;
}

// The table is built on the first call and shared afterwards. `index` is not checked here:
// showStep lets only 0 to kSteps - 1 into step_. Changing the number of steps means changing
// kSteps too: an entry too many does not compile, and one too few leaves an empty factory, which
// throws when called.
const Step &stepAt(int index)
{
    static const Step steps[OnboardingPage::kSteps] = {
        {"Informations générales et liens", "General information and links", cardsOf<GeneralInfoCard, LinksLocationsCard>()},
        {"Formation", "Education",
         [](cells::Container &c, const Profile &p, QWidget *w) { return lists(c, p, w, {educationSection}); }},
        {"Expérience", "Experience",
         [](cells::Container &c, const Profile &p, QWidget *w) {
             return lists(c, p, w, {experiencesSection, certificationsSection});
         }},
        {"Compétences et langues", "Skills and languages", cardsOf<SkillsLanguagesCard>()},
        {"Objectifs", "Objectives", cardsOf<ObjectivesCard>()},
        {"Projet ou organisation", "Project or organisation",
         [](cells::Container &c, const Profile &p, QWidget *w) {
             CardList out = lists(c, p, w, {projectsSection});
             // Built apart since it is no list section; it comes below the projects.
             out.push_back(new OrganisationCard(c, p, w));
             return out;
         }},
        {"Récapitulatif", "Summary", cardsOf<ProfileCompletenessCard, SummaryCard>()},
    };
    return steps[index];
}

// The centred column of at most this width that the step's content takes.
constexpr int kWizardWidth = 900;
// Left, top, right, bottom; shared by header and footer so that their edges line up.
constexpr QMargins kBandPadding{24, 12, 24, 12};

} // namespace

OnboardingPage::OnboardingPage(cells::Container &container, const Profile &profile, QWidget *parent)
    : QWidget(parent), container_(container), profile_(profile)
{
    setObjectName(QStringLiteral("onboardingPage"));
    using namespace kit::layout;

    heading_ = kit::styledLabel({}, &kit::TextStyles::titleLarge);
    heading_->setObjectName(QStringLiteral("onboardingHeading"));
    kit::markHeading(heading_);
    stepLine_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    stepLine_->setObjectName(QStringLiteral("onboardingStepLine"));
    // A status line: a reader hears the step it moved to, the focus staying on Continue.
    kit::a11y::setKind(stepLine_, kit::a11y::Kind::notification);
    import_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::fileUpload);
    import_->setObjectName(QStringLiteral("importCv"));
    later_ = kit::makeButton(kit::ButtonWeight::text);
    later_->setObjectName(QStringLiteral("later"));
    auto *titles = Column{heading_, stepLine_}.build();
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("onboardingHeader"));
    Row{new kit::AppLogo(36), Gap::dense, Grow{titles, 1}, import_, later_}.spacing(Gap::item).padding(kBandPadding).attachTo(header);

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("onboardingProgress"));
    // Counts steps reached, not steps left behind: the first step shows 1 of 7 and the last fills
    // the bar.
    progress_->setRange(0, kSteps);
    progress_->setTextVisible(false);

    stepTitle_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    stepTitle_->setObjectName(QStringLiteral("onboardingStepTitle"));
    kit::markHeading(stepTitle_);
    stepHint_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
    cardsBox_ = new QWidget;
    cardsColumn_ = new QVBoxLayout(cardsBox_);
    cardsColumn_->setContentsMargins(0, 0, 0, 0);
    cardsColumn_->setSpacing(kit::Spacing::section);
    auto *column = new QWidget;
    column->setMaximumWidth(kWizardWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(kit::Spacing::section, kit::Spacing::section + kit::Spacing::item, kit::Spacing::section,
                                     kit::Spacing::section);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(stepTitle_);
    columnLayout->addSpacing(kit::Spacing::item);
    columnLayout->addWidget(stepHint_);
    columnLayout->addSpacing(kit::Spacing::section + kit::Spacing::item);
    columnLayout->addWidget(cardsBox_);
    // Takes the spare height, so the cards of a short step stay at the top instead of spreading
    // out.
    columnLayout->addStretch(1);
    auto *centred = new QWidget;
    // The column takes the width up to its maximum; what lies beyond goes to the stretches on both
    // sides, which centres it.
    Row{Stretch{}, Grow{column, 100}, Stretch{}}.attachTo(centred);
    scroll_ = kit::scrollArea(centred);

    back_ = kit::makeButton(kit::ButtonWeight::secondary);
    back_->setObjectName(QStringLiteral("back"));
    skip_ = kit::makeButton(kit::ButtonWeight::text);
    skip_->setObjectName(QStringLiteral("skip"));
    next_ = kit::makeButton(kit::ButtonWeight::primary);
    next_->setObjectName(QStringLiteral("next"));
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("onboardingFooter"));
    Row{back_, Stretch{}, skip_, next_}.spacing(Gap::item).padding(kBandPadding).attachTo(footer);

    Column{header, progress_, Grow{scroll_, 1}, footer}.attachTo(this);

    // Import and Later just navigate; neither marks the onboarding as complete.
    connect(import_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::profileCv()); });
    connect(later_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::dashboard()); });
    // Needs no test of its own, as showStep ignores an index out of range.
    connect(back_, &QPushButton::clicked, this, [this] { showStep(step_ - 1); });
    connect(skip_, &QPushButton::clicked, this, [this] { showStep(step_ + 1); });
    connect(next_, &QPushButton::clicked, this, [this] {
        // With step_ at 5, 6 < 7 opens the last step; with step_ at 6, 7 < 7 fails and the button
        // finishes.
        if (step_ + 1 < kSteps)
            showStep(step_ + 1);
        else
            finish();
    });
    // Has to come after the widgets and their layouts are made, since showStep and applyTexts use
    // nearly all of them.
    showStep(0);
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

// The copy serves the steps opened later, whose cards are built from profile_; the cards on screen
// are updated in place and keep their state.
void OnboardingPage::setProfile(const Profile &profile)
{
    profile_ = profile;
    for (ProfileCard *card : cards_)
        card->setProfile(profile);
}

void OnboardingPage::showStep(int index)
{
    if (index < 0 || index >= kSteps)
        return;
    // True just for the call from the constructor, when no cards exist yet; opening the page then
    // announces no step change.
    const bool first = cards_.empty() && step_ == 0 && index == 0;
    step_ = index;
    for (ProfileCard *card : cards_) {
        // deleteLater acts when control is back in the event loop; hiding at once keeps the old
        // cards from showing beside the new ones.
        card->hide();
        card->deleteLater();
    }
    // Cards are not kept between visits: going back to a step builds them again from the latest
    // profile. cardsBox_ owns them.
    cards_ = stepAt(index).cards(container_, profile_, cardsBox_);
    for (ProfileCard *card : cards_)
        cardsColumn_->addWidget(card);
    // A control that goes (Back on the first step) or turns off (Skip on the last) while it
    // holds the focus hands it to the main button, not to whatever comes next in the window.
    if ((back_->hasFocus() && index == 0) || (skip_->hasFocus() && index + 1 == kSteps))
        next_->setFocus(Qt::OtherFocusReason);
    progress_->setValue(index + 1);
    // Both lines come after the focus test above, because Qt moves the focus by itself as soon as
    // a focused widget is hidden or disabled.
    back_->setVisible(index > 0);
    skip_->setEnabled(index + 1 < kSteps);
    scroll_->verticalScrollBar()->setValue(0);
    // Before the announcement, which would otherwise read out the text of the step just left.
    applyTexts();
    if (!first)
        kit::a11y::announce(stepLine_);
}

// Derives all the page's own texts from step_ and the current language, so it serves a step change
// and a language change alike. With step_ at 2 the line reads "Step 3 of 7 — Experience".
void OnboardingPage::applyTexts()
{
    const Step &step = stepAt(step_);
    const QString title = text::tx(step.fr, step.en);
    heading_->setText(text::tx("Configurer votre profil", "Set up your profile"));
    // The title is filled in last, so nothing in it can be taken for a place marker of the
    // numbers. It is already in the current language, and the sentence chosen around it is in the
    // same one.
    stepLine_->setText(text::tx(QStringLiteral("Étape %1 sur %2 — %3").arg(step_ + 1).arg(kSteps).arg(title),
                                QStringLiteral("Step %1 of %2 — %3").arg(step_ + 1).arg(kSteps).arg(title)));
    // Copied after the line was set, so that the bar is named by the same step.
    progress_->setAccessibleName(stepLine_->text());
    stepTitle_->setText(title);
    stepHint_->setText(text::tx("Toutes les étapes sont facultatives et modifiables à tout moment depuis votre profil.",
                                "Every step is optional and can be changed at any time from your profile."));
    import_->setText(text::tx("Importer un CV", "Import a CV"));
    later_->setText(text::tx("Plus tard", "Later"));
    back_->setText(text::tx("Retour", "Back"));
    skip_->setText(text::tx("Passer", "Skip"));
    next_->setText(step_ + 1 < kSteps ? text::tx("Continuer", "Continue") : text::tx("Terminer", "Finish"));
}

void OnboardingPage::finish()
{
    // The welcome is said in the language of the moment Finish was pressed.
    const text::AppLocalizations l = text::current();
    // The callbacks hold the container instead of the page, which may be gone by the time they
    // run.
    auto *c = &container_;
    // The window hosts the message, not the page, because success leaves the page for the
    // dashboard.
    kit::runScreenAction(this, container_,
                         {.what = QStringLiteral("finish the onboarding"),
                          .buttons = {next_},
                          .snackbarHost = window(),
                          .successText = [l] { return l.pick("Profil enregistré. Bienvenue !", "Profile saved. Welcome!"); },
                          .onSuccess = [c] { kit::goTo(*c, kit::locations::dashboard()); }},
                         [c]() -> QCoro::Task<> {
                             co_await finishOnboarding(engine::requireEngineClientForScreen(*c), c->notifier(accounts::authStateProvider));
                         });
}

// The view builds a page from the profile and hands later profiles to setProfile. That matters
// because a card's save makes the profile load again: a new page each time would lose the step and
// the scroll position.
OnboardingWizard::OnboardingWizard(cells::Container &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingWizard"));
    view_ = new kit::AsyncView(
        container, profileProvider,
        [&container](const Profile &p) -> QWidget * { return new OnboardingPage(container, p); },
        kit::AsyncView::Options<Profile>{.update = kit::AsyncView::updateWith(&OnboardingPage::setProfile)}, this);
    kit::layout::Column{view_}.attachTo(this);
}

// Null while the view holds no page, as qobject_cast also gives null for a null pointer or a
// widget of another class.
OnboardingPage *OnboardingWizard::page() const { return qobject_cast<OnboardingPage *>(view_->content()); }

} // namespace tsy::profile
