/*
 * Turns the engine's privacy answers into the records the tab displays, and sends the tab's
 * requests to the engine. One fixed table drives both the reading of the counts and, in the tab,
 * their labels, so position alone ties a number to its label. Withdrawal and erasure discard the
 * engine's answer; what they changed is seen by invalidating the provider at the end, which
 * fetches the whole report again.
 */
#include "settings/privacy_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/json_readers.h"
#include "platform/text/text.h"

#include <boost/json.hpp>

namespace tsy::settings {

namespace json = boost::json;

namespace {

// The confirmation word is added here and not passed in, so a call to eraseSelectedData() already
// counts as confirmed: any question to the user has to come before it. For "logs" and "documents"
// the body is {"kinds": ["logs", "documents"], "confirmation": "ERASE"}.
json::value eraseBody(const QStringList &kinds)
{
    json::array list;
    for (const QString &kind : kinds)
        list.emplace_back(kind.toStdString());
    return json::object{{"kinds", std::move(list)}, {"confirmation", "ERASE"}};
}

} // namespace

// readPrivacyReport() pushes one count per entry and PrivacyTab::showReport() pairs them again by
// index, so both must walk this same table. A new entry is then read and shown with no other
// change.
const std::vector<StoredDataCount> &storedDataCounts()
{
    static const std::vector<StoredDataCount> counts{
        {"education", true, "Formation", "Education"},
        {"experiences", true, "Expérience", "Experience"},
        {"skills", true, "Compétences", "Skills"},
        {"search_history", false, "Recherches", "Searches"},
        {"opportunities", false, "Opportunités en cache", "Cached opportunities"},
        {"saved", false, "Sauvegardées", "Saved"},
        {"documents", false, "Documents joints", "Attached documents"},
        {"generated_documents", false, "Documents générés", "Generated documents"},
        {"notifications", false, "Notifications", "Notifications"},
    };
    return counts;
}

// These names are not the keys of storedDataCounts(): "opportunities" is counted there while
// "unsaved_opportunities" stands here, so the two tables cannot be matched by key.
const std::vector<ErasureKind> &erasureKinds()
{
    static const std::vector<ErasureKind> kinds{
        {"search_history", "Historique des recherches non enregistrées", "Unsaved search history"},
        {"documents", "Documents joints aux candidatures", "Documents attached to applications"},
        {"unsaved_opportunities", "Opportunités non sauvegardées", "Unsaved opportunities"},
        {"notifications", "Notifications", "Notifications"},
        {"profile_details", "Détails du profil (formation, expérience, compétences…)",
         "Profile details (education, experience, skills…)"},
        {"automation", "Candidatures automatiques : règles, journal et compte e-mail (mot de passe compris)",
         "Automatic applications: rules, journal and e-mail account (including its password)"},
        {"logs", "Journaux techniques", "Technical logs"},
    };
    return kinds;
}

// A consent that is not granted leaves nothing to withdraw. A granted "sync" gives true, a granted
// "terms" gives false.
bool Consent::withdrawable() const
{
    return granted && purpose != QLatin1String("terms") && purpose != QLatin1String("privacy_policy");
}

QString consentPurposeLabel(const QString &purpose)
{
    if (purpose == QLatin1String("terms"))
        return text::tx("Conditions d'utilisation", "Terms of use");
    if (purpose == QLatin1String("privacy_policy"))
        return text::tx("Confidentialité", "Privacy");
    // Three purposes share one label, so several consents can carry the same title; the target in
    // the row's text helps to tell them apart.
    if (purpose == QLatin1String("ai_remote_processing") || purpose == QLatin1String("profile_to_ai")
        || purpose == QLatin1String("cv_parsing_ai"))
        return text::tx("Traitement par un service d'IA", "Processing by an AI service");
    if (purpose == QLatin1String("sync"))
        return QStringLiteral("Synchronisation");
    // An unknown purpose still gets a readable row.
    return purpose;
}

// A missing "stored" or "profile" map reads as empty, so the counts come out as zeros and the list
// keeps its full length.
PrivacyReport readPrivacyReport(const json::object &object)
{
    PrivacyReport report;
    const json::object stored = kit::readMapOrEmpty(object, "stored");
    const json::object profile = kit::readMapOrEmpty(stored, "profile");
    for (const auto &count : storedDataCounts())
        report.counts.push_back(kit::readInt(count.inProfile ? profile : stored, count.key).value_or(0));
    report.vaultBytes = kit::readInt(object, "vault_bytes").value_or(0);
    report.disclosures = kit::readEachIn<Disclosure>(object, "disclosures", [](const json::object &d) {
        return Disclosure{kit::readStringOr(d, "recipient"), kit::readStringOr(d, "data_category"),
                          kit::readString(d, "disclosed_at"), kit::readInt(d, "byte_count").value_or(0)};
    });
    // The values follow the field order of Consent. Its neighbouring fields often share a type, so
    // reordering them in the header would swap values without a compile error.
    report.consents = kit::readEachIn<Consent>(object, "consents", [](const json::object &c) {
        return Consent{kit::readStringOr(c, "id"), kit::readStringOr(c, "purpose"), kit::readString(c, "target"),
                       kit::readBool(c, "granted"), kit::readString(c, "granted_at"), kit::readString(c, "revoked_at")};
    });
    return report;
}

namespace api {

// The client is taken by value, so the coroutine keeps it alive while it waits for the answer.
QCoro::Task<PrivacyReport> fetchPrivacyReport(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/privacy"));
    co_return readPrivacyReport(answer);
}

QCoro::Task<> deleteConsent(Client client, QString consentId)
{
    const QString path = QStringLiteral("/privacy/consents/") + engine::encodePathSegment(consentId)
                         + QStringLiteral("/revoke");
    co_await client->postJson(path);
}

QCoro::Task<QByteArray> exportPersonalData(Client client)
{
    const QByteArray archive = co_await client->postForBytes(QStringLiteral("/exports/personal-data"));
    co_return archive;
}

QCoro::Task<std::int64_t> importJsonExport(Client client, QByteArray fileBytes, QString fileName)
{
    const json::object answer = co_await client->uploadFile(QStringLiteral("/imports/json"), fileBytes, fileName);
    co_return kit::readInt(answer, "saved").value_or(0);
}

QCoro::Task<> eraseSelectedData(Client client, QStringList kinds)
{
    co_await client->postJson(QStringLiteral("/privacy/erase"), eraseBody(kinds));
}

} // namespace api

const cells::FutureProvider<PrivacyReport> privacyReportProvider{
    "privacyReport", [](cells::Ref ref) { return api::fetchPrivacyReport(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

} // namespace tsy::settings
