// The /orgs paths of the double over an OrgsDouble, for the open session of a device
// linked and paired on the sync server, and their refusals: "sync_invite_invalid" for an
// unknown invitation code, "sync_last_owner" for a change that would leave no owner.
//
// Controls (POST /__control/<action>, JSON body):
//   orgs/invite   {"org", "role"}: an invitation of that organisation; {"token"}
#include "answer_json.h"
#include "orgs_store.h"
#include "session_route.h"
#include "sync_store.h"
#include "workspaces_store.h"

#include <QDateTime>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

// "has_current_key" is the number 1 when true and a real false otherwise, so a reader must accept
// both kinds. The snapshot writes a plain boolean instead, because restore reads a number there as
// false.
json::object memberJson(const OrgsDouble::Member &m)
{
    json::object o{{"account_id", jsonText(m.accountId)}, {"email", jsonText(m.email)}, {"role", jsonText(m.role)},
                   {"joined_at", jsonText(m.joinedAt)}, {"has_current_key", m.hasCurrentKey ? json::value(1) : json::value(false)}};
    // Without a fingerprint the key is left out here, while the snapshot writes it as null.
    if (m.fingerprint)
        o["key_fingerprint"] = jsonText(*m.fingerprint);
    return o;
}

// The pointer leads into the member list, so adding or removing a member may invalidate it. The
// callers use it at once or only compare it with null.
const OrgsDouble::Member *memberOf(const OrgsDouble::Organisation &o, const QString &accountId)
{
    const auto it = std::find_if(o.members.begin(), o.members.end(), [&](const auto &m) { return m.accountId == accountId; });
    return it == o.members.end() ? nullptr : &*it;
}

// Whether the organisation keeps an owner once `accountId` has `role` (none: is gone).
bool keepsAnOwner(const OrgsDouble::Organisation &o, const QString &accountId, const std::optional<QString> &role)
{
    // Looks at the members as they would be after the change, without changing them. In org-1,
    // where ada is the only owner, giving ada "editor" or no role yields false, while removing
    // acc-bea yields true because ada's stored role still counts. An empty role never equals
    // "owner", which is how a departure is expressed. An account that isn't a member has no
    // effect, so callers check membership first.
    return std::any_of(o.members.begin(), o.members.end(), [&](const auto &m) {
        return m.accountId == accountId ? role == QStringLiteral("owner") : m.role == QLatin1String("owner");
    });
}

Response lastOwner() { return engineRefusal(409, "sync_last_owner", "the organisation would be left without an owner"); }

} // namespace

// Starts with the user on both sides of the owner rule: the sole owner of org-1, who can't leave
// it, and a viewer in org-2, who can, since acc-dan owns that one.
OrgsDouble::OrgsDouble()
{
    Organisation o{.id = QStringLiteral("org-1"), .name = QStringLiteral("Réseau des jeunes entrepreneurs"), .type = QStringLiteral("association"),
                   .keyVersion = 2};
    // The values follow the field order of Member: account, email, role, joining date, key
    // fingerprint, whether the current key is held. The last member has neither a fingerprint nor
    // the current key, which covers the case of someone still waiting for it.
    o.members = {
        {kMe, QStringLiteral("ada@example.org"), QStringLiteral("owner"), QStringLiteral("2026-01-05"), QStringLiteral("7F3A 91C2 44D0"), true},
        {QStringLiteral("acc-bea"), QStringLiteral("bea@example.org"), QStringLiteral("admin"), QStringLiteral("2026-02-11"),
         QStringLiteral("A8E1 0B7C 5D92"), true},
        {QStringLiteral("acc-chris"), QStringLiteral("chris@example.org"), QStringLiteral("editor"), QStringLiteral("2026-03-20"),
         std::nullopt, false},
    };
    static const char *actions[] = {"member.join", "key.share", "invite.create", "member.role", "key.rotate", "org.create"};
    const QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    // Counts down so that the newest event comes first, the order addAudit keeps later. Events are
    // 7 hours apart: i = 59 falls 413 hours after the start, on 22 January at 14:00, and i = 0 on
    // the start itself.
    for (int i = 59; i >= 0; --i) {
        json::object event{{"action", actions[i % 6]}, {"created_at", jsonText(start.addSecs(i * 3600 * 7).toString(Qt::ISODate))}};
        // Every fifth event has no email key, 12 of the 60, so a reader has to cope with an event
        // without an author. The others alternate between two addresses by parity.
        if (i % 5 != 0)
            event["email"] = i % 2 ? "bea@example.org" : "ada@example.org";
        o.audit.push_back(std::move(event));
    }
    organisations.push_back(std::move(o));
    organisations.push_back({.id = QStringLiteral("org-2"), .name = QStringLiteral("Coopérative agricole du Moungo"),
                             .type = QStringLiteral("cooperative"),
                             .members = {{kMe, QStringLiteral("ada@example.org"), QStringLiteral("viewer"),
                                          QStringLiteral("2026-04-02"), QStringLiteral("7F3A 91C2 44D0"), true},
                                         {QStringLiteral("acc-dan"), QStringLiteral("dan@example.org"), QStringLiteral("owner"),
                                          QStringLiteral("2025-11-30"), QStringLiteral("0C1D 2E3F 4A5B"), true}}});
}

// The pointer is good until the list of organisations grows or is replaced, so it must not be kept
// across a creation or a restore.
OrgsDouble::Organisation *OrgsDouble::find(const QString &id)
{
    const auto it = std::find_if(organisations.begin(), organisations.end(), [&](const auto &o) { return o.id == id; });
    return it == organisations.end() ? nullptr : &*it;
}

// Only organisations that have the user as a member are listed, with the user's own role in each.
// After leaving, the organisation drops out of this list but find still returns it.
json::array OrgsDouble::listed() const
{
    json::array items;
    for (const auto &o : organisations)
        if (const auto *me = memberOf(o, kMe))
            items.push_back(json::object{{"id", jsonText(o.id)}, {"name", jsonText(o.name)}, {"role", jsonText(me->role)},
                                         {"key_version", o.keyVersion}});
    return items;
}

// Returns the new code, or an empty text for an unknown organisation. The code joins the
// upper-case id and the organisation's counter: org-1 with the counter at 3 gives "INV-ORG-1-3"
// and leaves the counter at 4. The counter doesn't go back when an invitation is used, so a spent
// code isn't given out again.
QString OrgsDouble::invite(const QString &orgId, const QString &role, const QString &email)
{
    Organisation *o = find(orgId);
    if (!o)
        return {};
    const QString token = QStringLiteral("INV-%1-%2").arg(o->id.toUpper()).arg(o->nextInvite++);
    o->invites.push_back({token, role, email, QDateTime::currentDateTimeUtc().addDays(7).toString(Qt::ISODate)});
    return token;
}

// The counterpart of restore: the key names must match on both sides, since restore falls back to
// a default for a key it doesn't find. Both counters are included so that codes and ids given out
// after a restore don't repeat earlier ones. listAnswer is not part of it, so a forced list
// outlives a restore.
json::object OrgsDouble::snapshot() const
{
    json::array items;
    for (const auto &o : organisations) {
        json::array members;
        for (const auto &m : o.members)
            members.push_back(json::object{{"account_id", jsonText(m.accountId)}, {"email", jsonText(m.email)}, {"role", jsonText(m.role)},
                                           {"joined_at", jsonText(m.joinedAt)},
                                           {"key_fingerprint", m.fingerprint ? json::value(jsonText(*m.fingerprint)) : json::value(nullptr)},
                                           {"has_current_key", m.hasCurrentKey}});
        json::array invites;
        for (const auto &i : o.invites)
            invites.push_back(json::object{{"token", jsonText(i.token)}, {"role", jsonText(i.role)}, {"email", jsonText(i.email)},
                                           {"expires_at", jsonText(i.expiresAt)}});
        items.push_back(json::object{{"id", jsonText(o.id)}, {"name", jsonText(o.name)}, {"type", jsonText(o.type)},
                                     {"key_version", o.keyVersion}, {"members", std::move(members)}, {"invites", std::move(invites)},
                                     {"audit", o.audit}, {"next_invite", o.nextInvite}});
    }
    json::array shared;
    for (const auto &share : shares)
        shared.push_back(json::object{{"kind", jsonText(share.kind)}, {"id", jsonText(share.id)},
                                      {"organization_id", share.organisationId ? json::value(jsonText(*share.organisationId)) : json::value(nullptr)}});
    return json::object{{"organisations", std::move(items)}, {"shares", std::move(shared)}, {"next_organisation", nextOrganisation_}};
}

// Replaces the state section by section. A section that is missing or isn't an array leaves the
// current one untouched, while an empty array clears it. Values of the wrong kind fall back to
// defaults instead of failing.
void OrgsDouble::restore(const json::object &snapshot)
{
    // Returns a copy, or an empty array for anything else, so the loops below need no test of
    // their own. A range-for keeps that temporary alive until it ends.
    const auto arrayAt = [](const json::object &o, std::string_view key) {
        const auto *v = o.if_contains(key);
        return v && v->is_array() ? v->get_array() : json::array{};
    };
    // Both null and a missing key come back as no value, which is how the snapshot's null
    // fingerprint and null organisation are read.
    const auto optionalText = [](const json::object &o, std::string_view key) {
        const auto *v = o.if_contains(key);
        return v && v->is_string() ? std::optional(textAt(o, key)) : std::nullopt;
    };
    const auto number = [](const json::object &o, std::string_view key, std::int64_t fallback) {
        const auto *v = o.if_contains(key);
        return v && v->is_int64() ? v->get_int64() : fallback;
    };
    if (const auto *list = snapshot.if_contains("organisations"); list && list->is_array()) {
        organisations.clear();
        for (const auto &v : list->get_array()) {
            const auto *o = v.if_object();
            // An organisation without an id is skipped, as no path could address it.
            if (!o || textAt(*o, "id").isEmpty())
                continue;
            Organisation org{.id = textAt(*o, "id"), .name = textAt(*o, "name"), .type = textAt(*o, "type"),
                             .keyVersion = number(*o, "key_version", 1)};
            // A missing "has_current_key" counts as true, while a value that isn't a boolean
            // counts as false. Short snapshots written by hand therefore get members who hold the
            // key.
            for (const auto &mv : arrayAt(*o, "members"))
                if (const auto *m = mv.if_object())
                    org.members.push_back({textAt(*m, "account_id"), textAt(*m, "email"), textAt(*m, "role"), textAt(*m, "joined_at"),
                                           optionalText(*m, "key_fingerprint"),
                                           !m->contains("has_current_key") || (m->at("has_current_key").is_bool() && m->at("has_current_key").get_bool())});
            for (const auto &iv : arrayAt(*o, "invites"))
                if (const auto *i = iv.if_object())
                    org.invites.push_back({textAt(*i, "token"), textAt(*i, "role"), textAt(*i, "email"), textAt(*i, "expires_at")});
            org.audit = arrayAt(*o, "audit");
            // Without a stored counter, numbering goes on after the invitations just read: two of
            // them give 3. This has to come after the loop that fills the invitations.
            org.nextInvite = int(number(*o, "next_invite", std::int64_t(org.invites.size()) + 1));
            organisations.push_back(std::move(org));
        }
    }
    if (const auto *list = snapshot.if_contains("shares"); list && list->is_array()) {
        shares.clear();
        for (const auto &v : list->get_array())
            if (const auto *o = v.if_object())
                shares.push_back({textAt(*o, "kind"), textAt(*o, "id"), optionalText(*o, "organization_id")});
    }
    // Runs even when no list of organisations was given, and then counts those already held. With
    // three organisations and no stored number, the next one is 4.
    nextOrganisation_ = int(number(snapshot, "next_organisation", std::int64_t(organisations.size()) + 1));
}

// Inserts at the front, so the log reads newest first like the one the constructor builds. It
// touches nothing but the audit, so iterators into the members and invitations stay usable after
// the call. The organisation need not be in the list yet, as the creation route shows.
void OrgsDouble::addAudit(Organisation &organisation, const QString &action, const QString &email)
{
    organisation.audit.insert(organisation.audit.begin(),
                              json::object{{"action", jsonText(action)}, {"email", jsonText(email)}, {"created_at", jsonText(nowText())}});
}

namespace {

// Registers the routes of the family on one double. The handlers hold references to that double
// and to its sync store, so both must outlive the routes.
const RouteSet orgsRoutes{"orgs", [](EngineDouble &d) {
    const QString api = QString::fromLatin1(kApiPrefix) + QStringLiteral("/orgs");
    auto &sync = d.data<SyncDouble>();
    auto &orgs = d.data<OrgsDouble>();
    // Every path needs the open session and a device linked and paired.
    const auto paired = [&d, &sync](std::function<Response(OrgsDouble &, const Request &)> handler) -> Handler {
        // Wraps a handler with the two checks common to all the /orgs paths. The handler is moved
        // into the returned function, which lives on after this call.
        return [&d, &sync, handler = std::move(handler)](const Request &r) {
            // The session is tested first, so a request without one gets the session's own refusal
            // whatever the pairing state.
            if (auto refusal = d.data<AuthDouble>().sessionRefusal(r.header("authorization")))
                return Response::json(refusal->json, refusal->status);
            // Read through the reference at each request: linking or unpairing the device takes
            // effect on the next call without registering anything again.
            if (!sync.linked || !sync.paired)
                return engineRefusal(409, "sync_not_paired", "this device is not linked and paired");
            return handler(d.data<OrgsDouble>(), r);
        };
    };
    // The address shown for the user. Without one in the sync store it falls back to the address
    // of the seeded member, so both name the same person; the account id is kMe in either case.
    const auto me = [&sync] { return sync.email.isEmpty() ? QStringLiteral("ada@example.org") : sync.email; };
    // Finds the organisation named in the path and runs `f` on it, or answers 404. `f` is called
    // before this returns and isn't kept, which is why the handlers below may capture their locals
    // by reference.
    const auto withOrg = [](OrgsDouble &s, const Request &r, const std::function<Response(OrgsDouble::Organisation &)> &f) {
        auto *o = s.find(r.param(QStringLiteral("id")));
        return o ? f(*o) : engineRefusal(404, "not_found", "no such organisation");
    };

    d.route("GET", api, paired([](OrgsDouble &s, const Request &) {
                // A list set in listAnswer is served as it is, without the membership filter;
                // otherwise the list is worked out from the current members.
                return Response::json(json::object{{"items", s.listAnswer ? *s.listAnswer : s.listed()}});
            }));
    d.route("POST", api, paired([me](OrgsDouble &s, const Request &r) {
                const json::object body = bodyOf(r);
                OrgsDouble::Organisation o{.id = s.newOrganisationId(),
                                           .name = textAt(body, "name"), .type = textAt(body, "org_type")};
                // The creator becomes the owner and holds the key at once, so a new organisation
                // meets the owner rule from the start. The first ten characters of the current
                // time are kept to match the seeded dates, such as 2026-01-05.
                o.members.push_back({OrgsDouble::kMe, me(), QStringLiteral("owner"), nowText().left(10), QStringLiteral("7F3A 91C2 44D0"), true});
                s.addAudit(o, QStringLiteral("org.create"), me());
                // The id is copied before the organisation is moved into the list, since `o` can't
                // be relied on after the move.
                const QString id = o.id;
                s.organisations.push_back(std::move(o));
                return Response::json(json::object{{"id", jsonText(id)}}, 201);
            }));
    d.route("POST", api + "/join", paired([me](OrgsDouble &s, const Request &r) {
                const QString token = textAt(bodyOf(r), "token");
                for (auto &o : s.organisations) {
                    // The code alone names the organisation, so the invitations of each one are
                    // searched in turn. The first match ends the loop.
                    const auto it = std::find_if(o.invites.begin(), o.invites.end(), [&](const auto &i) { return i.token == token; });
                    if (it == o.invites.end())
                        continue;
                    // Someone who is already a member keeps the current role, and the code is
                    // spent all the same. A new member takes the role of the invitation and starts
                    // without a fingerprint or the current key.
                    if (!memberOf(o, OrgsDouble::kMe))
                        o.members.push_back({OrgsDouble::kMe, me(), it->role, nowText().left(10), std::nullopt, false});
                    // Erased only after the role has been read, because `it` is invalid from here
                    // on. A second attempt with the same code then ends in the refusal below.
                    o.invites.erase(it);
                    s.addAudit(o, QStringLiteral("member.join"), me());
                    return Response::json(json::object{{"id", jsonText(o.id)}});
                }
                return engineRefusal(404, "sync_invite_invalid", "no invitation has this code");
            }));
    d.route("POST", api + "/share", paired([&d](OrgsDouble &s, const Request &r) {
                const json::object body = bodyOf(r);
                const auto *org = body.if_contains("organization_id");
                std::optional<QString> orgId;
                // A null, a missing key or a value that isn't a text leaves orgId empty, which
                // stands for no organisation: the item is then shared with none.
                if (org && org->is_string())
                    orgId = textAt(body, "organization_id");
                if (orgId && !s.find(*orgId))
                    return engineRefusal(404, "not_found", "no such organisation");
                // Each accepted call is added, so shares is a history in order of arrival and the
                // same item may appear several times. An unknown organisation has been refused
                // before this point and leaves no trace.
                s.shares.push_back({textAt(body, "kind"), textAt(body, "id"), orgId});
                // A workspace also has its organisation recorded in the workspaces store, so the
                // two families agree. With an empty orgId the call passes on that there is none.
                if (textAt(body, "kind") == QLatin1String("workspace"))
                    d.data<WorkspacesDouble>().setOrganisation(textAt(body, "id"), orgId);
                return Response::noContent();
            }));
    d.route("GET", api + "/{id}/members", paired([withOrg](OrgsDouble &s, const Request &r) {
                return withOrg(s, r, [](OrgsDouble::Organisation &o) {
                    json::array items;
                    for (const auto &m : o.members)
                        items.push_back(memberJson(m));
                    // The key version goes with the members so that each "has_current_key" can be
                    // read against the version it refers to.
                    return Response::json(json::object{{"items", std::move(items)}, {"key_version", o.keyVersion}});
                });
            }));
    d.route("GET", api + "/{id}/audit", paired([withOrg](OrgsDouble &s, const Request &r) {
                return withOrg(s, r, [](OrgsDouble::Organisation &o) { return Response::json(json::object{{"items", o.audit}}); });
            }));
    d.route("POST", api + "/{id}/invites", paired([withOrg, me](OrgsDouble &s, const Request &r) {
                return withOrg(s, r, [&](OrgsDouble::Organisation &o) {
                    const json::object body = bodyOf(r);
                    // Can't come back empty here, since withOrg has already found the organisation
                    // under this id.
                    const QString token = s.invite(o.id, textAt(body, "role"), textAt(body, "email"));
                    s.addAudit(o, QStringLiteral("invite.create"), me());
                    // The last invitation is the one just made: invite appends it, and the audit
                    // entry in between leaves that list alone.
                    return Response::json(json::object{{"token", jsonText(token)}, {"expires_at", jsonText(o.invites.back().expiresAt)}}, 201);
                });
            }));
    d.route("PATCH", api + "/{id}/members/{account}", paired([withOrg, me](OrgsDouble &s, const Request &r) {
                return withOrg(s, r, [&](OrgsDouble::Organisation &o) {
                    const QString account = r.param(QStringLiteral("account")), role = textAt(bodyOf(r), "role");
                    auto it = std::find_if(o.members.begin(), o.members.end(), [&](const auto &m) { return m.accountId == account; });
                    // Tested before the owner rule, which ignores an unknown account and would let
                    // the request through to a null position.
                    if (it == o.members.end())
                        return engineRefusal(404, "not_found", "no such member");
                    // For org-1, changing the only owner to "admin" stops here with a 409 and
                    // nothing is changed or logged. Setting that same member to "owner" again
                    // passes.
                    if (!keepsAnOwner(o, account, role))
                        return lastOwner();
                    it->role = role;
                    s.addAudit(o, QStringLiteral("member.role"), me());
                    // `it` still points to the member, as the role was changed in place and only
                    // the audit grew. The answer shows the new role.
                    return Response::json(memberJson(*it));
                });
            }));
    d.route("DELETE", api + "/{id}/members/{account}", paired([withOrg, me](OrgsDouble &s, const Request &r) {
                return withOrg(s, r, [&](OrgsDouble::Organisation &o) {
                    const QString account = r.param(QStringLiteral("account"));
                    // Without this test an unknown account would pass the owner rule, remove
                    // nobody and still be answered and logged as a removal.
                    if (!memberOf(o, account))
                        return engineRefusal(404, "not_found", "no such member");
                    if (!keepsAnOwner(o, account, std::nullopt))
                        return lastOwner();
                    std::erase_if(o.members, [&](const auto &m) { return m.accountId == account; });
                    s.addAudit(o, QStringLiteral("member.remove"), me());
                    return Response::noContent();
                });
            }));
    d.route("POST", api + "/{id}/leave", paired([withOrg, me](OrgsDouble &s, const Request &r) {
                return withOrg(s, r, [&](OrgsDouble::Organisation &o) {
                    if (!memberOf(o, OrgsDouble::kMe))
                        return engineRefusal(404, "not_found", "not a member");
                    // The same rule as for a removal, applied to the user: leaving org-1 is
                    // refused while no one else owns it, leaving org-2 succeeds.
                    if (!keepsAnOwner(o, OrgsDouble::kMe, std::nullopt))
                        return lastOwner();
                    // Only the membership goes. The organisation, its log and its other members
                    // stay in the store.
                    std::erase_if(o.members, [](const auto &m) { return m.accountId == OrgsDouble::kMe; });
                    s.addAudit(o, QStringLiteral("member.leave"), me());
                    return Response::noContent();
                });
            }));

    // Not wrapped in `paired`, so a test can prepare an invitation before any session or pairing
    // exists. Unlike the route for invitations it names the organisation in the body and adds no
    // audit entry.
    d.control(QStringLiteral("orgs/invite"), [&orgs](const Request &r) {
        const json::object body = bodyOf(r);
        const QString token = orgs.invite(textAt(body, "org"), textAt(body, "role"));
        // The empty text is how invite reports an unknown organisation; a real code starts with
        // "INV-" and so is never empty.
        return token.isEmpty() ? engineRefusal(404, "not_found", "no such organisation")
                               : Response::json(json::object{{"token", jsonText(token)}});
    });
}};

} // namespace
} // namespace tsy::enginedouble
