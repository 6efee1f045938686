/*
 * Reads the engine's JSON into records, words those records for display, sends the /orgs requests
 * and offers the lists as cells. A cell obtains the engine client and calls a fetch function,
 * which builds its path, awaits the answer and passes the items to a record reader. The
 * organisation list also depends on the sync status and sends no request until the device is
 * linked and paired; the member and activity cells do not test this themselves.
 */
#include "organisations/organisations_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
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

// The viewer has to stay last: roleLabel takes the last row for a code it does not find.
const std::array<kit::CodeLabel, 4> kRoles{{
    {"owner", "Propriétaire", "Owner"},
    {"admin", "Administrateur", "Administrator"},
    {"editor", "Éditeur", "Editor"},
    {"viewer", "Lecteur", "Viewer"},
}};

namespace {

// Only the codes listed here have French and English wording, so a new kind of event needs a row
// of its own.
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
    // The version is read as a double and rounded to an integer, so 2.0 becomes 2. When it is
    // absent the version is 1, the same default as in the record.
    const auto version = kit::readDouble(o, "key_version");
    return {.id = kit::readStringOr(o, "id"),
            .name = kit::readStringOr(o, "name"),
            .role = kit::readStringOr(o, "role"),
            .keyVersion = version ? std::int64_t(std::llround(*version)) : 1};
}

OrganisationMember readOrganisationMember(const json::object &o)
{
    // The join date and the fingerprint stay optional instead of becoming empty strings:
    // memberSubtitle uses the absence of a fingerprint to leave that part out.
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
    // The search gives null for an unlisted code. "guest", for example, gets the last row and is
    // shown as "Viewer", while managesOrganisation still judges the raw code.
    const kit::CodeLabel *label = kit::findCodeLabel(kRoles, code);
    if (!label)
        label = &kRoles.back();
    return l.pick(label->fr, label->en);
}

QString auditActionLabel(const text::AppLocalizations &l, const QString &code)
{
    return kit::codeLabelOr(l, kAuditActions, code);
}

// The comparison is exact and case-sensitive, so "Owner" or an empty role does not manage
// anything.
bool managesOrganisation(const QString &role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

QString organisationSubtitle(const text::AppLocalizations &l, const Organisation &organisation)
{
    return roleLabel(l, organisation.role) + kSeparator + l.pick("clé n° ", "key no. ") + QString::number(organisation.keyVersion);
}

QString memberSubtitle(const text::AppLocalizations &l, const OrganisationMember &member)
{
    // The date part is present for each member, even without a join date, because formatDate
    // receives the optional itself. The other parts are appended only when they apply, so join
    // leaves no stray separator.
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
    // The address is added only when present, so an event without one starts directly with its
    // time and not with a separator.
    if (event.email)
        parts << *event.email;
    parts << kit::formatDateTime(l, event.createdAt);
    return parts.join(kSeparator);
}

namespace {
QString orgPath(const QString &id, const QString &rest = {})
{
    // Only the id is encoded here. The rest is appended as it stands, so a caller that puts
    // another id into it must encode that id first, as memberPath does.
    return QStringLiteral("/orgs/") + engine::encodePathSegment(id) + rest;
}

QString memberPath(const QString &id, const QString &accountId)
{
    // For organisation "o1" and account "a2" this gives "/orgs/o1/members/a2".
    return orgPath(id, QStringLiteral("/members/") + engine::encodePathSegment(accountId));
}
} // namespace

// Paths and bodies are built before each co_await: g++ 12 mishandles temporaries inside it.

QCoro::Task<kit::ItemReads<Organisation>> fetchOrganisations(std::shared_ptr<engine::EngineClient> client)
{
    // The client is a by-value parameter, so the coroutine holds a share of it and keeps it alive
    // while the request is pending. The other calls below do the same.
    json::object answer = co_await client->getJson(QStringLiteral("/orgs"));
    co_return kit::readEach<Organisation>(kit::readItems(std::move(answer)), readOrganisation);
}

QCoro::Task<> createOrganisation(std::shared_ptr<engine::EngineClient> client, QString name, QString orgType)
{
    json::value body(json::object{{"name", kit::jsonString(name)}, {"org_type", kit::jsonString(orgType)}});
    co_await client->postJson(QStringLiteral("/orgs"), std::move(body));
}

QCoro::Task<> joinOrganisation(std::shared_ptr<engine::EngineClient> client, QString token)
{
    json::value body(json::object{{"token", kit::jsonString(token)}});
    co_await client->postJson(QStringLiteral("/orgs/join"), std::move(body));
}

QCoro::Task<kit::ItemReads<OrganisationMember>> fetchOrganisationMembers(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const QString path = orgPath(id, QStringLiteral("/members"));
    const json::object answer = co_await client->getJson(path);
    co_return kit::readEach<OrganisationMember>(kit::readItems(answer), readOrganisationMember);
}

QCoro::Task<kit::ItemReads<AuditEvent>> fetchOrganisationAudit(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const QString path = orgPath(id, QStringLiteral("/audit"));
    json::object answer = co_await client->getJson(path);
    co_return kit::readEach<AuditEvent>(kit::readItems(std::move(answer)), readAuditEvent);
}

QCoro::Task<OrganisationInvite> createOrganisationInvite(std::shared_ptr<engine::EngineClient> client, QString id,
                                                         std::optional<QString> email, QString role)
{
    const QString path = orgPath(id, QStringLiteral("/invites"));
    // Without an address the body has no "email" key at all, unlike shareWithOrganisation, which
    // sends an explicit null for a missing organisation.
    json::object body;
    if (email)
        body["email"] = kit::jsonString(*email);
    body["role"] = kit::jsonString(role);
    const json::object answer = co_await client->postJson(path, json::value(std::move(body)));
    co_return readOrganisationInvite(answer);
}

QCoro::Task<> updateMemberRole(std::shared_ptr<engine::EngineClient> client, QString id, QString accountId, QString role)
{
    // A role change and a removal address the same path and differ only in the HTTP method, PATCH
    // here and DELETE in removeOrganisationMember.
    const QString path = memberPath(id, accountId);
    json::object body{{"role", kit::jsonString(role)}};
    co_await client->patchJson(path, std::move(body));
}

QCoro::Task<> removeOrganisationMember(std::shared_ptr<engine::EngineClient> client, QString id, QString accountId)
{
    const QString path = memberPath(id, accountId);
    co_await client->deleteRequest(path);
}

QCoro::Task<> leaveOrganisation(std::shared_ptr<engine::EngineClient> client, QString id)
{
    const QString path = orgPath(id, QStringLiteral("/leave"));
    co_await client->postJson(path);
}

QCoro::Task<> shareWithOrganisation(std::shared_ptr<engine::EngineClient> client, QString kind, QString id,
                                    std::optional<QString> organisationId)
{
    // The organization_id key is sent in both cases, because null is how sharing is ended or left
    // out. Both branches are wrapped in json::value to give the conditional expression a single
    // type.
    json::value body(json::object{{"kind", kit::jsonString(kind)},
                                  {"id", kit::jsonString(id)},
                                  {"organization_id", organisationId ? json::value(kit::jsonString(*organisationId)) : json::value(nullptr)}});
    co_await client->postJson(QStringLiteral("/orgs/share"), std::move(body));
}

bool syncReady(cells::Container &container)
{
    // This is the answer for one moment: the caller gets a plain bool and is not told when the
    // status changes later.
    const auto *status = settledOrNull(container.read(sync::syncStatusProvider));
    return status && status->linked && status->paired;
}

const cells::FutureProvider<kit::ItemReads<Organisation>> organisationsProvider{
    "organisations",
    [](cells::Ref ref) -> QCoro::Task<kit::ItemReads<Organisation>> {
        const auto status = ref.watch(sync::syncStatusProvider);
        // A status being read again may change what is read: the list waits for it, so that a
        // page shown again reads the organisations once, with the status it then has.
        if (status.isLoading()) {
            // This build waits until it is torn down and then throws, so it never delivers a list
            // based on a status that is being replaced. The build that follows gives the answer.
            cells::UntilTornDown tornDown{ref};
            co_await tornDown;
            throw cells::BuildSuperseded{};
        }
        // A failed status becomes the list's own error. Returning an empty list here would look
        // like a user without organisations.
        if (status.hasError())
            std::rethrow_exception(status.error());
        // value() is reached only once loading and failure are ruled out. A device that is linked
        // but not paired gets an empty list, and no engine client is asked for.
        if (!status.value().linked || !status.value().paired)
            co_return kit::ItemReads<Organisation>{};
        auto client = engine::requireEngineClient(ref);
        kit::ItemReads<Organisation> list = co_await fetchOrganisations(client);
        co_return list;
    },
    cells::AutoDispose};

// Each organisation id has its own cell. The lambda is not a coroutine: it obtains the client at
// once and returns the task of the fetch, which holds its own copies of the client and the id.
const cells::FutureFamily<QString, kit::ItemReads<OrganisationMember>> organisationMembersProvider{
    "organisationMembers",
    [](cells::Ref ref, QString id) { return fetchOrganisationMembers(engine::requireEngineClient(ref), id); },
    cells::AutoDispose};

// Works like the members' cell. The fetched list is passed on without being cut to kAuditRows.
const cells::FutureFamily<QString, kit::ItemReads<AuditEvent>> organisationAuditProvider{
    "organisationAudit",
    [](cells::Ref ref, QString id) { return fetchOrganisationAudit(engine::requireEngineClient(ref), id); },
    cells::AutoDispose};

} // namespace tsy::organisations
