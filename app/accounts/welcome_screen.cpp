/*
 * Builds the page's widgets once, without their texts, then keeps them in step with the sign-in
 * state and the settings. A change in either cell runs rebuild(), which refills the list's model,
 * shows or hides what depends on it, settles focus and Tab order and ends in applyTexts(). A
 * language change takes the short way, applyTexts() alone. The title depends on whether the model
 * is empty, so the model has to be filled before the texts are set. The cards and buttons change
 * nothing here; they only navigate.
 */
#include "accounts/welcome_screen.h"

#include "accounts/auth_controller.h"
#include "kit/a11y/accessibility.h"
#include "accounts/engine_restart_notice.h"
#include "accounts/profile_list.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/widgets/buttons.h"
#include "platform/text/text.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/settings/language_picker.h"
#include "kit/settings/settings.h"
#include "kit/theme/theme.h"
#include "kit/layout/layout.h"

#include <QBoxLayout>
#include <QPushButton>

namespace tsy::accounts {

std::vector<LocalProfile> WelcomeScreen::ordered(std::vector<LocalProfile> profiles, const std::optional<QString> &lastProfile)
{
    if (!lastProfile)
        return profiles;
    // Stable, so the others keep their order: a, b, c with b opened last becomes b, a, c. An id
    // that matches no profile leaves the list as it was.
    std::stable_partition(profiles.begin(), profiles.end(), [&](const LocalProfile &p) { return p.id == *lastProfile; });
    return profiles;
}

WelcomeScreen::WelcomeScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("WelcomeScreen"));
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::field);
    column->addWidget(new EngineRestartNotice(container_, form));
    // Made without a parent, like the buttons below: adding it to the form's layout makes the form
    // its parent and owner.
    list_ = new ProfileListView;
    list_->setActivate([this](const QString &id) { kit::goTo(container_, kit::locations::login(id)); });
    column->addWidget(list_);
    create_ = kit::makeButton(kit::ButtonWeight::primary);
    kit::setButtonIcon(create_, kit::icons::add);
    otherEmail_ = kit::makeButton(kit::ButtonWeight::secondary);
    import_ = kit::makeButton(kit::ButtonWeight::text);
    kit::setButtonIcon(import_, kit::icons::fileUpload);
    column->addSpacing(kit::Spacing::item);
    column->addWidget(create_);
    column->addWidget(otherEmail_);
    column->addWidget(import_);

    // Title and subtitle start empty, since applyTexts() sets them. The picker is not kept in a
    // member; rebuild() looks it up by type.
    layout_ = new kit::AuthLayout({QString(), QString(), form, new kit::LanguagePicker(container)});
    kit::layout::Column{layout_}.attachTo(this);

    connect(create_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::registration()); });
    connect(otherEmail_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::login()); });
    connect(import_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::importProfile()); });

    // Registered after the widgets are made, because rebuild() uses the list, the buttons and the
    // layout without checking them.
    cells::watch(this, container_, authStateProvider, [this](const AuthState &) { rebuild(); });
    cells::watch(this, container_, kit::settingsProvider, [this](const kit::AppSettings &) { rebuild(); }, false);
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

// The page holds no list of its own: the model that rebuild() fills is the one source.
const std::vector<LocalProfile> &WelcomeScreen::profiles() const { return list_->profileModel()->profiles(); }

void WelcomeScreen::rebuild()
{
    // Both cells are read afresh instead of using the callback's argument, so one function serves
    // either change.
    const auto next = ordered(profilesOf(container_.read(authStateProvider)), container_.read(kit::settingsProvider).lastProfile);
    list_->profileModel()->setProfiles(next);
    list_->setVisible(!next.empty());
    otherEmail_->setVisible(!next.empty());
    // The profiles come after the page: the focus it got on arrival moves up to the list,
    // unless the user has taken it elsewhere. Tab follows the screen from the top.
    QWidget *focus = window() ? window()->focusWidget() : nullptr;
    // A page not on screen takes no focus, and neither does an empty list, which has just been
    // hidden.
    if (!next.empty() && isVisible() && (!focus || focus == create_))
        list_->setFocus(Qt::OtherFocusReason);
    auto *picker = findChild<kit::LanguagePicker *>();
    kit::a11y::orderTabs({next.empty() ? nullptr : list_, create_, otherEmail_, import_,
                          picker ? picker->frenchButton() : nullptr, picker ? picker->englishButton() : nullptr});
    applyTexts();
}

void WelcomeScreen::applyTexts()
{
    create_->setText(text::tx("Créer un profil", "Create a profile"));
    otherEmail_->setText(text::tx("Se connecter avec un autre courriel", "Sign in with another e-mail"));
    import_->setText(text::tx("Importer un profil depuis une sauvegarde", "Import a profile from a backup"));
    list_->setAccessibleName(text::tx("Profils", "Profiles"));
    // Asks the model, not rebuild(), so a language change can call this by itself.
    const bool none = profiles().empty();
    title_ = none ? text::tx("Bienvenue", "Welcome") : text::tx("Choisissez votre profil", "Choose your profile");
    subtitle_ = none ? text::tx("Un profil est chiffré avec votre mot de passe. Personne d'autre, pas même Brenlow Labs, ne peut le lire.",
                                "A profile is encrypted with your password. Nobody else, not even Brenlow Labs, can read it.")
                     : QString();
    layout_->setTitle(title_);
    layout_->setSubtitle(subtitle_);
}

} // namespace tsy::accounts
