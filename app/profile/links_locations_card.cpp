/*
 * Shows a profile's links as rows and its preferred locations as chips, with a way to add and
 * delete both. showLinks and showLocations make the entries again from profile_, while the
 * headings and Add buttons stay. An edit does not touch profile_ here: it passes change a function
 * that receives a current profile and sends the engine the complete new list. Each edit is
 * therefore worked out on that profile and not on the one the widgets were drawn from.
 */
#include "profile/links_locations_card.h"

#include "engine_connection/engine_client.h"

#include "kit/format/countries.h"
#include "kit/widgets/buttons.h"
#include "kit/widgets/display.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "profile/entry_box.h"
#include "profile/record_form.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::profile {

namespace {

// The menu key of the regional choice, which shares one menu with the country codes. It starts
// with a control character so that it cannot equal a code, and it is never stored: the menu
// handler turns it into a region label. The hex escape ends at the r, which is not a hex digit.
constexpr char kCentralAfricaKey[] = "\x01region";

QString linkKindLabel(const QString &kind)
{
    for (const auto &[code, label] : linkKindChoices())
        if (code == kind)
            return label;
    // A kind missing from the choices is shown as its code, so the row still has a subtitle.
    return kind;
}

} // namespace

// A non-empty region label wins, even over a country code. Otherwise the country's name is used,
// and the bare code while names are not loaded or lack it: CM stays CM. With neither label nor
// code the result is empty.
QString locationLabel(const PreferredLocation &location, const Choices &countries)
{
    if (location.regionLabel && !location.regionLabel->isEmpty())
        return *location.regionLabel;
    const QString code = location.countryCode.value_or(QString());
    for (const auto &[c, name] : countries)
        if (c == code && !name.isEmpty())
            return name;
    return code;
}

// Removes from current the place the user saw at index in shown. The same place may be listed
// twice and current may have changed since, so it is found by its rank among equals. With shown
// CM, GA, CM and index 2, the rank is 1; in current CM, FR, CM the second CM goes, leaving CM, FR.
// If current holds too few copies, nothing is removed.
std::vector<PreferredLocation> withoutLocation(std::vector<PreferredLocation> current, const std::vector<PreferredLocation> &shown,
                                               std::size_t index)
{
    if (index >= shown.size())
        return current;
    const PreferredLocation &gone = shown[index];
    // Counts equal places before index, itself excluded, so ranks start at 0.
    const auto rank = std::count(shown.begin(), shown.begin() + std::ptrdiff_t(index), gone);
    std::ptrdiff_t seen = 0;
    for (auto it = current.begin(); it != current.end(); ++it) {
        if (!(*it == gone))
            continue;
        if (seen++ == rank) {
            // The loop must stop here, since erase invalidates the iterator.
            current.erase(it);
            break;
        }
    }
    return current;
}

LinksLocationsCard::LinksLocationsCard(cells::Container &container, Profile profile, QWidget *parent)
    : ProfileCard(container, std::move(profile), QStringLiteral("linksLocationsCard"), parent)
{
    // The cast is unchecked: it relies on ProfileCard giving body_ a QVBoxLayout.
    auto *body = static_cast<QVBoxLayout *>(body_->layout());
    linksHeading_ = subheading();
    links_ = new EntryBox(QStringLiteral("links"), EntryBox::Flow::column, kit::Spacing::hairline, body_);
    addLink_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::addLink, body_);
    addLink_->setObjectName(QStringLiteral("addLink"));
    connect(addLink_, &QPushButton::clicked, this, [this] { async::spawn(QStringLiteral("add a link"), [this] { return addLink(); }); });
    locationsHeading_ = subheading();
    locations_ = new EntryBox(QStringLiteral("locations"), EntryBox::Flow::wrapping, kit::Spacing::dense, body_);
    // Made without text or options: the language callback sets the first, showLocations the
    // second.
    addLocation_ = new kit::AddFromMenuButton(QString(), {}, {}, [this](const QString &key) {
        PreferredLocation place;
        if (key == QLatin1String(kCentralAfricaKey))
            place.regionLabel = QString::fromUtf8(kCentralAfricaRegion);
        else
            place.countryCode = key;
        // Added however often it is there already: the user may mean it.
        change([place](std::shared_ptr<engine::EngineClient> client, Profile current) { return updateLocations(client, current.preferredLocations, place); });
    });
    addLocation_->setObjectName(QStringLiteral("addLocation"));
    // As a tail widget, the button survives each setEntries and keeps its place after the last
    // chip.
    locations_->addTail(addLocation_);
    // No uniform spacing, so the gaps are exactly those added by hand below.
    body->setSpacing(0);
    body->addWidget(linksHeading_);
    body->addSpacing(kit::Spacing::item);
    body->addWidget(links_);
    body->addSpacing(kit::Spacing::dense);
    body->addWidget(addLink_, 0, Qt::AlignLeft);
    body->addSpacing(kit::Spacing::page);
    body->addWidget(locationsHeading_);
    body->addSpacing(kit::Spacing::item);
    body->addWidget(locations_);

    // Country names arrive later than the profile at first.
    cells::watch(this, container_, kit::countriesProvider, [this](const auto &) { showLocations(); }, false);
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Liens et localisations", "Links and locations"));
        linksHeading_->setText(text::tx("Liens", "Links"));
        addLink_->setText(text::tx("Ajouter un lien", "Add a link"));
        locationsHeading_->setText(text::tx("Localisations recherchées", "Preferred locations"));
        addLocation_->setText(text::tx("Ajouter", "Add"));
        addLocation_->setAccessibleName(text::tx("Ajouter une localisation", "Add a location"));
        // The entries hold translated texts too, such as link kinds, country names and Delete
        // labels, so they are made again.
        refill();
    });
}

void LinksLocationsCard::refill()
{
    showLinks();
    showLocations();
}

QList<kit::ListRow *> LinksLocationsCard::linkRows() const
{
    QList<kit::ListRow *> out;
    // The cast holds because showLinks puts nothing but ListRow widgets in this box.
    for (QWidget *entry : links_->entries())
        out << static_cast<kit::ListRow *>(entry);
    return out;
}

QList<kit::Chip *> LinksLocationsCard::locationChips() const
{
    QList<kit::Chip *> out;
    // The entries are the chips from showLocations. The Add button is a tail widget and not among
    // them, so chip positions match those of the stored locations.
    for (QWidget *entry : locations_->entries())
        out << static_cast<kit::Chip *>(entry);
    return out;
}

void LinksLocationsCard::showLinks()
{
    std::vector<QWidget *> entries;
    for (const ProfileLink &link : profile_.links) {
        const QString url = link.url;
        auto *remove = new kit::IconButton(kit::icons::close, text::tx("Supprimer", "Delete"));
        remove->setObjectName(QStringLiteral("deleteLink"));
        remove->setAccessibleName(text::tx("Supprimer « %1 »", "Delete '%1'").arg(url));
        auto *row = new kit::ListRow({.leading = new kit::IconGlyph(kit::icons::link, 20),
                                      .title = url,
                                      .subtitle = linkKindLabel(link.kind),
                                      .trailing = {remove},
                                      .clamped = true});
        // EntryBox gives the focus back by object name, so the name follows the address and not
        // the position, which shifts when a link above is deleted.
        row->setObjectName(QStringLiteral("link:") + url);
        // Every link of that address goes.
        connect(remove, &QAbstractButton::clicked, this, [this, url] {
            change([url](std::shared_ptr<engine::EngineClient> client, Profile current) {
                std::vector<ProfileLink> kept;
                for (const ProfileLink &l : current.links)
                    if (l.url != url)
                        kept.push_back(l);
                return updateLinks(client, kept);
            });
        });
        entries.push_back(row);
    }
    links_->setEntries(std::move(entries));
}

void LinksLocationsCard::showLocations()
{
    const Choices countryList = countryChoices(container_, uiLanguageCode(text::current()));
    std::vector<QWidget *> entries;
    const auto &stored = profile_.preferredLocations;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        auto *chip = new kit::Chip(kit::Chip::Kind::removable, locationLabel(stored[i], countryList));
        // Named by position, since the same place may be listed twice and its label would not be
        // unique.
        chip->setObjectName(QStringLiteral("location:") + QString::number(i));
        // Captures a copy of the list as drawn, because i only has a meaning there;
        // withoutLocation uses both to find the same place in the current list.
        connect(chip, &kit::Chip::removeRequested, this, [this, i, shown = stored] {
            change([i, shown](std::shared_ptr<engine::EngineClient> client, Profile current) {
                return updateLocations(client, withoutLocation(current.preferredLocations, shown, i));
            });
        });
        entries.push_back(chip);
    }
    locations_->setEntries(std::move(entries));
    kit::AddFromMenuButton::Options options{
        {QString::fromLatin1(kCentralAfricaKey), text::tx("Toute l'Afrique centrale (CEMAC)", "All of Central Africa (CEMAC)")}};
    // Countries already chosen stay on offer, since a place may be added more than once.
    for (const auto &[code, name] : countryList)
        options.push_back({code, name});
    addLocation_->setOptions(options);
}

QCoro::Task<> LinksLocationsCard::addLink()
{
    QPointer<LinksLocationsCard> self(this);
    std::vector<kit::TypedText> typed;
    auto asked = openRecordForm(this, linkFields(), text::tx("Ajouter un lien", "Add a link"), RecordValues(), &typed);
    auto result = co_await std::move(asked);
    // The card may be gone once the form closes, and a form left without a result changes nothing.
    if (!self || !result)
        co_return;
    const ProfileLink link{result->text(QStringLiteral("kind")), result->text(QStringLiteral("url"))};
    change(
        [link](std::shared_ptr<engine::EngineClient> client, Profile current) {
            // Appended to the links of the profile received here, not to those held when the form
            // opened.
            auto links = current.links;
            links.push_back(link);
            return updateLinks(client, links);
        },
        typed);
}

} // namespace tsy::profile
