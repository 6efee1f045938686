// The assisted application packet: what the engine prepares for applying by hand on the
// organisation's own site (the opportunity's essentials, the profile answers to copy, the
// application e-mail, the cover letter, the points to check and the checklist), its reader,
// its cell, and the calls of the packet page. Boost.JSON stays in packet_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace boost::json {
class object;
class value;
}

namespace tsy::engine {
class EngineClient;
}

namespace tsy::tracking {

struct PacketChecklistItem {
    QString label;
    bool done = false;
    bool operator==(const PacketChecklistItem &) const = default;
};

// One reusable detail: its answers key and its text (untrimmed; empty when missing).
struct PacketAnswer {
    QString key;
    QString text;
    bool operator==(const PacketAnswer &) const = default;
};

// The answer of POST /applications/packet.
struct ApplicationPacket {
    QString applicationId;
    QString title;
    QString organization;
    std::optional<QString> deadline;
    std::optional<QString> channel;
    std::optional<QString> officialUrl;
    std::vector<PacketAnswer> answers; // every reusable detail, in reusableDetailKeys order
    bool cvIntegrityFailed = false;    // integrity_ok given as false (or 0)
    QStringList cvIssues;
    std::optional<QString> letterTitle;
    QString letterContent;
    QStringList letterFlags;
    QStringList emailTo;
    QString emailSubject;
    QString emailBody;
    QStringList manualFields;
    bool criteriaUnpublished = false;  // criteria_published given as false (or 0)
    kit::ItemReads<PacketChecklistItem> checklist; // an item that cannot be read is a failure in its place
    bool operator==(const ApplicationPacket &) const = default;
};

// The answers keys of the reusable details, in the order they are shown.
extern const QStringList reusableDetailKeys;
QString reusableDetailLabel(const text::AppLocalizations &l, const QString &key);
// "Cover letter" / "Lettre de motivation", the title of a letter that has none.
QString defaultLetterTitle(const text::AppLocalizations &l);
// The letter's title, or the default one.
QString letterTitleOf(const text::AppLocalizations &l, const ApplicationPacket &packet);

// An answer's value as text: a text as it is, a number in its shortest form, a list of its
// elements' texts joined by ", ", nothing for a missing value or null.
QString packetAnswerText(const boost::json::value *value);

// Lenient: a missing object, list or text reads as empty; a value of the wrong type throws
// kit::JsonTypeError.
ApplicationPacket readApplicationPacket(const boost::json::object &json);

// The JSON text of the body recording a submission: {"status":"submitted"}, with
// "submission_ref" only when the reference is not blank (sent trimmed).
QByteArray submissionBody(const QString &reference);

namespace packetcalls {
// Each call prepares the packet afresh.
QCoro::Task<ApplicationPacket> preparePacket(std::shared_ptr<engine::EngineClient> client, QString savedId);
QCoro::Task<QByteArray> fetchLetterPdf(std::shared_ptr<engine::EngineClient> client, QString savedId);
QCoro::Task<> recordSubmission(std::shared_ptr<engine::EngineClient> client, QString applicationId, QString reference);
} // namespace packetcalls

// By saved opportunity id; every fetch prepares the packet again; dropped when unwatched,
// fetched again with a new engine client.
extern const cells::FutureFamily<QString, ApplicationPacket> applicationPacketProvider;

} // namespace tsy::tracking
