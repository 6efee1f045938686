// Support and custom-work requests: the catalogue of request types, the request
// records, their readers, the /support calls and the two cells the help screen shows.
// Boost.JSON stays inside help_api.cpp.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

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

namespace tsy::help {

struct SupportCategory {
    QString id;
    QString labelFr;
    QString labelEn;
    bool business = false; // a request for paid work for an organisation
    bool operator==(const SupportCategory &) const = default;
};

// GET /support/catalogue.
struct SupportCatalogue {
    bool addressConfigured = false; // only the JSON value true counts
    std::vector<SupportCategory> categories;
    std::size_t unreadableCategories = 0; // categories whose entry could not be read
    QStringList orgTypes;           // each element in its text form
    QStringList attachmentTypes;    // extensions as the engine wrote them, with or without "."
    bool operator==(const SupportCatalogue &) const = default;
};

struct SupportAttachment {
    QString name;
    std::int64_t size = 0;
    bool operator==(const SupportAttachment &) const = default;
};

// One request as the engine returns it.
struct SupportRequest {
    std::optional<QString> id;
    std::optional<QString> category;
    QString contactName;
    QString contactEmail;
    std::optional<QString> orgName;
    std::optional<QString> orgType;
    QString subject;
    QString body;
    bool includeDiagnostics = false;
    std::optional<QString> status;
    bool sent = false;              // only the JSON value true counts
    std::optional<QString> createdAt;
    std::vector<SupportAttachment> attachments;
    bool operator==(const SupportRequest &) const = default;
};

// GET /support/requests/{id}/mailto.
struct MailtoLink {
    QString url;
    bool shortened = false;
    QStringList attachments;
};

// What POST and PUT /support/requests send, already trimmed and nulled as it goes out.
struct SupportRequestBody {
    QString category;
    QString contactName;
    QString contactEmail;
    std::optional<QString> orgName;
    std::optional<QString> orgType;
    QString subject;
    QString body;
    QString language; // "en" or "fr"
    bool includeDiagnostics = false;
};

SupportCatalogue readSupportCatalogue(const boost::json::object &json);
SupportRequest readSupportRequest(const boost::json::object &json);
// Item by item: a request that cannot be read is a failure of its own.
using SupportRequests = kit::ItemReads<SupportRequest>;
SupportRequests readSupportRequests(const boost::json::object &json);
MailtoLink readMailtoLink(const boost::json::object &json);

// The category's label in the language: its own label, else its id.
QString categoryLabel(const text::AppLocalizations &l, const SupportCategory &category);
QString deliveryStatusLabel(const text::AppLocalizations &l, const std::optional<QString> &status);
QString orgTypeLabel(const text::AppLocalizations &l, const QString &code);
// "12 KB": whole kibibytes rounded up, in both languages.
QString attachmentSizeText(std::int64_t bytes);
// The date part of an ISO time (before its first "T"); the whole text when it has none.
QString createdDateText(const std::optional<QString> &createdAt);
// A contact address the engine can answer: one "@", no blanks, and a domain whose last
// dot is followed by at least two characters ("a@b.co", not "a@b.c"). Blanks around it
// are ignored.
bool isValidSupportEmail(const QString &email);

namespace api {
using Client = std::shared_ptr<engine::EngineClient>;

QCoro::Task<SupportCatalogue> fetchSupportCatalogue(Client client);
QCoro::Task<SupportRequests> fetchSupportRequests(Client client);
QCoro::Task<SupportRequest> createSupportRequest(Client client, SupportRequestBody body);
QCoro::Task<SupportRequest> updateSupportRequest(Client client, QString id, SupportRequestBody body);
QCoro::Task<SupportRequest> sendSupportRequest(Client client, QString id);
QCoro::Task<MailtoLink> fetchMailtoLink(Client client, QString id);
QCoro::Task<SupportRequest> recordMailHandOff(Client client, QString id);
QCoro::Task<SupportRequest> createSupportAttachment(Client client, QString id, QByteArray bytes, QString fileName);
QCoro::Task<SupportRequest> deleteSupportAttachment(Client client, QString id, int index);
QCoro::Task<> deleteSupportRequest(Client client, QString id);
} // namespace api

extern const cells::FutureProvider<SupportCatalogue> supportCatalogueProvider;
extern const cells::FutureProvider<SupportRequests> supportRequestsProvider;

} // namespace tsy::help
