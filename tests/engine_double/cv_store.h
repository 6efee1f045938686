// The CV paths of the double: the open profile's documents with their versions, created blank,
// from the open profile or with a body; small real PDF and DOCX exports; the reading of an
// uploaded PDF, DOCX or text file into a proposal; the tailoring to one of the saved opportunities. Independent of HTTP: a method per path.
#pragma once

#include "multipart.h"

#include <QByteArray>
#include <QString>

#include <boost/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace tsy::enginedouble {

struct CvAnswer {
    int status = 200;
    boost::json::value json = boost::json::object{};
    std::optional<QByteArray> bytes; // a file's bytes instead of JSON
    QByteArray contentType;
};

class CvDouble {
public:
    CvDouble();

    struct Version {
        int number = 1;
        QString origin; // "created", "manual", "restored_from_<n>", …
        QString createdAt;
        boost::json::object data;
        bool integrityOk = true;
    };
    struct Document {
        QString id;
        QString title;
        QString templateId;
        QString language;
        QString updatedAt;
        boost::json::object data;
        std::vector<Version> versions;
    };

    // What "source": "profile" copies: the open profile as a CV's data (cv_routes.cpp makes it from
    // the profile store); an empty CV without it.
    std::function<boost::json::object()> profileData;
    // The CV data of a profile as GET /profile answers it, the account's e-mail beside it.
    static boost::json::object cvDataOf(const boost::json::object &profile, const QString &email);
    // The proposal POST /cv/import-file answers with; none: read from the file's text.
    std::optional<boost::json::value> proposalOverride;
    // What GET …/quality, …/versions and …/compare answer instead of what the double works
    // out, and the `report` of a tailoring (null: an answer without one).
    std::optional<boost::json::value> qualityOverride;
    std::optional<boost::json::value> versionsOverride;
    std::optional<boost::json::value> comparisonOverride;
    std::optional<boost::json::value> tailorReportOverride;
    // The saved items a CV can be tailored to, as GET /tracking/saved lists them (cv_routes.cpp
    // gives the tracking store's); none without it.
    std::function<boost::json::array()> savedItems;

    const std::vector<Document> &documents() const { return documents_; }
    Document *find(const QString &id);

    CvAnswer list() const;
    CvAnswer create(const boost::json::value &body);
    CvAnswer get(const QString &id) const;
    CvAnswer update(const QString &id, const boost::json::value &body);
    CvAnswer remove(const QString &id);
    CvAnswer exportAs(const QString &id, const QString &format) const;
    CvAnswer importFile(const std::vector<FormPart> &parts) const;
    CvAnswer preview(const QString &id) const;
    CvAnswer quality(const QString &id) const;
    CvAnswer versions(const QString &id) const;
    CvAnswer compare(const QString &id, int a, int b) const;
    CvAnswer restore(const QString &id, int version);
    CvAnswer tailor(const QString &id, const boost::json::value &body);

    // --- the open profile's documents (profile_scopes.h): an empty object gives none
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

private:
    std::vector<Document> documents_;
    int nextId_ = 1;
};

} // namespace tsy::enginedouble
