// Content the engine double does not hold on a fresh profile, put in as the screens' tests
// need it: a dashboard whose lists each hold two items, saved items, a paired device, CVs,
// support requests. Each is given after the sign-in (the stores of the open profile's
// content are swapped in as it opens).
#pragma once

#include "cv_store.h"
#include "dashboard_store.h"
#include "engine_double.h"
#include "search_store.h"
#include "support_store.h"
#include "sync_store.h"
#include "tracking_store.h"

#include <boost/json.hpp>

namespace tsy::testing {

// A dashboard whose lists each hold two items.
inline void seedDashboard(enginedouble::EngineDouble &server)
{
    server.data<enginedouble::DashboardDouble>().setDashboardAnswer(boost::json::parse(R"({
        "deadlines": {"items": [
            {"saved_id": "saved-1", "title": "Grant for the lab", "effective_deadline": "2026-05-04", "days_left": 3},
            {"saved_id": "saved-2", "title": "Residency in Dakar", "effective_deadline": "2026-05-20", "days_left": 19}]},
        "activity": [
            {"id": "r1", "trigger": "manual", "raw_text": "grants for research", "created_at": "2026-04-30T08:00:00Z", "results_count": 4},
            {"id": "r2", "trigger": "monitor", "raw_text": "design jobs in Lyon", "created_at": "2026-04-29T08:00:00Z", "results_count": 0}],
        "applications": {"by_status": {"submitted": 2}, "follow_ups": [
            {"saved_id": "saved-1", "title": "Data engineer at Kora", "submitted_on": "2026-04-01"},
            {"saved_id": "saved-2", "title": "Analyst at Sahel Bank", "submitted_on": "2026-04-03"}]},
        "sources": {"active": 3, "healthy": 1, "total": 4, "failing": [
            {"name": "Portal one", "consecutive_failures": 2}, {"name": "Portal two", "consecutive_failures": 5}]}
    })"));
}

// The search double's opportunities saved ("saved-1", "saved-2", …), with their applications.
inline void seedSavedItems(enginedouble::EngineDouble &server)
{
    server.data<enginedouble::TrackingDouble>().seedFrom(server.data<enginedouble::SearchDouble>());
}

// This device linked to an online account and paired: the organisations ("org-1", …) and the
// shared workspaces answer.
inline void seedPairedDevice(enginedouble::EngineDouble &server, const QString &email = QStringLiteral("a@b.c"))
{
    auto &sync = server.data<enginedouble::SyncDouble>();
    sync.accounts[email].verified = true;
    sync.linked = sync.paired = true;
    sync.email = email;
    sync.serverUrl = QStringLiteral("https://sync.example");
}

// A paired device with another device waiting for approval and a conflict to settle.
inline void seedPairedDeviceWithPending(enginedouble::EngineDouble &server)
{
    seedPairedDevice(server);
    auto &sync = server.data<enginedouble::SyncDouble>();
    sync.addPendingDevice(QStringLiteral("Phone"), QStringLiteral("android"), QStringLiteral("123 456"));
    sync.conflicts = boost::json::parse(R"([{"id":1,"kind":"note","local":{"value":"a"},"remote":{"value":"b"}},
                                            {"id":2,"kind":"tag","local":{"value":"c"},"remote":{"value":"d"}}])").as_array();
}

inline void seedCvs(enginedouble::EngineDouble &server)
{
    for (const char *title : {"CV one", "CV two"})
        server.data<enginedouble::CvDouble>().create(boost::json::object{{"title", title}});
}

inline void seedSupportRequests(enginedouble::EngineDouble &server)
{
    for (const char *subject : {"Export fails", "A new source"})
        server.data<enginedouble::SupportDouble>().create(boost::json::object{
            {"category", "bug"}, {"contact_name", "Ada"}, {"contact_email", "ada@example.org"}, {"subject", subject}, {"body", "Details"}});
}

} // namespace tsy::testing
