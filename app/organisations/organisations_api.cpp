#include "organisations/organisations_api.h"

#include "kit/format/formatters.h"
#include "kit/format/organisation_types.h"
#include "kit/format/json_readers.h"
#include "platform/cells/teardown.h"
#include "sync/sync_api.h"

#include <QTimer>

#include <boost/json.hpp>

#include <cmath>

namespace tsy::organisations {

namespace json = boost::json;

const std::array<kit::CodeLabel, 4> kRoles{{
    {"owner", "Propriétaire", "Owner"},
    {"admin", "Administrateur", "Administrator"},
    {"editor", "Éditeur", "Editor"},
    {"viewer", "Lecteur", "Viewer"},
}};

namespace {

const std::array<kit::CodeLabel, 9> kAuditActions{{
    {"org.create", "Organisation créée", "Organisation created"},
    {"invite.create", "Invitation envoyée", "Invitation sent"},
    {"invite.revoke", "Invitation annulée", "Invitation cancelled"},
    {"member.join", "Membre arrivé", "Member joined"},
    {"member.leave", "Membre parti", "Member left"},
    {"member.remove", "Membre retiré", "Member removed"},
    {"member.role", "Rôle modifié", "Role changed"},
    {"key.rotate", "Clé renouvelée", "Key renewed"},
    {"key.share", "Clé transmise à un membre", "Key handed to a member"},
}};

const QString kSeparator = QStringLiteral(" · ");

} // namespace

Organisation readOrganisation(const json::object &o)
{
    const auto version = kit::readDouble(o, "key_version");
    return {.id = kit::readStringOr(o, "id"),
            .name = kit::readStringOr(o, "name"),
            .role = kit::readStringOr(o, "role"),
            .keyVersion = version ? std::int64_t(std::llround(*version)) : 1};
}

OrganisationMember readOrganisationMember(const json::object &o)
{
    return {.accountId = kit::readStringOr(o, "account_id"),
            .email = kit::readStringOr(o, "email"),
            .role = kit::readStringOr(o, "role"),
            .joinedAt = kit::readString(o, "joined_at"),
            .keyFingerprint = kit::readString(o, "key_fingerprint"),
            .hasCurrentKey = kit::readBool(o, "has_current_key")};
}

OrganisationInvite readOrganisationInvite(const json::object &o)
{
    return {.token = kit::readStringOr(o, "token"), .expiresAt = kit::readString(o, "expires_at")};
}

AuditEvent readAuditEvent(const json::object &o)
{
    return {.action = kit::readStringOr(o, "action"), .email = kit::readString(o, "email"),
            .createdAt = kit::readString(o, "created_at")};
}

QString roleLabel(const text::AppLocalizations &l, const QString &code)
{
    const kit::CodeLabel *label = kit::findCodeLabel(kRoles, code);
    if (!label)
        label = &kRoles.back();
    return l.pick(label->fr, label->en);
}

QString auditActionLabel(const text::AppLocalizations &l, const QString &code)
{
    return kit::codeLabelOr(l, kAuditActions, code);
}

bool managesOrganisation(const QString &role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

QString organisationSubtitle(const text::AppLocalizations &l, const Organisation &organisation)
{
    return roleLabel(l, organisation.role) + kSeparator + l.pick("clé n° ", "key no. ") + QString::number(organisation.keyVersion);
}

QString memberSubtitle(const text::AppLocalizations &l, const OrganisationMember &member)
{
    QStringList parts{l.pick("depuis le ", "since ") + kit::formatDate(l, member.joinedAt)};
    if (member.keyFingerprint)
        parts << l.pick("empreinte ", "fingerprint ") + *member.keyFingerprint;
    if (!member.hasCurrentKey)
        parts << l.pick("clé en attente", "key pending");
    return parts.join(kSeparator);
}

QString auditSubtitle(const text::AppLocalizations &l, const AuditEvent &event)
{
    QStringList parts;
    if (event.email)
        parts << *event.email;
    parts << kit::formatDateTime(l, event.createdAt);
    return parts.join(kSeparator);
}

QCoro::Task<kit::ItemReads<Organisation>> fetchOrganisations(std::shared_ptr<sync::SyncService> service)
{
    const kit::MapList items = co_await service->listOrganisations();
    co_return kit::readEach<Organisation>(items, readOrganisation);
}

QCoro::Task<kit::ItemReads<OrganisationMember>> fetchOrganisationMembers(std::shared_ptr<sync::SyncService> service, QString id)
{
    const json::object answer = co_await service->listOrganisationMembers(id);
    co_return kit::readEach<OrganisationMember>(kit::readItems(answer), readOrganisationMember);
}

QCoro::Task<kit::ItemReads<AuditEvent>> fetchOrganisationAudit(std::shared_ptr<sync::SyncService> service, QString id)
{
    const kit::MapList items = co_await service->listOrganisationAudit(id);
    co_return kit::readEach<AuditEvent>(items, readAuditEvent);
}

QCoro::Task<OrganisationInvite> createOrganisationInvite(std::shared_ptr<sync::SyncService> service, QString id,
                                                         std::optional<QString> email, QString role)
{
    const json::object answer = co_await service->inviteToOrganisation(id, email, role);
    co_return readOrganisationInvite(answer);
}

bool syncReady(cells::Container &container)
{
    const auto *status = settledOrNull(container.read(sync::syncStatusProvider));
    return status && status->linked && status->paired;
}

const cells::FutureProvider<kit::ItemReads<Organisation>> organisationsProvider{
    "organisations",
    [](cells::Ref ref) -> QCoro::Task<kit::ItemReads<Organisation>> {
        const auto status = ref.watch(sync::syncStatusProvider);
        if (status.isLoading() && !status.hasValue()) {
            cells::UntilTornDown tornDown{ref};
            co_await tornDown;
            throw cells::BuildSuperseded{};
        }
        if (status.hasError())
            std::rethrow_exception(status.error());
        if (!status.value().linked || !status.value().paired)
            co_return kit::ItemReads<Organisation>{};
        auto service = ref.watch(sync::syncServiceProvider);
        kit::ItemReads<Organisation> list = co_await fetchOrganisations(service);
        co_return list;
    },
    cells::AutoDispose};

const cells::FutureFamily<QString, kit::ItemReads<OrganisationMember>> organisationMembersProvider{
    "organisationMembers",
    [](cells::Ref ref, QString id) { return fetchOrganisationMembers(ref.watch(sync::syncServiceProvider), id); },
    cells::AutoDispose};

const cells::FutureFamily<QString, kit::ItemReads<AuditEvent>> organisationAuditProvider{
    "organisationAudit",
    [](cells::Ref ref, QString id) { return fetchOrganisationAudit(ref.watch(sync::syncServiceProvider), id); },
    cells::AutoDispose};

} // namespace tsy::organisations
