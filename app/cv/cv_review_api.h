// What the engine derives from a saved CV, read by the editor's other tabs: its text
// preview, its quality scores and issues, its stored versions with their comparison and
// restore, and the tailoring of a new CV to a saved opportunity. Records only; the cells
// are keyed by the document id and describe the last saved state, never unsaved edits.
#pragma once

#include "cv/cv_api.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tsy::cv {

struct CvQualityIssue {
    QString severity; // "error", "warning" or anything else (a tip)
    QString message;
};

struct CvQualityReport {
    int completeness = 0; // 0..100, a fraction truncated; 0 when missing
    int clarity = 0;
    int atsReadability = 0;
    kit::ItemReads<CvQualityIssue> issues; // an issue that cannot be read is a failure in its place
    QString disclaimer;
};
CvQualityReport readCvQualityReport(const boost::json::object &json);

// One stored version; the first of a list is the current one.
struct CvVersion {
    int version = 1;
    QString origin;
    std::optional<QString> createdAt;
    QString diffSummary;
    bool integrityWarning = false; // integrity_ok false or 0: items not in the CV it came from
};
CvVersion readCvVersion(const boost::json::object &json);
using CvVersions = kit::ItemReads<CvVersion>;
CvVersions readCvVersions(const boost::json::object &json);
// The current version: the first item's number, 1 when there is none to read.
int cvCurrentVersion(const CvVersions &versions);

QString cvVersionOriginLabel(const text::AppLocalizations &l, const QString &origin);

// A key whose value is false or the number 0 (a check the engine says failed); a missing
// key or any other value is not a failure.
bool cvCheckFailed(const boost::json::object &json, std::string_view key);

// One section of a comparison of two versions.
struct CvComparisonSection {
    QString section;
    QStringList added;
    QStringList removed;
    QStringList changed;
    bool reordered = false;
    std::optional<QString> before; // present with its key; an object shows its non-empty values
    QString after;
};
std::vector<CvComparisonSection> readCvComparison(const boost::json::object &json);
// An object: the texts of its values that are not empty, joined with " · "; else the text form.
QString cvComparedValue(const boost::json::value &value);

// A saved opportunity a CV can be tailored to.
struct TailorTarget {
    QString id;
    QString title;
};
// The saved items whose opportunity has an id, in order.
std::vector<TailorTarget> readTailorTargets(const boost::json::object &json);

struct TailoringResult {
    QString cvId;                  // the new CV, opened by "Open"
    bool integrityWarning = false; // the report's integrity_ok false or 0
    QStringList matched;
    QStringList unmet;
};
TailoringResult readTailoringResult(const boost::json::object &json);

namespace api {
QCoro::Task<QString> fetchCvPreview(Client client, QString id);
QCoro::Task<CvQualityReport> fetchCvQuality(Client client, QString id);
QCoro::Task<CvVersions> fetchCvVersions(Client client, QString id);
// Version `a` against version `b`.
QCoro::Task<std::vector<CvComparisonSection>> fetchCvComparison(Client client, QString id, int a, int b);
QCoro::Task<> restoreCvVersion(Client client, QString id, int version);
QCoro::Task<TailoringResult> tailorCvDocument(Client client, QString id, QString opportunityId);
QCoro::Task<std::vector<TailorTarget>> fetchTailorTargets(Client client);
} // namespace api

extern const cells::FutureFamily<QString, QString> cvPreviewProvider;
extern const cells::FutureFamily<QString, CvQualityReport> cvQualityProvider;
extern const cells::FutureFamily<QString, CvVersions> cvVersionsProvider;
extern const cells::FutureProvider<std::vector<TailorTarget>> tailorTargetsProvider;

// The three cells of a document's derived tabs, after a save or a reload.
void invalidateCvDerived(cells::Container &container, const QString &id);

} // namespace tsy::cv
