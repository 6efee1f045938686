// The organisations' records, their readers, the labels of roles, types and activity, the
// engine's /orgs calls and their cells. An organisation lives on the sync server: only a
// linked, paired device reaches it, so the list's cell follows the sync status.
#pragma once

#include "kit/format/code_labels.h"
#include "kit/format/item_read.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::organisations {

struct Organisation {
    QString id = {};
    QString name = {};
    QString role = {}; // the user's own role in it; empty when the engine gave none
    std::int64_t keyVersion = 1;
    bool operator==(const Organisation &) const = default;
};

struct OrganisationMember {
    QString accountId = {};
    QString email = {};
    QString role = {};
    std::optional<QString> joinedAt = {};
    std::optional<QString> keyFingerprint = {};
    bool hasCurrentKey = false;
    bool operator==(const OrganisationMember &) const = default;
};

struct OrganisationInvite {
    QString token = {};
    std::optional<QString> expiresAt = {};
};

struct AuditEvent {
    QString action = {};
    std::optional<QString> email = {};
    std::optional<QString> createdAt = {};
    bool operator==(const AuditEvent &) const = default;
};

// A value of the wrong type throws kit::JsonTypeError.
Organisation readOrganisation(const boost::json::object &json);
OrganisationMember readOrganisationMember(const boost::json::object &json);
OrganisationInvite readOrganisationInvite(const boost::json::object &json);
AuditEvent readAuditEvent(const boost::json::object &json);

// The roles in the order a member's drop-down offers them.
extern const std::array<kit::CodeLabel, 4> kRoles;

// Any code but owner, admin and editor, the empty one included, reads as the viewer's.
QString roleLabel(const text::AppLocalizations &l, const QString &code);
// An unknown action shows as it came.
QString auditActionLabel(const text::AppLocalizations &l, const QString &code);
// Owners and administrators manage members, invitations and read the activity log.
bool managesOrganisation(const QString &role);

// "Administrator · key no. 2".
QString organisationSubtitle(const text::AppLocalizations &l, const Organisation &organisation);
// "since 01/02/2026 · fingerprint AB:CD · key pending".
QString memberSubtitle(const text::AppLocalizations &l, const OrganisationMember &member);
// "a@b.c · 01/02/2026 10:30", the time alone without an e-mail.
QString auditSubtitle(const text::AppLocalizations &l, const AuditEvent &event);

// The activity log shows this many events at most.
inline constexpr std::size_t kAuditRows = 50;

// Each list read item by item (kit::readEach): an organisation, member or event that cannot be
// read is a failure in its place, shown as such, and the others are shown.
QCoro::Task<kit::ItemReads<Organisation>> fetchOrganisations(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> createOrganisation(std::shared_ptr<engine::EngineClient> client, QString name, QString orgType);
QCoro::Task<> joinOrganisation(std::shared_ptr<engine::EngineClient> client, QString token);
// The ids go into the paths as one encoded segment each.
QCoro::Task<kit::ItemReads<OrganisationMember>> fetchOrganisationMembers(std::shared_ptr<engine::EngineClient> client, QString id);
QCoro::Task<kit::ItemReads<AuditEvent>> fetchOrganisationAudit(std::shared_ptr<engine::EngineClient> client, QString id);
// The e-mail goes only when it is given.
QCoro::Task<OrganisationInvite> createOrganisationInvite(std::shared_ptr<engine::EngineClient> client, QString id,
                                                         std::optional<QString> email, QString role);
QCoro::Task<> updateMemberRole(std::shared_ptr<engine::EngineClient> client, QString id, QString accountId, QString role);
QCoro::Task<> removeOrganisationMember(std::shared_ptr<engine::EngineClient> client, QString id, QString accountId);
QCoro::Task<> leaveOrganisation(std::shared_ptr<engine::EngineClient> client, QString id);
// `kind` "workspace" or "opportunity"; no organisation: the item is shared with none
// (organization_id null).
QCoro::Task<> shareWithOrganisation(std::shared_ptr<engine::EngineClient> client, QString kind, QString id,
                                    std::optional<QString> organisationId);

// Empty unless the sync status, once read, says linked and paired: no /orgs call before.
extern const cells::FutureProvider<kit::ItemReads<Organisation>> organisationsProvider;
extern const cells::FutureFamily<QString, kit::ItemReads<OrganisationMember>> organisationMembersProvider;
extern const cells::FutureFamily<QString, kit::ItemReads<AuditEvent>> organisationAuditProvider;

// The value of a cell when it has one, without waiting: absent before its first answer
// and after a failed read (a refresh keeps the value it had).
template <class T>
const T *settledOrNull(const cells::AsyncValue<T> &value)
{
    return value.hasData() ? value.valueOrNull() : nullptr;
}

// Whether the sync status now says linked and paired (false while it loads or failed).
bool syncReady(cells::Container &container);

} // namespace tsy::organisations
