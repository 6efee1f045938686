/*
 * Keeps support requests in memory as JSON objects, newest first, and answers each call with a
 * status and a body, so a refusal is an ordinary return value. Calls on one request look it up
 * first, then check its state and the input before they write, so a refused call leaves it as it
 * was. A request starts as a draft; once its "sent" flag is true, updating, sending and adding
 * files are refused. The catalogue also serves as the rules: categories, accepted file types and
 * the address flag are read from it at each call.
 */
#include "support_store.h"
#include "answer_json.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {


// The status stands in the body as well as in the answer itself, so a client that reads only the
// JSON still sees it.
SupportAnswer error(int status, const char *code, const char *detail)
{
    return {status, json::object{{"code", code}, {"status", status}, {"detail", detail}}};
}

SupportAnswer notFound() { return error(404, "not_found", "no such support request"); }

json::object category(const char *id, const char *fr, const char *en, bool business)
{
    return {{"id", id}, {"labels", json::object{{"en", en}, {"fr", fr}}}, {"business", business}};
}

// A missing flag or one that is not a boolean counts as not sent.
bool isSent(const json::object &request)
{
    const auto *sent = request.if_contains("sent");
    return sent && sent->is_bool() && sent->get_bool();
}

} // namespace

SupportDouble::SupportDouble()
{
    catalogue = json::object{
        {"address_configured", true},
        {"categories", json::array{category("support", "Assistance", "Support", false),
                                   category("bug", "Signaler un bogue", "Report a bug", false),
                                   category("feature", "Proposer une fonctionnalité", "Suggest a feature", false),
                                   category("custom_work", "Travaux sur mesure", "Custom work", true)}},
        {"org_types", json::array{"individual", "company", "association", "ngo", "public_institution", "school", "other"}},
        {"attachment_types", json::array{".pdf", ".docx", ".png", ".jpg", "txt"}}};
}

// The pointer leads into the vector, so it must not be used after a request was added or removed.
// Null for an unknown id.
json::object *SupportDouble::find(const QString &id)
{
    for (auto &request : requests_)
        if (textAt(request, "id") == id)
            return &request;
    return nullptr;
}

SupportAnswer SupportDouble::list() const
{
    json::array items;
    for (const auto &request : requests_)
        items.push_back(request);
    return {200, json::object{{"items", std::move(items)}}};
}

// Nothing returned means the body is accepted. Checks run in a fixed order and stop at the first
// failure, so an unknown category is reported before an empty subject, and that before a bad
// address.
std::optional<SupportAnswer> SupportDouble::checkBody(const json::value &body) const
{
    const auto *o = body.if_object();
    if (!o)
        return error(422, "support_fields_required", "a JSON object is required");
    // Two flags, because a category that is not for business is still a known one.
    bool known = false;
    bool business = false;
    for (const auto &c : catalogue.at("categories").as_array())
        if (textAt(c.as_object(), "id") == textAt(*o, "category")) {
            known = true;
            business = c.as_object().at("business").as_bool();
        }
    if (!known)
        return error(422, "support_category_invalid", "unknown category");
    // Text made only of spaces counts as empty.
    for (const char *key : {"contact_name", "contact_email", "subject", "body"})
        if (textAt(*o, key).trimmed().isEmpty())
            return error(422, "support_fields_required", "a required field is empty");
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]{2,}$"));
    if (!email.match(textAt(*o, "contact_email")).hasMatch())
        return error(422, "support_email_invalid", "the contact address is not valid");
    // A null organisation field counts as absent, so a form may send both keys as null with any
    // category.
    if (!business && ((o->contains("org_name") && !o->at("org_name").is_null())
                      || (o->contains("org_type") && !o->at("org_type").is_null())))
        return error(422, "support_org_type_invalid", "organisation fields belong to business requests");
    return std::nullopt;
}

SupportAnswer SupportDouble::create(const json::value &body)
{
    if (auto refused = checkBody(body))
        return *refused;
    // The body is known to be an object since checkBody let it through. It is copied first and the
    // fields the server owns are set over it, so an "id", "status" or "sent" from the client does
    // not stand.
    json::object request = body.as_object();
    request["id"] = jsonText(QStringLiteral("req-%1").arg(nextId_++));
    request["status"] = "draft";
    request["sent"] = false;
    request["created_at"] = jsonText(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    request["attachments"] = json::array{};
    // Put at the front, which gives list its order with the newest request first.
    requests_.insert(requests_.begin(), request);
    return {200, request};
}

SupportAnswer SupportDouble::update(const QString &id, const json::value &body)
{
    auto *request = find(id);
    if (!request)
        return notFound();
    // Comes before the body check, so a sent request answers 409 even when the new body is wrong
    // too.
    if (isSent(*request))
        return error(409, "support_request_sent", "the request was already sent");
    if (auto refused = checkBody(body))
        return *refused;
    // Keys that the body leaves out keep their stored value. The required fields cannot be left
    // out, though, because checkBody judges the body alone and not the merged request.
    for (const auto &kv : body.as_object())
        (*request)[kv.key()] = kv.value();
    return {200, *request};
}

SupportAnswer SupportDouble::send(const QString &id)
{
    auto *request = find(id);
    if (!request)
        return notFound();
    if (isSent(*request))
        return error(409, "support_request_sent", "the request was already sent");
    if (!catalogue.at("address_configured").as_bool())
        return error(409, "support_address_missing", "this build has no support address");
    // A failed send leaves "sent" false, so the same request can be changed and sent again. Any
    // other outcome text is stored as the status and counts as a delivery.
    if (sendOutcome == QLatin1String("failed")) {
        (*request)["status"] = "failed";
        (*request)["sent"] = false;
    } else {
        ++deliveries;
        (*request)["status"] = jsonText(sendOutcome);
        (*request)["sent"] = true;
    }
    return {200, *request};
}

SupportAnswer SupportDouble::mailto(const QString &id)
{
    auto *request = find(id);
    if (!request)
        return notFound();
    QString body = textAt(*request, "body");
    // The limit counts UTF-16 units before encoding. With 1500, a body of 1500 goes in whole and
    // one of 1501 loses its last unit and sets "shortened"; the link itself grows further, as "é"
    // becomes "%C3%A9".
    const bool shortened = body.size() > mailtoBodyLimit;
    if (shortened)
        body = body.left(mailtoBodyLimit);
    // Every field percent-encoded, so that no "&", "=", "#" or line break of the
    // user's text can start another field of the link.
    const QString url = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(recipient, "@"))
                        + QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(textAt(*request, "subject")))
                        + QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    // The link carries only a recipient, subject and body, so the names of the files are given
    // beside it.
    json::array names;
    for (const auto &a : request->at("attachments").as_array())
        names.push_back(a.as_object().at("name"));
    // An override replaces the link alone; "shortened" and the names still describe the request.
    return {200, json::object{{"url", jsonText(mailtoOverride.value_or(url))}, {"shortened", shortened}, {"attachments", names}}};
}

SupportAnswer SupportDouble::handOff(const QString &id)
{
    auto *request = find(id);
    if (!request)
        return notFound();
    // Counted apart from deliveries. As "sent" is false afterwards, the request can still be
    // changed or sent from here.
    ++handOffs;
    (*request)["status"] = "handed_to_mail_client";
    (*request)["sent"] = false;
    return {200, *request};
}

SupportAnswer SupportDouble::addAttachment(const QString &id, const std::vector<FormPart> &parts)
{
    auto *request = find(id);
    if (!request)
        return notFound();
    if (isSent(*request))
        return error(409, "support_request_sent", "the request was already sent");
    // When several parts are named "file", the last one is taken.
    const FormPart *file = nullptr;
    for (const auto &part : parts)
        if (part.name == QLatin1String("file"))
            file = &part;
    if (!file)
        return error(422, "support_fields_required", "no file part");
    if (file->data.isEmpty())
        return error(422, "file_empty", "the file is empty");
    // Text after the last dot, in lower case: "CV.Final.PDF" gives "pdf". A name without a dot is
    // compared whole.
    const QString suffix = file->fileName.section(QLatin1Char('.'), -1).toLower();
    bool accepted = false;
    // Dots are dropped from the catalogue's entries before comparing, so ".pdf" and "txt" both
    // work as written there.
    for (const auto &type : catalogue.at("attachment_types").as_array())
        if (QString::fromStdString(std::string(type.as_string())).remove(QLatin1Char('.')) == suffix)
            accepted = true;
    if (!accepted)
        return error(422, "support_attachment_type", "this kind of file is not accepted");
    auto &attachments = (*request)["attachments"].as_array();
    // Tested before adding: with four files a fifth still goes in, and the next is refused.
    if (attachments.size() >= 5)
        return error(422, "support_attachment_limit", "at most 5 files");
    // Only the name and size are kept; the file's content is dropped.
    attachments.push_back(json::object{{"name", jsonText(file->fileName)}, {"size", file->data.size()}});
    return {200, *request};
}

SupportAnswer SupportDouble::removeAttachment(const QString &id, int index)
{
    auto *request = find(id);
    if (!request)
        return notFound();
    auto &attachments = (*request)["attachments"].as_array();
    // A negative index is caught before the cast to an unsigned type.
    if (index < 0 || std::size_t(index) >= attachments.size())
        return error(404, "not_found", "no such attachment");
    // Files behind the removed one move down, so what was index 1 becomes index 0 and a client
    // must take its indexes from the new answer.
    attachments.erase(attachments.begin() + index);
    return {200, *request};
}

SupportAnswer SupportDouble::remove(const QString &id)
{
    // Goes through the vector itself instead of calling find, since erasing needs an iterator.
    // Sent requests can be removed as well as drafts.
    for (auto it = requests_.begin(); it != requests_.end(); ++it)
        if (textAt(*it, "id") == id) {
            requests_.erase(it);
            return {200, json::object{{"ok", true}}};
        }
    return notFound();
}

} // namespace tsy::enginedouble
