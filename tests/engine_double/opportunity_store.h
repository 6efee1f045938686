// The opportunity family of the double: the full record of each catalogue entry of the search
// store (built from it, so the two never disagree), its re-check, AI analysis and translation,
// feedback, the comparison of several entries, and the user's workspaces with the
// opportunities filed in them.
//
// Records are built in the engine's key order, which is not alphabetical (fields, qualifications
// and the relevance breakdown), so that a screen that sorts them shows it. A few entries are
// there for the warning signs and the links: see the k…Id constants.
#pragma once

#include "search_store.h"

#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <map>
#include <optional>
#include <vector>

namespace tsy::enginedouble {

class OpportunityDouble {
public:
    // Several signs typical of scams, "high_risk" true.
    static constexpr const char *kHighRiskId = "opp-002";
    // One sign, "high_risk" given as the number 1 (which does not mark a likely scam).
    static constexpr const char *kHighRiskOneId = "opp-003";
    // A source whose address is not http (the screen must not open it).
    static constexpr const char *kOddSourceId = "opp-004";
    // The purpose the AI store must hold for analysis and translation.
    static constexpr const char *kAiPurpose = "announcement_to_ai";

    // GET /opportunities/{id}: the record, with "saved_id" once POST /saved gave one; 404 when unknown.
    // `savedId`: the tracking id of the opportunity, while it is saved.
    SearchAnswer detail(const SearchDouble &search, const QString &id, std::optional<QString> savedId) const;
    // POST /opportunities/{id}/recheck: 503 "connection_required" (queueable) while offline.
    SearchAnswer recheck(const SearchDouble &search, const QString &id);
    // POST …/analyze and …/translate {"language"}; `consented`: the AI store holds the consent.
    SearchAnswer analyze(const SearchDouble &search, const QString &id, const boost::json::object &body, bool consented);
    SearchAnswer translate(const SearchDouble &search, const QString &id, const boost::json::object &body,
                           bool consented);
    // POST …/feedback {"feedback": "relevant" | "not_relevant" | "dismissed"}.
    SearchAnswer feedback(const SearchDouble &search, const QString &id, const boost::json::object &body);
    // POST /opportunities/compare {"ids": [...]}: one item per id, in order; 404 when one is unknown.
    SearchAnswer compare(const SearchDouble &search, const boost::json::object &body) const;
    // GET /workspaces and PUT /workspaces/{wid}/opportunities/{id}.
    SearchAnswer workspaces() const { return SearchAnswer{200, boost::json::object{{"items", workspaces_}}, {}, {}}; }
    SearchAnswer addToWorkspace(const SearchDouble &search, const QString &workspaceId, const QString &id);

    // --- control and inspection
    // Serves `record` as it is for `id` from now on (known to the other paths too).
    void setRecord(const QString &id, boost::json::object record) { records_[id] = std::move(record); }
    void setOffline(bool offline) { offline_ = offline; }
    // The status analysis and translation answer ("" gives back "analyzed" / "translated").
    void setAiStatus(QString status) { aiStatus_ = std::move(status); }
    // The workspaces GET /workspaces lists, as they are.
    void setWorkspaces(boost::json::array items)
    {
        workspaces_ = std::move(items);
        workspacesSet_ = true;
    }
    // Whether a list was set: the workspaces family then answers it instead of its own.
    bool workspacesSet() const { return workspacesSet_; }
    std::optional<QString> feedbackOf(const QString &id) const;
    QStringList workspaceItems(const QString &workspaceId) const;
    int rechecks(const QString &id) const;

private:
    bool known(const SearchDouble &search, const QString &id) const;
    const boost::json::object *catalogueEntry(const SearchDouble &search, const QString &id) const;
    boost::json::object build(const boost::json::object &entry, int index) const;

    std::map<QString, boost::json::object> records_;
    std::map<QString, QString> feedback_;
    std::map<QString, QStringList> filed_;
    std::map<QString, int> rechecks_;
    std::map<QString, bool> analysed_;
    bool offline_ = false;
    QString aiStatus_;
    bool workspacesSet_ = false;
    boost::json::array workspaces_{
        boost::json::object{{"id", "ws-1"}, {"name", "Candidatures 2027"}},
        boost::json::object{{"id", "ws-2"}, {"name", "Bourses à suivre"}},
    };
};

} // namespace tsy::enginedouble
