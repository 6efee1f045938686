// The organisations of the double's sync server, in memory: their members with roles and
// key fingerprints (one without the current key), invitations with tokens and an expiry,
// the activity log (60 events seeded), and what was shared with them. The user is the
// member "me"; only a device linked and paired reaches them. Kept across restarts
// (store_files.cpp); ids and invitation codes come from counters that only grow.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <vector>

namespace tsy::enginedouble {

class OrgsDouble {
public:
    struct Member {
        QString accountId = {};
        QString email = {};
        QString role = {};
        QString joinedAt = {};
        std::optional<QString> fingerprint = {};
        bool hasCurrentKey = true;
    };
    struct Invite {
        QString token = {};
        QString role = {};
        QString email = {};
        QString expiresAt = {};
    };
    struct Organisation {
        QString id = {};
        QString name = {};
        QString type = {};
        std::int64_t keyVersion = 1;
        std::vector<Member> members = {};
        std::vector<Invite> invites = {};
        boost::json::array audit = {}; // the newest first
        int nextInvite = 1;
    };
    struct Share {
        QString kind = {};
        QString id = {};
        std::optional<QString> organisationId = {};
    };

    static inline const QString kMe = QStringLiteral("me");

    OrgsDouble();

    std::vector<Organisation> organisations;
    std::vector<Share> shares;
    // When set, GET /orgs answers these items as they are.
    std::optional<boost::json::array> listAnswer;

    Organisation *find(const QString &id);
    // The organisations "me" is a member of, as GET /orgs lists them.
    boost::json::array listed() const;
    // Adds an invitation to `orgId` (none when unknown); its token.
    QString invite(const QString &orgId, const QString &role, const QString &email = {});
    void addAudit(Organisation &organisation, const QString &action, const QString &email);
    QString newOrganisationId() { return QStringLiteral("org-%1").arg(nextOrganisation_++); }

    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

private:
    int nextOrganisation_ = 3; // after the seeded ones
};

} // namespace tsy::enginedouble
