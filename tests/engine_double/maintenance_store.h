// The backup and maintenance paths of the double: the list of backups and their
// settings, making, checking, restoring and deleting one, the storage report, the
// integrity check, the optimisation and the log export (a real ZIP archive).
// Independent of HTTP: each method takes the decoded request and gives the answer.
//
// The answers of the two checks (see README.md, "Backups and maintenance"):
//   POST /backups/<id>/verify → {"status": "ok" | "corrupted" | …, "problems": [problem]}
//   GET /maintenance/integrity → {"status": "ok" | "problems", "problems": [problem]}
//   problem = {"check": "archive" | "database" | "foreign_keys" | "search_index", "detail": text}
#pragma once

#include "auth_store.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <boost/json.hpp>

#include <functional>
#include <optional>

namespace tsy::enginedouble {

class MaintenanceDouble {
public:
    MaintenanceDouble();

    // What GET /backups answers; tests change them in place.
    boost::json::array backups;
    boost::json::object settings;
    // What GET /maintenance/storage answers; backups_bytes is the sum of the backups' sizes
    // unless set here.
    boost::json::object storage;
    // Problems the integrity check reports; none: "ok".
    boost::json::array integrityProblems;
    // Backups whose check finds them damaged.
    QSet<QString> corruptedBackups;
    // When set, a restore needs this password instead of the profile's.
    std::optional<QString> restorePassword;

    AuthAnswer listBackups() const;
    // POST /backups: a new manual backup, first in the list.
    AuthAnswer createBackup();
    AuthAnswer deleteBackup(const QString &id);
    // POST /backups/<id>/restore {"password", "confirmation": "RESTORE"}: a "pre_restore"
    // backup is made first, and the backup's status becomes "restored". The password must be
    // restorePassword when set, else the open profile's (`profilePassword` tells whether a text
    // is it; none: any text goes, as for a double with no profile).
    AuthAnswer restoreBackup(const QString &id, const boost::json::value &body,
                             const std::function<bool(const QString &)> &profilePassword = {});
    // POST /backups/<id>/verify: "ok", or "corrupted" with its problem for a damaged one;
    // the backup's status becomes that status. 409 "backup_unavailable" when it is not available.
    AuthAnswer verifyBackup(const QString &id);
    // PUT /backups/settings {"auto_enabled": bool}.
    AuthAnswer setAutoBackup(const boost::json::value &body);
    AuthAnswer storageUsage() const;
    AuthAnswer integrity() const;
    AuthAnswer optimize();
    // GET /maintenance/logs: a ZIP archive of redacted logs; the last one stays in lastLogs.
    AuthAnswer logs();

    int restores = 0;
    int optimisations = 0;
    QByteArray lastLogs;

private:
    boost::json::object *find(const QString &id);
    int nextId_ = 1;
};

} // namespace tsy::enginedouble
