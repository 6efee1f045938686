// The support paths of the double: the catalogue of request types, requests kept as
// drafts, attachments, sending (counted, so that a test sees each delivery) and the
// mail hand-off link. Independent of HTTP: a method per path gives the answer.
#pragma once

#include "multipart.h"

#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <vector>

namespace tsy::enginedouble {

struct SupportAnswer {
    int status = 200;
    boost::json::value json = boost::json::object{};
};

class SupportDouble {
public:
    SupportDouble();

    // GET /support/catalogue; tests change it in place.
    boost::json::object catalogue;
    QString recipient = QStringLiteral("support@example.com");
    // A send ends with this status: "provider_accepted" (sent) or "failed" (kept as a draft).
    QString sendOutcome = QStringLiteral("provider_accepted");
    // The hand-off link given instead of the built one (a test of a link that is no mailto).
    std::optional<QString> mailtoOverride;
    // Bodies longer than this are cut in the link, which then says it was shortened.
    int mailtoBodyLimit = 1500;

    int deliveries = 0; // successful sends
    int handOffs = 0;

    const std::vector<boost::json::object> &requests() const { return requests_; }
    boost::json::object *find(const QString &id);

    SupportAnswer list() const;
    SupportAnswer create(const boost::json::value &body);
    SupportAnswer update(const QString &id, const boost::json::value &body);
    SupportAnswer send(const QString &id);
    SupportAnswer mailto(const QString &id);
    SupportAnswer handOff(const QString &id);
    SupportAnswer addAttachment(const QString &id, const std::vector<FormPart> &parts);
    SupportAnswer removeAttachment(const QString &id, int index);
    SupportAnswer remove(const QString &id);

private:
    std::optional<SupportAnswer> checkBody(const boost::json::value &body) const;
    std::vector<boost::json::object> requests_;
    int nextId_ = 1;
};

} // namespace tsy::enginedouble
