// The privacy paths of the double: the report of what the profile stores, the
// disclosures and consents, the withdrawal of a consent, the selective erasure, the
// personal-data export (a real ZIP archive) and the re-import of a JSON export.
// Independent of HTTP: each method takes the decoded request and gives the answer.
#pragma once

#include "auth_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>

namespace tsy::enginedouble {

class PrivacyDouble {
public:
    PrivacyDouble();

    // GET /privacy, answered as it is; tests change it in place.
    boost::json::object report;
    // The kinds POST /privacy/erase takes.
    static const QStringList &erasureKinds();

    // GET /privacy.
    AuthAnswer privacyReport() const;
    // POST /privacy/consents/<id>/revoke: the consent is no longer granted and gets its
    // revoked_at; 404 for an unknown id.
    AuthAnswer revokeConsent(const QString &id);
    // POST /privacy/erase {"kinds": [...], "confirmation": "ERASE"}: the counts of those kinds
    // go to 0; 422 for an unknown kind, an empty list or another confirmation.
    AuthAnswer erase(const boost::json::value &body);
    // POST /exports/personal-data: a ZIP archive of the report (tessaryn-data.json) and a
    // README.txt. The last archive answered stays in lastExport.
    AuthAnswer exportPersonalData();
    // POST /imports/json, multipart with the part "file": a JSON object whose "saved" list
    // holds the tracked opportunities; the answer {"saved": their number} (without the key
    // while omitSavedCount holds); 422 when the file is missing or not a JSON object.
    AuthAnswer importJson(const QByteArray &contentType, const QByteArray &body);

    QByteArray lastExport;
    QString lastImportName;
    QStringList lastErasedKinds;
    bool omitSavedCount = false;
};

} // namespace tsy::enginedouble
