// The CV imports of the double: a CV file read into candidate profile items, each reviewed
// (accepted, edited or rejected) and the kept ones added to the profile. The file's text (a
// DOCX's paragraphs, a PDF's text, a TXT as UTF-8: document_text.h) gives one item per line
// "<type>: <values>"; a file that cannot be read is refused. Independent of HTTP: a method per
// path; the profile side is handed in by the routes.
#pragma once

#include "ai_store.h"
#include "auth_store.h"
#include "multipart.h"

#include <QString>

#include <boost/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace tsy::enginedouble {

class CvImportDouble {
public:
    // The purpose an upload with AI needs the consent of.
    static constexpr const char *kAiPurpose = "cv_parsing_ai";

    // Whether the provider that would read the CV with AI may see it; none when none is on.
    using AiConsent = AiStore::ProviderConsent;

    // What "Add to profile" hands the profile: an item's type and its values, as reviewed.
    struct KeptItem {
        QString type;
        boost::json::object payload;
    };
    // Adds the kept items to the profile; the number added.
    using AddToProfile = std::function<int(const std::vector<KeptItem> &)>;

    // POST /cv-imports (multipart: "file", "keep_file", "use_ai" as "true" or "false"). 422
    // "file_empty" or "file_type_mismatch" for a file whose text cannot be read.
    AuthAnswer upload(const std::vector<FormPart> &parts, std::optional<AiConsent> consent);
    // PUT /cv-imports/<id>/items/<item id> {"decision", "payload"?}: the import as it is now. A
    // payload other than the one extracted makes an accepted item "edited".
    AuthAnswer decide(const QString &importId, const QString &itemId, const boost::json::value &body);
    // POST /cv-imports/<id>/apply: {"applied": n}; the import is done with.
    AuthAnswer apply(const QString &importId, const AddToProfile &add);
    // DELETE /cv-imports/<id>.
    AuthAnswer discard(const QString &importId);

    // --- control (tests)
    // The next upload, apply or discard ("upload", "apply", "discard") answers this error.
    void failNext(const QString &action, int status, QString code);
    // The next upload answers these items (each given its id, and "pending" when it has no decision).
    void setNextItems(boost::json::array items) { nextItems_ = std::move(items); }
    // The next import gets this id instead of one of the double's.
    void setNextId(QString id) { nextId_ = std::move(id); }

    // The imports held, for tests: each as its answer.
    const std::vector<boost::json::object> &imports() const { return imports_; }
    // Whether an upload kept its file, by import id.
    bool keptFile(const QString &importId) const;

private:
    std::optional<AuthAnswer> takeFailure(const QString &action);
    boost::json::object *find(const QString &importId);

    std::vector<boost::json::object> imports_;
    std::vector<std::pair<QString, std::pair<int, QString>>> failures_;
    std::optional<boost::json::array> nextItems_;
    std::optional<QString> nextId_;
    int counter_ = 1;
};

// Items read from a CV's text, one per line "<type>: <values>" (values split at "|"; for
// skills at ","); lines of another shape are passed over. Exposed for the double's tests.
boost::json::array cvItemsFromText(const QString &text);

} // namespace tsy::enginedouble
