// The assisted application packet of the double: made afresh at every request from the saved
// item (its opportunity in the search catalogue, its application and checklist), the seeded
// profile (answers of every kind: texts, a number, lists) and the item's latest cover letter
// draft (else the built-in template); the letter as PDF; and the submission made by hand.
#pragma once

#include "drafts_store.h"
#include "search_store.h"
#include "tracking_store.h"

#include <QByteArray>
#include <QString>

#include <boost/json.hpp>

#include <optional>

namespace tsy::enginedouble {

class PacketDouble {
public:
    // The profile answers every packet carries.
    static boost::json::object seededAnswers();

    // POST /applications/packet {"saved_id"}: 404 for an unknown item, 422 without an id.
    SearchAnswer prepare(const SearchDouble &search, const TrackingDouble &tracking, const DraftsDouble &drafts,
                         const boost::json::object &body);
    // GET /applications/{saved id}/letter.pdf.
    SearchAnswer letterPdf(const SearchDouble &search, const TrackingDouble &tracking, const DraftsDouble &drafts,
                           const QString &savedId) const;

    // --- control (tests)
    // Keys answered as they are in every packet from now on (a key set to null is left out).
    void setKeys(const boost::json::object &keys);
    // Bytes answered as the letter PDF instead of the drawn letter; none: drawn again.
    void setLetterBytes(std::optional<QByteArray> bytes) { letterBytes_ = std::move(bytes); }
    // How many packets were prepared.
    int prepared() const { return prepared_; }

private:
    std::optional<boost::json::object> packetOf(const SearchDouble &search, const TrackingDouble &tracking,
                                                const DraftsDouble &drafts, const QString &savedId) const;

    boost::json::object overrides_;
    std::optional<QByteArray> letterBytes_;
    int prepared_ = 0;
};

} // namespace tsy::enginedouble
