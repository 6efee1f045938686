// The Privacy tab's records, their readers and its engine calls: the report of what the
// profile stores, the disclosures and consents, the withdrawal of a consent, the
// personal-data export and re-import, and the selective erasure. Boost.JSON stays in
// privacy_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace boost::json {
class object;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::settings {

// One line of "Stored data": the key of its count, whether it sits in stored.profile,
// and its label.
struct StoredDataCount {
    const char *key;
    bool inProfile;
    const char *fr;
    const char *en;
};
const std::vector<StoredDataCount> &storedDataCounts();

struct Disclosure {
    QString recipient;
    QString dataCategory;
    std::optional<QString> disclosedAt;
    std::int64_t byteCount = 0;
    bool operator==(const Disclosure &) const = default;
};

struct Consent {
    QString id;
    QString purpose;
    std::optional<QString> target;
    bool granted = false;
    std::optional<QString> grantedAt;
    std::optional<QString> revokedAt;
    bool operator==(const Consent &) const = default;
    // The terms of use and the privacy policy stand as long as the account does.
    bool withdrawable() const;
};

// GET /privacy, read leniently: a missing count is 0.
struct PrivacyReport {
    // The counts of storedDataCounts(), in that order.
    std::vector<std::int64_t> counts;
    std::int64_t vaultBytes = 0;
    // Read item by item: one that cannot be read is a failure in its place.
    kit::ItemReads<Disclosure> disclosures;
    kit::ItemReads<Consent> consents;
    bool operator==(const PrivacyReport &) const = default;
};

// A value of the wrong type throws kit::JsonTypeError.
PrivacyReport readPrivacyReport(const boost::json::object &json);

// "Terms of use", "Privacy", "Processing by an AI service", "Synchronisation", or the purpose itself.
QString consentPurposeLabel(const QString &purpose);

struct ErasureKind {
    const char *kind;
    const char *fr;
    const char *en;
};
const std::vector<ErasureKind> &erasureKinds();

namespace api {
using Client = std::shared_ptr<engine::EngineClient>;

QCoro::Task<PrivacyReport> fetchPrivacyReport(Client client);
// POST /privacy/consents/<id>/revoke, the id encoded as one path segment; an empty id
// throws before anything is sent.
QCoro::Task<> deleteConsent(Client client, QString consentId);
// The archive's bytes.
QCoro::Task<QByteArray> exportPersonalData(Client client);
// The number of tracked opportunities imported (0 when the answer does not say).
QCoro::Task<std::int64_t> importJsonExport(Client client, QByteArray fileBytes, QString fileName);
QCoro::Task<> eraseSelectedData(Client client, QStringList kinds);
} // namespace api

// Dropped when the tab goes, so each showing reads again.
extern const cells::FutureProvider<PrivacyReport> privacyReportProvider;

} // namespace tsy::settings
