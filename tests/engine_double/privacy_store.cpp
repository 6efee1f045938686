/*
 * Answers the privacy requests from one JSON report of stored counts, disclosures and consents.
 * Revoking a consent and erasing change that report in place, so later reports and exports show
 * the result. An import only counts the saved entries in the uploaded file and leaves the report
 * as it is. The last erased kinds, export bytes and import file name are kept in members, and a
 * refused request changes none of this.
 */
#include "privacy_store.h"

#include "multipart.h"
#include "zip_archive.h"

#include <QDateTime>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

AuthAnswer privacyInvalid(const char *detail) { return authError(422, "validation_failed", QString::fromUtf8(detail)); }

// UTC in whole seconds with a final Z, the same form as the seeded times.
std::string privacyNowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString(); }

// The count keys each erasure kind empties in the report.
std::vector<std::pair<const char *, bool>> countsOf(const QString &kind)
{
    // (key, inside "profile")
    if (kind == QLatin1String("search_history"))
        return {{"search_history", false}};
    if (kind == QLatin1String("documents"))
        return {{"documents", false}};
    // Empties the whole opportunities count, 320 to 0 in the seeded report, while "saved" stays at
    // 9.
    if (kind == QLatin1String("unsaved_opportunities"))
        return {{"opportunities", false}};
    if (kind == QLatin1String("notifications"))
        return {{"notifications", false}};
    if (kind == QLatin1String("profile_details"))
        return {{"education", true}, {"experiences", true}, {"skills", true}};
    // Reached by "automation" and "logs", which erase accepts although the report has no count for
    // them.
    return {};
}

} // namespace

PrivacyDouble::PrivacyDouble()
{
    // The seed holds consents in both states: three granted, and "c-sync" already withdrawn with
    // its revoked_at.
    report = json::object{
        {"stored",
         {{"search_history", 14},
          {"opportunities", 320},
          {"saved", 9},
          {"documents", 3},
          {"generated_documents", 2},
          {"notifications", 27},
          {"profile", {{"education", 2}, {"experiences", 4}, {"skills", 11}}}}},
        {"vault_bytes", 3355443},
        {"disclosures",
         json::array{json::object{{"recipient", "Cloud AI service"},
                                  {"data_category", "profile summary"},
                                  {"disclosed_at", "2026-11-03T09:12:00Z"},
                                  {"byte_count", 2048}}}},
        {"consents",
         json::array{
             json::object{{"id", "c-terms"}, {"purpose", "terms"}, {"granted", true}, {"granted_at", "2026-10-01T08:00:00Z"}},
             json::object{{"id", "c-privacy"}, {"purpose", "privacy_policy"}, {"granted", true},
                          {"granted_at", "2026-10-01T08:00:00Z"}},
             json::object{{"id", "c-ai"}, {"purpose", "ai_remote_processing"}, {"target", "Cloud AI service"},
                          {"granted", true}, {"granted_at", "2026-11-03T09:10:00Z"}},
             json::object{{"id", "c-sync"}, {"purpose", "sync"}, {"granted", false},
                          {"granted_at", "2026-10-02T10:00:00Z"}, {"revoked_at", "2026-10-20T18:30:00Z"}}}}};
}

const QStringList &PrivacyDouble::erasureKinds()
{
    // The list erase checks against. A new kind that empties a count needs an entry here and in
    // countsOf.
    static const QStringList kinds{QStringLiteral("search_history"), QStringLiteral("documents"),
                                   QStringLiteral("unsaved_opportunities"), QStringLiteral("notifications"),
                                   QStringLiteral("profile_details"), QStringLiteral("automation"),
                                   QStringLiteral("logs")};
    return kinds;
}

AuthAnswer PrivacyDouble::privacyReport() const { return {200, report, {}, 0}; }

AuthAnswer PrivacyDouble::revokeConsent(const QString &id)
{
    auto *consents = report.if_contains("consents");
    if (consents && consents->is_array())
        for (auto &consent : consents->get_array()) {
            if (!consent.is_object())
                continue;
            auto &c = consent.get_object();
            if (const auto *cid = c.if_contains("id"); cid && cid->is_string() && cid->get_string() == id.toStdString()) {
                // Revoking twice is no error: the second call answers 200 again and moves
                // revoked_at forward. The answer is the changed consent alone, not the report.
                c["granted"] = false;
                c["revoked_at"] = privacyNowIso();
                return {200, c, {}, 0};
            }
        }
    return authError(404, "not_found", QStringLiteral("no such consent"));
}

AuthAnswer PrivacyDouble::erase(const json::value &body)
{
    // A body that is not an object leaves both pointers null and is refused at the first check.
    const auto *o = body.if_object();
    const auto *kinds = o ? o->if_contains("kinds") : nullptr;
    const auto *confirmation = o ? o->if_contains("confirmation") : nullptr;
    // An exact match, so "erase" is refused. It is checked before the kinds, so a request lacking
    // both hears about the confirmation.
    if (!confirmation || !confirmation->is_string() || confirmation->get_string() != "ERASE")
        return privacyInvalid("the confirmation must be ERASE");
    if (!kinds || !kinds->is_array() || kinds->get_array().empty())
        return privacyInvalid("\"kinds\" must be a list of kinds");
    QStringList chosen;
    // The whole list is checked before any count changes: ["documents", "other"] is refused and
    // documents stays at 3.
    for (const auto &kind : kinds->get_array()) {
        if (!kind.is_string() || !erasureKinds().contains(QString::fromUtf8(kind.get_string().c_str())))
            return privacyInvalid("unknown kind");
        chosen << QString::fromUtf8(kind.get_string().c_str());
    }
    lastErasedKinds = chosen;
    auto *stored = report.if_contains("stored");
    for (const QString &kind : chosen)
        for (const auto &[key, inProfile] : countsOf(kind)) {
            // A report without a "stored" object is left alone, and the erasure still answers 200.
            if (!stored || !stored->is_object())
                continue;
            if (!inProfile) {
                stored->get_object()[key] = 0;
            } else if (auto *profile = stored->get_object().if_contains("profile"); profile && profile->is_object()) {
                profile->get_object()[key] = 0;
            }
        }
    // Echoes the kinds as they were sent, in the same order and with any repeats.
    return {200, json::object{{"erased", kinds->get_array()}}, {}, 0};
}

AuthAnswer PrivacyDouble::exportPersonalData()
{
    // Taken from the report as it stands now, so earlier erasures and revocations are in the
    // export.
    const QByteArray data = QByteArray::fromStdString(json::serialize(report));
    lastExport = makeZip({{QStringLiteral("tessaryn-data.json"), data},
                          {QStringLiteral("README.txt"),
                           QByteArrayLiteral("Everything this profile stores, as JSON. Made by the engine double.\n")}});
    return {200, {}, lastExport, 0};
}

AuthAnswer PrivacyDouble::importJson(const QByteArray &contentType, const QByteArray &body)
{
    // The first part named "file" settles the answer, good or bad; parts before it under other
    // names are skipped.
    for (const FormPart &part : parseMultipart(contentType, body)) {
        if (part.name != QLatin1String("file"))
            continue;
        json::error_code ec;
        // The view carries its length, as the part need not be zero-terminated text, and the error
        // code makes malformed JSON a 422 instead of an exception.
        const json::value parsed = json::parse(std::string_view(part.data.constData(), std::size_t(part.data.size())), ec);
        if (ec || !parsed.is_object())
            return privacyInvalid("the file is not a JSON export");
        lastImportName = part.fileName;
        // A "saved" list of three entries gives 3; a missing one, or one that is not a list,
        // counts as 0 and is no error.
        std::int64_t saved = 0;
        if (const auto *list = parsed.get_object().if_contains("saved"); list && list->is_array())
            saved = std::int64_t(list->get_array().size());
        if (omitSavedCount)
            return {200, json::object{{"imported", true}}, {}, 0};
        return {200, json::object{{"saved", saved}}, {}, 0};
    }
    // Reached when the body has no parts at all or none named "file".
    return privacyInvalid("no file");
}

} // namespace tsy::enginedouble
