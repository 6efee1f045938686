#include "profile/profile_cards.h"

#include "engine_connection/engine_client.h"

#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/format/countries.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "profile/record_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::profile {

namespace {

QLabel *secondary(const QString &text, QWidget *parent)
{
    auto *label = kit::styledLabel(text, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant, parent);
    label->setWordWrap(true);
    return label;
}

Choices countries(cells::Container &container) { return countryChoices(container, uiLanguageCode(text::current())); }

} // namespace

// --- ProfileCard

ProfileCard::ProfileCard(cells::Container &container, Profile profile, QString objectName, QWidget *parent)
    : ProfileCard(container, std::move(profile), std::move(objectName), new QWidget, new QWidget, parent)
{
}

ProfileCard::ProfileCard(cells::Container &container, Profile profile, QString objectName, QWidget *trailing, QWidget *body,
                         QWidget *parent)
    : kit::SectionCard({.title = QStringLiteral(" "), .subtitle = QStringLiteral(" "), .child = body, .trailing = trailing}, parent),
      container_(container), profile_(std::move(profile)), trailing_(trailing), body_(body)
{
    setObjectName(objectName);
    kit::layout::Row{}.spacing(kit::layout::Gap::dense).attachTo(trailing_);
    auto *layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kit::Spacing::dense);
    setSubtitle(QString());
}

void ProfileCard::addHeaderControl(QWidget *control) { trailing_->layout()->addWidget(control); }

QLabel *ProfileCard::subheading()
{
    auto *label = kit::styledLabel(QString(), &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface, body_);
    kit::markHeading(label);
    return label;
}

void ProfileCard::setProfile(const Profile &profile)
{
    profile_ = profile;
    refill();
}

void ProfileCard::refill()
{
    auto *layout = static_cast<QVBoxLayout *>(body_->layout());
    kit::layout::clearLayout(layout);
    fill(layout);
}

void ProfileCard::change(ProfileChange change, std::vector<kit::TypedText> sends, std::function<void()> refused)
{
    QPointer<ProfileCard> self(this);
    auto sent = std::make_shared<bool>(false);
    ProfileChange made = [change = std::move(change), sent](std::shared_ptr<engine::EngineClient> client,
                                                            Profile current) -> QCoro::Task<> {
        co_await change(std::move(client), std::move(current));
        *sent = true;
    };
    async::spawn(QStringLiteral("change the profile"),
                 [self, made = std::move(made), sends = std::move(sends), refused = std::move(refused), sent]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The card, not its window: once the page is gone, a failure says nothing.
        co_await saveProfileChange(self, self->container_, self->profile_, made, sends);
        if (self && !*sent && refused)
            refused();
    });
}

// --- GeneralInfoCard

GeneralInfoCard::GeneralInfoCard(cells::Container &container, Profile profile, QWidget *parent)
    : ProfileCard(container, std::move(profile), QStringLiteral("generalInfoCard"), parent)
{
    edit_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::edit, this);
    edit_->setObjectName(QStringLiteral("editGeneral"));
    addHeaderControl(edit_);
    connect(edit_, &QPushButton::clicked, this, [this] { async::spawn(QStringLiteral("edit the general information"), [this] { return editGeneral(); }); });
    // Country names arrive later than the profile at first.
    cells::watch(this, container_, kit::countriesProvider, [this](const auto &) { refill(); }, false);
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Informations générales", "General information"));
        edit_->setText(text::tx("Modifier", "Edit"));
        refill();
    });
}

void GeneralInfoCard::fill(QVBoxLayout *body)
{
    const auto l = text::current();
    for (const ProfileFieldSpec &f : generalInfoFields(countries(container_))) {
        const QString shown = shownValue(l, f, profile_.general.value(f.key));
        if (shown.isEmpty())
            continue;
        auto *row = new QWidget(body_);
        auto *name = secondary(f.label, row);
        name->setFixedWidth(200);
        auto *value = text::plainLabel(shown, row);
        value->setWordWrap(true);
        value->setObjectName(f.key);
        kit::layout::Row{name, kit::layout::Grow{value, 1}}.spacing(kit::layout::Gap::item).attachTo(row);
        body->addWidget(row);
    }
}

QCoro::Task<> GeneralInfoCard::editGeneral()
{
    QPointer<GeneralInfoCard> self(this);
    std::vector<kit::TypedText> typed;
    auto result = co_await openRecordForm(this, generalInfoFields(countries(container_)),
                                          text::tx("Informations générales", "General information"), profile_.general, &typed);
    if (!self || !result)
        co_return;
    change([values = *result](std::shared_ptr<engine::EngineClient> client, Profile) { return updateGeneralInfo(client, values); }, typed);
}

// --- ProfileListCard

ProfileListCard::ProfileListCard(cells::Container &container, Profile profile, std::function<ProfileListSection()> section,
                                 QWidget *parent)
    : ProfileCard(container, std::move(profile), section().sectionKey + QStringLiteral("Card"), parent),
      section_(std::move(section)), key_(section_().sectionKey)
{
    add_ = kit::makeIconButton(QStringLiteral("add"), kit::icons::add, [] { return text::tx("Ajouter", "Add"); }, this);
    addHeaderControl(add_);
    connect(add_, &QAbstractButton::clicked, this, [this] {
        async::spawn(QStringLiteral("add a profile item"), [this] { return editItem(std::nullopt); });
    });
    text::onLanguageChanged(this, [this] {
        setTitle(section_().title);
        // Every list card has one: its name says which list it adds to.
        add_->setAccessibleName(text::tx("Ajouter : %1", "Add: %1").arg(section_().title));
        refill();
    });
}

void ProfileListCard::fill(QVBoxLayout *body)
{
    const ProfileListSection section = section_();
    const auto l = text::current();
    const auto &items = profile_.items(key_);
    if (items.empty()) {
        body->addWidget(secondary(text::tx("Rien pour le moment.", "Nothing yet."), body_));
        return;
    }
    for (const RecordValues &item : items) {
        const QString title = section.itemTitle(item);
        auto *remove = new kit::IconButton(kit::icons::remove, text::tx("Supprimer", "Delete"));
        remove->setObjectName(QStringLiteral("deleteItem"));
        remove->setAccessibleName(text::tx("Supprimer « %1 »", "Delete '%1'").arg(title));
        auto *row = new kit::ListRow({.title = title,
                                      .subtitle = section.itemSubtitle(l, item),
                                      .trailing = {remove},
                                      .onActivate = [this, item] {
                                          async::spawn(QStringLiteral("edit a profile item"), [this, item] { return editItem(item); });
                                      }},
                                     body_);
        row->setObjectName(QStringLiteral("item:") + item.text(QStringLiteral("id")));
        connect(remove, &QAbstractButton::clicked, this, [this, item] {
            async::spawn(QStringLiteral("delete a profile item"), [this, item] { return deleteItem(item); });
        });
        body->addWidget(row);
    }
}

QCoro::Task<> ProfileListCard::editItem(std::optional<RecordValues> item)
{
    QPointer<ProfileListCard> self(this);
    const ProfileListSection section = section_();
    std::vector<kit::TypedText> typed;
    auto result = co_await openRecordForm(this, section.fields, section.title, item.value_or(RecordValues{}), &typed);
    if (!self || !result)
        co_return;
    const QString key = key_;
    if (!item) {
        change([key, values = *result](std::shared_ptr<engine::EngineClient> client, Profile) { return createProfileItem(client, key, values); }, typed);
        co_return;
    }
    change(
        [key, id = item->text(QStringLiteral("id")), values = *result](std::shared_ptr<engine::EngineClient> client, Profile) {
            return updateProfileItem(client, key, id, values);
        },
        typed);
}

QCoro::Task<> ProfileListCard::deleteItem(RecordValues item)
{
    QPointer<ProfileListCard> self(this);
    const bool confirmed = co_await kit::confirmAction(this, text::tx("Supprimer", "Delete"), section_().itemTitle(item),
                                                       text::tx("Supprimer", "Delete"), {.destructive = true});
    if (!self || !confirmed)
        co_return;
    change([key = key_, id = item.text(QStringLiteral("id"))](std::shared_ptr<engine::EngineClient> client, Profile) {
        return deleteProfileItem(client, key, id);
    });
}

// --- OrganisationCard

OrganisationCard::OrganisationCard(cells::Container &container, Profile profile, QWidget *parent)
    : ProfileCard(container, std::move(profile), QStringLiteral("organisationCard"), parent)
{
    edit_ = kit::makeButton(kit::ButtonWeight::text, this);
    edit_->setObjectName(QStringLiteral("editOrganisation"));
    delete_ = kit::makeIconButton(QStringLiteral("deleteOrganisation"), kit::icons::remove,
                                  [] { return text::tx("Supprimer", "Delete"); }, this);
    addHeaderControl(edit_);
    addHeaderControl(delete_);
    connect(edit_, &QPushButton::clicked, this, [this] {
        async::spawn(QStringLiteral("edit the organisation"), [this] { return editOrganisation(); });
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        async::spawn(QStringLiteral("delete the organisation"), [this] { return removeOrganisation(); });
    });
    text::onLanguageChanged(this, [this] {
        setTitle(QStringLiteral("Organisation"));
        setSubtitle(text::tx("Renseignez-la si vous cherchez des opportunités au nom d'une structure.",
                             "Fill this in if you look for opportunities on behalf of an organisation."));
        refill();
    });
}

void OrganisationCard::fill(QVBoxLayout *body)
{
    const bool has = profile_.organisation.has_value();
    edit_->setText(has ? text::tx("Modifier", "Edit") : text::tx("Ajouter", "Add"));
    delete_->setVisible(has);
    if (has)
        delete_->setAccessibleName(text::tx("Supprimer « %1 »", "Delete '%1'").arg(profile_.organisation->text(QStringLiteral("name"))));
    if (!has) {
        body->addWidget(secondary(text::tx("Aucune organisation renseignée.", "No organisation provided."), body_));
        return;
    }
    const RecordValues &o = *profile_.organisation;
    QString line = o.text(QStringLiteral("name")) + QStringLiteral(" · ") + o.text(QStringLiteral("org_type"));
    if (const QString sector = o.text(QStringLiteral("sector")); !sector.isEmpty())
        line += QStringLiteral(" · ") + sector;
    auto *label = text::plainLabel(line, body_);
    label->setObjectName(QStringLiteral("organisationLine"));
    label->setWordWrap(true);
    body->addWidget(label);
}

QCoro::Task<> OrganisationCard::editOrganisation()
{
    QPointer<OrganisationCard> self(this);
    std::vector<kit::TypedText> typed;
    auto result = co_await openRecordForm(this, organisationFields(countries(container_)), QStringLiteral("Organisation"),
                                          profile_.organisation.value_or(RecordValues{}), &typed);
    if (!self || !result)
        co_return;
    change([values = *result](std::shared_ptr<engine::EngineClient> client, Profile) { return updateOrganisation(client, values); }, typed);
}

QCoro::Task<> OrganisationCard::removeOrganisation()
{
    // Removing it loses every field at once: it asks first, as list items do.
    QPointer<OrganisationCard> self(this);
    const QString name = profile_.organisation ? profile_.organisation->text(QStringLiteral("name")) : QString();
    const bool confirmed = co_await kit::confirmAction(this, text::tx("Supprimer", "Delete"), name,
                                                       text::tx("Supprimer", "Delete"), {.destructive = true});
    if (!self || !confirmed)
        co_return;
    change([](std::shared_ptr<engine::EngineClient> client, Profile) { return deleteOrganisation(client); });
}

} // namespace tsy::profile
