/*
 * Makes the engine's /support calls and turns their JSON answers into the plain values the help
 * screen shows. A call builds its path, adds a body where it sends the fields of a request, awaits
 * the client and passes the answer to the matching reader. Every write except deleteSupportRequest
 * answers with the whole request, so a caller can replace its copy with the result. The label and
 * text helpers work on those values without calling the engine, and the two cells at the end wrap
 * the catalogue and list fetches.
 */
#include "help/help_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"

#include <QRegularExpression>

#include <boost/json.hpp>

namespace tsy::help {

namespace json = boost::json;

namespace {

// Only the JSON value true: a 1 or a "true" text does not count.
bool isTrue(const json::object &object, std::string_view key)
{
    const auto *value = object.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

// No value goes out as an explicit JSON null, so the key is still in the body; a present but empty
// text goes out as "".
json::value optionalText(const std::optional<QString> &text) { return text ? json::value(kit::jsonString(*text)) : json::value(nullptr); }

// Bodies are made outside the coroutines: g++ 12 mishandles initializer lists inside one.
json::value requestBody(const SupportRequestBody &body)
{
    json::object object;
    object["category"] = kit::jsonString(body.category);
    object["contact_name"] = kit::jsonString(body.contactName);
    object["contact_email"] = kit::jsonString(body.contactEmail);
    object["org_name"] = optionalText(body.orgName);
    object["org_type"] = optionalText(body.orgType);
    object["subject"] = kit::jsonString(body.subject);
    object["body"] = kit::jsonString(body.body);
    object["language"] = kit::jsonString(body.language);
    object["include_diagnostics"] = body.includeDiagnostics;
    return object;
}

// Only the id is escaped: "a/b" with "/send" gives /support/requests/a%2Fb/send. The rest is
// appended as it stands, so pass fixed text there, never engine data. An empty id or a dot segment
// throws from encodePathSegment.
QString requestPath(const QString &id, const char *rest = "")
{
    return QStringLiteral("/support/requests/") + engine::encodePathSegment(id) + QString::fromLatin1(rest);
}

} // namespace

SupportCatalogue readSupportCatalogue(const json::object &object)
{
    SupportCatalogue catalogue;
    catalogue.addressConfigured = isTrue(object, "address_configured");
    // Categories are read one by one, and the result is split below into the records that could be
    // read and a count of the others, so one bad entry does not lose the catalogue.
    const auto categories = kit::readEachIn<SupportCategory>(object, "categories", [](const json::object &item) {
        const json::object labels = kit::readMapOrEmpty(item, "labels");
        return SupportCategory{kit::readStringOr(item, "id"), kit::readStringOr(labels, "fr"), kit::readStringOr(labels, "en"),
                               isTrue(item, "business")};
    });
    catalogue.categories = kit::readRecords(categories);
    catalogue.unreadableCategories = kit::unreadableCount(categories);
    catalogue.orgTypes = kit::readStringList(object, "org_types");
    catalogue.attachmentTypes = kit::readStringList(object, "attachment_types");
    return catalogue;
}

SupportRequest readSupportRequest(const json::object &object)
{
    // The optional fields keep "not given" apart from an empty text; the plain ones do not make
    // that difference.
    SupportRequest request;
    request.id = kit::readString(object, "id");
    request.category = kit::readString(object, "category");
    request.contactName = kit::readStringOr(object, "contact_name");
    request.contactEmail = kit::readStringOr(object, "contact_email");
    request.orgName = kit::readString(object, "org_name");
    request.orgType = kit::readString(object, "org_type");
    request.subject = kit::readStringOr(object, "subject");
    request.body = kit::readStringOr(object, "body");
    request.includeDiagnostics = isTrue(object, "include_diagnostics");
    request.status = kit::readString(object, "status");
    request.sent = isTrue(object, "sent");
    request.createdAt = kit::readDate(object, "created_at");
    // An attachment without a readable size is still listed, with size 0.
    for (const json::object &item : kit::readMapList(object, "attachments"))
        request.attachments.push_back({kit::readStringOr(item, "name"), kit::readInt(item, "size").value_or(0)});
    return request;
}

SupportRequests readSupportRequests(const json::object &object)
{
    return kit::readEach<SupportRequest>(kit::readItems(object), readSupportRequest);
}

MailtoLink readMailtoLink(const json::object &object)
{
    return {kit::readStringOr(object, "url"), kit::readBool(object, "shortened"), kit::readStringList(object, "attachments")};
}

QString categoryLabel(const text::AppLocalizations &l, const SupportCategory &category)
{
    // There is no fallback to the other language: with labelFr filled and labelEn empty, the
    // English interface shows the id.
    const QString own = l.isEnglish() ? category.labelEn : category.labelFr;
    return own.isEmpty() ? category.id : own;
}

QString deliveryStatusLabel(const text::AppLocalizations &l, const std::optional<QString> &status)
{
    // No status becomes an empty text, which matches no code. It therefore ends at the draft
    // label, as does any code not listed here; a new engine status needs its own line.
    const QString s = status.value_or(QString());
    if (s == QLatin1String("provider_accepted"))
        return l.pick("Accepté par le service de messagerie", "Accepted by the mail service");
    if (s == QLatin1String("smtp_accepted"))
        return l.pick("Accepté par votre serveur de messagerie", "Accepted by your mail server");
    if (s == QLatin1String("handed_to_mail_client"))
        return l.pick("Ouvert dans votre messagerie (à envoyer depuis celle-ci)",
                      "Opened in your mail program (send it from there)");
    if (s == QLatin1String("failed"))
        return l.pick("Échec de l’envoi, gardé en brouillon", "Sending failed, kept as a draft");
    return l.pick("Brouillon, non envoyé", "Draft, not sent");
}

QString orgTypeLabel(const text::AppLocalizations &l, const QString &code)
{
    if (code == QLatin1String("individual"))
        return l.pick("Particulier", "Individual");
    if (code == QLatin1String("company"))
        return l.pick("Entreprise", "Company");
    if (code == QLatin1String("association"))
        return l.pick("Association", "Association");
    if (code == QLatin1String("ngo"))
        return l.pick("ONG", "NGO");
    if (code == QLatin1String("public_institution"))
        return l.pick("Institution publique", "Public institution");
    if (code == QLatin1String("school"))
        return l.pick("École ou université", "School or university");
    // Also the answer for an empty code and for codes that have no line above.
    return l.pick("Autre", "Other");
}

QString attachmentSizeText(std::int64_t bytes)
{
    // Adding 1023 before the integer division rounds up: 1 byte gives 1, 1024 give 1 and 1025 give
    // 2. Zero and negative sizes show as 0 KB.
    const std::int64_t kib = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    return QString::number(kib) + QStringLiteral(" KB");
}

QString createdDateText(const std::optional<QString> &createdAt)
{
    const QString text = createdAt.value_or(QString());
    // The text is cut, not parsed, so there is no time zone conversion: the day shown is the one
    // the engine wrote. No value gives an empty text.
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    return t < 0 ? text : text.left(t);
}

bool isValidSupportEmail(const QString &email)
{
    // Static, so the expression is built on the first call and reused. The trim below affects the
    // test alone; a caller that sends the address has to trim it itself.
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]{2,}$"));
    return pattern.match(email.trimmed()).hasMatch();
}

namespace api {

// The calls in this namespace take their arguments by value: the copies live in the coroutine, so
// the client and the texts stay valid across co_await even if the caller's own are gone. Nothing
// is caught here, so a failure in the client or a reader reaches whoever awaits the task.
QCoro::Task<SupportCatalogue> fetchSupportCatalogue(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/support/catalogue"));
    co_return readSupportCatalogue(answer);
}

QCoro::Task<SupportRequests> fetchSupportRequests(Client client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/support/requests"));
    co_return readSupportRequests(answer);
}

QCoro::Task<SupportRequest> createSupportRequest(Client client, SupportRequestBody body)
{
    const json::object answer = co_await client->postJson(QStringLiteral("/support/requests"), requestBody(body));
    co_return readSupportRequest(answer);
}

QCoro::Task<SupportRequest> updateSupportRequest(Client client, QString id, SupportRequestBody body)
{
    // The full set of fields is sent, not just the changed ones, so fill the body completely: an
    // orgName left unset goes out as null.
    const json::object answer = co_await client->putJson(requestPath(id), requestBody(body));
    co_return readSupportRequest(answer);
}

QCoro::Task<SupportRequest> sendSupportRequest(Client client, QString id)
{
    // Sent without a body, so edits must be stored with updateSupportRequest first. The outcome is
    // in the returned record's sent and status.
    const json::object answer = co_await client->postJson(requestPath(id, "/send"));
    co_return readSupportRequest(answer);
}

QCoro::Task<MailtoLink> fetchMailtoLink(Client client, QString id)
{
    // Only reads the link. The hand-off to the mail program is reported separately, through
    // recordMailHandOff.
    const json::object answer = co_await client->getJson(requestPath(id, "/mailto"));
    co_return readMailtoLink(answer);
}

QCoro::Task<SupportRequest> recordMailHandOff(Client client, QString id)
{
    const json::object answer = co_await client->postJson(requestPath(id, "/handoff"));
    co_return readSupportRequest(answer);
}

QCoro::Task<SupportRequest> createSupportAttachment(Client client, QString id, QByteArray bytes, QString fileName)
{
    const json::object answer = co_await client->uploadFile(requestPath(id, "/attachments"), bytes, fileName);
    co_return readSupportRequest(answer);
}

QCoro::Task<SupportRequest> deleteSupportAttachment(Client client, QString id, int index)
{
    // The attachment is addressed by number, not by name, so take the next index from the returned
    // request and not from an older copy. The number needs no escaping: index 0 ends the path with
    // /attachments/0.
    const json::object answer = co_await client->deleteJson(requestPath(id, "/attachments/") + QString::number(index));
    co_return readSupportRequest(answer);
}

QCoro::Task<> deleteSupportRequest(Client client, QString id) { co_await client->deleteRequest(requestPath(id)); }

} // namespace api

const cells::FutureProvider<SupportCatalogue> supportCatalogueProvider{
    "supportCatalogue", [](cells::Ref ref) { return api::fetchSupportCatalogue(engine::requireEngineClient(ref)); },
    cells::AutoDispose};
// Unlike operationsProvider, this body listens to no engine event, so a create, update, send or
// delete above does not refresh the list by itself; the code that makes the change has to
// invalidate the cell.
const cells::FutureProvider<SupportRequests> supportRequestsProvider{
    "supportRequests", [](cells::Ref ref) { return api::fetchSupportRequests(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

} // namespace tsy::help
