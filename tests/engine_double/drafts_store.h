// The generated drafts of the double: per saved item, drafts written from a template of the
// seeded profile or "with AI" (which then carries integrity flags), each with its versions
// kept newest first, and their exports as PDF (QPdfWriter), DOCX (a minimal package made
// with libzip) or Markdown. The logic is independent of the HTTP server; drafts_routes.cpp
// serves it and in-process tests drive it directly.
#pragma once

#include "ai_store.h"
#include "search_store.h"
#include "tracking_store.h"

#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tsy::enginedouble {

class DraftsDouble {
public:
    // The purpose an AI draft needs consent for.
    static constexpr const char *kAiPurpose = "profile_to_ai";
    // The flags of every AI draft, as "code:value".
    static const QStringList &aiFlags();

    // --- the API (paths below /api/v1)
    // GET /saved/{id}/generated: {"items": [...]} in the order made.
    SearchAnswer list(const TrackingDouble &tracking, const QString &savedId) const;
    // POST /saved/{id}/generated {"doc_type", "language" ("en"|"fr"), "use_ai" (bool)}; 422 for
    // a body without them. `consent` is the AI store's answer for an AI draft: none when no
    // AI provider is on (409 ai_unavailable), else whether it may see the profile (403
    // ai_consent_required with purposes, provider_name and provider_id when not).
    using AiConsent = AiStore::ProviderConsent;
    SearchAnswer create(const TrackingDouble &tracking, const QString &savedId, const boost::json::object &body,
                        std::optional<AiConsent> consent);
    SearchAnswer document(const QString &id) const;
    // POST /generated/{id}/versions {"content"}: a new version, first of `versions`.
    SearchAnswer addVersion(const QString &id, const boost::json::object &body);
    // GET /generated/{id}/export?format=docx|pdf|md; 400 for another format.
    SearchAnswer exportAs(const QString &id, const QString &format) const;

    // --- inspection and control (tests)
    // The document as GET /generated/{id} answers it; none when unknown.
    std::optional<boost::json::object> documentRecord(const QString &id) const;
    // Every draft's id, in the order made.
    const std::vector<QString> &idsInOrder() const { return order_; }
    // Replaces keys of a draft's answers as they are ("doc_type", "title", "versions", …).
    void setDocumentKeys(const QString &id, const boost::json::object &keys);
    // The content of the newest version of the saved item's latest draft of `docType`; none
    // when there is no such draft.
    std::optional<QString> latestContent(const QString &savedId, const QString &docType) const;
    // The same draft's newest integrity flags.
    QStringList latestFlags(const QString &savedId, const QString &docType) const;

    // --- kept across restarts (store_files.cpp)
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

    // The bytes of the last export answered.
    const QByteArray &lastExport() const { return lastExport_; }

    // The built-in template of a type for an opportunity, in a language, signed with `signer`.
    static QString templateText(const QString &docType, const QString &language, const QString &title,
                                const QString &organization, const QString &signer = QString::fromLatin1(kDefaultSigner));

    // The name letters are signed with: what `signer` gives (the open profile's display name),
    // kDefaultSigner when it gives none or none is set.
    static constexpr const char *kDefaultSigner = "Ada Lovelace";
    void setSigner(std::function<QString()> signer) { signer_ = std::move(signer); }
    QString signer() const;

private:
    struct Draft {
        QString savedId;
        boost::json::object overrides; // keys answered as they are
        QString title;
        QString docType;
        QString updatedAt;
        boost::json::array versions; // newest first: {version, content, created_at, integrity_flags}
    };
    boost::json::object listItem(const QString &id, const Draft &draft) const;
    const Draft *latest(const QString &savedId, const QString &docType) const;

    std::function<QString()> signer_;
    std::map<QString, Draft> drafts_;
    mutable QByteArray lastExport_;
    std::vector<QString> order_;
    int next_ = 1;
};

} // namespace tsy::enginedouble
