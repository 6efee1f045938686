/*
 * Builds the About page once, in the constructor, as four cards: identity, updates, publisher and
 * licence. Translated texts are set in the language callback, while the engine's versions arrive
 * later through a watch; both paths end in showVersion, which rebuilds the version line from
 * engineVersion_. The publisher's facts are read a single time and copied into the callbacks, so a
 * later change of their provider is not followed.
 */
#include "settings/about_tab.h"

#include "kit/format/action_text.h"
#include "kit/actions/external_url.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/licences/licence_page.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/flow_layout.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "settings/about_api.h"
#include "settings/publisher.h"
#include "settings/setting_row.h"
#include "settings/settings_tab_layout.h"
#include "settings/updates_section.h"

#include <QLabel>
#include <QPushButton>

namespace tsy::settings {

namespace {

// The button starts without a caption; the language callback gives it one. The object name is
// fixed and does not depend on the language.
QPushButton *outlinedButton(const char *name, kit::Icon icon)
{
    auto *button = kit::makeButton(kit::ButtonWeight::secondary, icon);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

const cells::Provider<publisher::Facts> publisherFactsProvider{"publisherFacts",
                                                                [](cells::Ref) { return publisher::deployment(); }};

// The order matters: the widgets come first, because the language callback and the engine version
// watch at the end both lead to showVersion, which writes to version_.
AboutTab::AboutTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("AboutTab"));
    using namespace kit::layout;

    // Who and which versions.
    auto *name = kit::styledLabel(QStringLiteral("Tessaryn"), &kit::TextStyles::headlineSmall);
    auto *tagline = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    version_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    version_->setObjectName(QStringLiteral("versionLine"));
    // Lets the user select the versions and copy them, for example into a message.
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *identity = new QWidget;
    Row{Align{new kit::AppLogo(72), Qt::AlignTop}, Gap::page,
        Grow{Column{name, tagline, Gap::item, version_}.build(), 1}}
        .attachTo(identity);
    auto *identityCard = new kit::SectionCard({.child = identity});

    updates_ = new UpdatesSection(container_);

    // The publisher; the website row opens the product's page. A value the deployment has
    // not given hides its row.
    const publisher::Facts facts = container_.read(publisherFactsProvider);
    // The button is the trailing part of websiteRow, so hiding that row takes the button away with
    // it.
    website_ = kit::makeButton(kit::ButtonWeight::text);
    website_->setObjectName(QStringLiteral("openWebsite"));
    auto *publisherRow = new SettingRow({.icon = kit::icons::business});
    auto *websiteRow = websiteRow_ = new SettingRow({.icon = kit::icons::globe, .trailing = website_});
    auto *developerRow = developerRow_ = new SettingRow({.icon = kit::icons::code});
    auto *copyrightRow = copyrightRow_ = new SettingRow({.icon = kit::icons::copyright});
    publisherRow->setText(facts.name);
    websiteRow->setText(facts.websiteUrl);
    developerRow->setText(facts.leadDeveloper);
    websiteRow->setVisible(publisher::Facts::given(facts.websiteUrl));
    developerRow->setVisible(publisher::Facts::given(facts.leadDeveloper));
    copyrightRow->setVisible(publisher::Facts::given(facts.legalNotice));
    auto *publisherBody = new QWidget;
    Column{publisherRow, websiteRow, developerRow, copyrightRow}.spacing(Gap::field).attachTo(publisherBody);
    // The blank title is a placeholder; setTitle in the language callback puts the real one. The
    // licence card needs none, as its title is the same word in both languages.
    auto *publisherCard = new kit::SectionCard({.title = QStringLiteral(" "), .child = publisherBody});

    // The licence terms and where they lead.
    auto *notice = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    notice->setWordWrap(true);
    releases_ = outlinedButton("openReleases", kit::icons::fresh);
    // Without a releases address the button stays in place but cannot be pressed, unlike the
    // website row, which disappears.
    releases_->setEnabled(publisher::Facts::given(facts.releasesUrl));
    licences_ = outlinedButton("openLicences", kit::icons::listAlt);
    legal_ = outlinedButton("openTermsPrivacy", kit::icons::gavel);
    auto *buttons = new QWidget;
    auto *flow = new kit::FlowLayout(buttons, kit::Spacing::item, kit::Spacing::item);
    flow->setContentsMargins(0, 0, 0, 0);
    // The order of this list is the order in which the buttons flow and wrap.
    for (QPushButton *b : {releases_, licences_, legal_})
        flow->addWidget(b);
    auto *licenceBody = new QWidget;
    Column{notice, Gap::field, buttons}.spacing(Gap::dense).attachTo(licenceBody);
    auto *licenceCard = new kit::SectionCard({.title = QStringLiteral("Licence"), .child = licenceBody});

    Column{settingsTabLayout({identityCard, updates_, publisherCard, licenceCard})}.attachTo(this);

    // The local widget pointers and `facts` are captured by copy because this callback runs again
    // long after the constructor has returned; references to those locals would dangle.
    text::onLanguageChanged(this, [=, this] {
        tagline->setText(kit::brandTagline());
        publisherCard->setTitle(text::tx("Éditeur et auteur", "Publisher & author"));
        publisherRow->setTitle(text::tx("Éditeur", "Publisher"));
        websiteRow->setTitle(text::tx("Ouvrir le site officiel", "Open official website"));
        website_->setText(kit::actionText(text::tx("Ouvrir", "Open")));
        // "Open" alone does not tell a screen reader what is opened, so the button takes the row's
        // title as its name. The title is read back from the row and must therefore be set before
        // this line.
        website_->setAccessibleName(websiteRow->title());
        developerRow->setTitle(text::tx("Développeur principal", "Lead developer"));
        copyrightRow->setTitle(text::tx("Droit d'auteur", "Copyright"));
        // Picks the notice for the language now in force. Whether the row shows at all was decided
        // above from `legalNotice`.
        copyrightRow->setText(facts.legalNoticeIn(text::current().isFrench()));
        notice->setText(text::tx("Tessaryn est publié par Brenlow Labs, qui vous accorde le droit de l’installer et de "
                                 "l’utiliser selon ses conditions d’utilisation. Les composants qu’il contient restent "
                                 "soumis à leurs propres licences.",
                                 "Tessaryn is published by Brenlow Labs, which grants you the right to install and use it "
                                 "under its terms of use. The components it contains remain under their own licences."));
        releases_->setText(kit::actionText(text::tx("Versions et mises à jour", "Releases & updates")));
        licences_->setText(kit::actionText(text::tx("Licences des composants tiers", "Third-party licences")));
        legal_->setText(kit::actionText(text::tx("Conditions et confidentialité", "Terms & privacy")));
        // The line contains translated words ("moteur", "schéma"), so it has to be composed again
        // for the new language.
        showVersion();
    });

    // Opening an address that fails shows nothing: the opener logs it.
    connect(website_, &QPushButton::clicked, this, [this, url = facts.websiteUrl] { kit::openExternalUrl(container_, url); });
    connect(releases_, &QPushButton::clicked, this, [this, url = facts.releasesUrl] { kit::openExternalUrl(container_, url); });
    // The notice is chosen at the moment of the press, so the licence page follows a language
    // changed since the tab was built.
    connect(licences_, &QPushButton::clicked, this, [this, facts] {
        kit::showLicencePage(this, {QStringLiteral("Tessaryn"), QStringLiteral(TSY_APP_VERSION),
                                    facts.legalNoticeIn(text::current().isFrench())});
    });
    connect(legal_, &QPushButton::clicked, this, [this] { kit::pushOver(container_, kit::locations::legal()); });

    // The value is stored rather than written straight to the label, because the language callback
    // needs it again. Without data the stored versions are cleared, so the line does not go on
    // showing earlier ones.
    cells::watch(this, container_, engineVersionProvider, [this](const cells::AsyncValue<EngineVersionInfo> &value) {
        engineVersion_ = value.hasData() ? std::optional<EngineVersionInfo>(value.value()) : std::nullopt;
        showVersion();
    });
}

// Only marks the provider for a new reading and paints nothing itself; the result comes back
// through the watch set up in the constructor, which calls showVersion. The publisher's facts are
// not read again.
void AboutTab::refreshInPlace() { container_.invalidate(engineVersionProvider); }

void AboutTab::showVersion()
{
    // Loading or failed, the line holds the application's version alone.
    text::setPlainText(version_, versionLine(text::current(), engineVersion_));
}

} // namespace tsy::settings
