/*
 * Joins the search catalogue, the tracking store and the drafts store into one JSON packet for a
 * saved item. Both prepare and letterPdf go through packetOf, so the PDF is drawn from the same
 * letter the packet carries, replaced keys included. Only the replaced keys, the fixed letter
 * bytes and the count of prepared packets last from one call to the next. A saved id unknown to
 * the tracking store ends in a 404 on either path.
 */
#include "packet_store.h"

#include "answer_json.h"
#include "pdf_document.h"

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

SearchAnswer notFound(const char *what) { return searchError(404, "not_found", QStringLiteral("no such %1").arg(QLatin1String(what))); }

// Null when the catalogue has no such id; packetOf then falls back on the copy inside the saved
// record.
const json::object *catalogueItem(const SearchDouble &search, const QString &opportunityId)
{
    for (const auto &item : search.opportunities())
        if (textAt(item, "id") == opportunityId)
            return &item;
    return nullptr;
}

} // namespace

json::object PacketDouble::seededAnswers()
{
    return json::object{{"full_name", "Ada Lovelace"},
                        {"headline", "Data analyst"},
                        {"email", "ada@example.org"},
                        {"phone", "+33 6 12 34 56 78"},
                        {"city", "Lyon"},
                        {"country", "France"},
                        {"highest_education", "Master's degree"},
                        {"experience_years", 4},
                        {"languages", json::array{"French", "English"}},
                        {"links", json::array{"https://example.org/ada", "https://example.org/ada/portfolio"}}};
}

// Empty only when the saved id is unknown. Other gaps, such as no application, no draft or no
// opportunity, still give a packet with defaults or empty parts.
std::optional<json::object> PacketDouble::packetOf(const SearchDouble &search, const TrackingDouble &tracking,
                                                   const DraftsDouble &drafts, const QString &savedId) const
{
    const auto saved = tracking.savedRecord(savedId);
    if (!saved)
        return std::nullopt;
    // Stays empty when the record has no opportunity object, so the id, title and organisation
    // below are read from an empty object instead of a null pointer.
    json::object opportunityPart;
    if (const auto *o = saved->if_contains("opportunity"); o && o->is_object())
        opportunityPart = o->get_object();
    const QString opportunityId = textAt(opportunityPart, "id");
    const QString title = textAt(opportunityPart, "title");
    const QString organization = textAt(opportunityPart, "organization_name");

    json::object opportunity{{"title", utf8(title)}, {"organization", utf8(organization)}, {"channel", "Online form"},
                             {"official_url", utf8(QStringLiteral("https://example.org/apply/") + opportunityId)}};
    // The deadline the saved list shows for the item: the catalogue's, else the saved record's own.
    const auto *item = catalogueItem(search, opportunityId);
    // The source is picked by item, not by deadline: a catalogue item without a deadline leaves
    // the key out, even if the saved record has one.
    if (const QString deadline = textAt(item ? *item : opportunityPart, "deadline_on"); !deadline.isEmpty())
        opportunity["deadline"] = utf8(deadline);

    // The argument of value_or is built either way, so the English template is filled in even when
    // a draft replaces it.
    const QString letter = drafts.latestContent(savedId, QStringLiteral("cover_letter"))
                               .value_or(DraftsDouble::templateText(QStringLiteral("cover_letter"), QStringLiteral("en"), title,
                                                                    organization, drafts.signer()));
    json::array flags;
    for (const QString &flag : drafts.latestFlags(savedId, QStringLiteral("cover_letter")))
        flags.push_back(json::value(utf8(flag)));

    // Each entry is cut down to a label and a done mark, with "" and false standing in for missing
    // ones; entries that are not objects are dropped.
    json::array checklist;
    // Without an application the id is an empty string, and application_id is then left out of the
    // packet below.
    const QString applicationId = tracking.applicationIdOf(savedId).value_or(QString());
    if (const auto app = tracking.applicationRecord(applicationId))
        if (const auto *items = app->if_contains("checklist"); items && items->is_array())
            for (const auto &item : items->get_array())
                if (item.is_object())
                    checklist.push_back(json::object{{"label", item.get_object().contains("label") ? item.get_object().at("label") : json::value("")},
                                                     {"is_done", item.get_object().contains("is_done") ? item.get_object().at("is_done") : json::value(false)}});

    const QString address = QStringLiteral("jobs@") + (organization.isEmpty() ? QStringLiteral("example") : organization.toLower().remove(QLatin1Char(' ')))
                            + QStringLiteral(".example.org");
    json::object packet;
    if (!applicationId.isEmpty())
        packet["application_id"] = utf8(applicationId);
    packet["opportunity"] = std::move(opportunity);
    json::object answers = seededAnswers();
    // The seeded name gives way to the drafts' signer, so the answers agree with the signature in
    // the email body.
    answers["full_name"] = utf8(drafts.signer());
    packet["answers"] = std::move(answers);
    packet["cv"] = json::object{{"integrity_ok", true}, {"integrity_issues", json::array{}}};
    packet["letter"] = json::object{{"content", utf8(letter)}, {"integrity_flags", std::move(flags)}};
    packet["email"] = json::object{{"to", json::array{json::value(utf8(address))}},
                                   {"subject", utf8(QStringLiteral("Application: ") + title)},
                                   {"body", utf8(QStringLiteral("Hello,\n\nPlease find my application for \"%1\" attached.\n\n%2").arg(title, drafts.signer()))}};
    packet["manual_fields"] = json::array{"Salary expectations", "Earliest start date"};
    packet["criteria_published"] = true;
    packet["checklist"] = std::move(checklist);
    // Has to come last, so that the set keys win over the built ones. A key is replaced whole:
    // setting "letter" to an object with only a content also drops the integrity flags.
    for (const auto &kv : overrides_) {
        if (kv.value().is_null())
            packet.erase(kv.key());
        else
            packet[kv.key()] = kv.value();
    }
    return packet;
}

SearchAnswer PacketDouble::prepare(const SearchDouble &search, const TrackingDouble &tracking, const DraftsDouble &drafts,
                                   const json::object &body)
{
    const QString savedId = textAt(body, "saved_id");
    if (savedId.isEmpty())
        return searchError(422, "validation_error", QStringLiteral("saved_id is required"));
    auto packet = packetOf(search, tracking, drafts, savedId);
    if (!packet)
        return notFound("saved opportunity");
    // Counted only once a packet exists; refused requests and letterPdf leave the count alone.
    ++prepared_;
    return SearchAnswer{200, std::move(*packet), {}, {}};
}

SearchAnswer PacketDouble::letterPdf(const SearchDouble &search, const TrackingDouble &tracking, const DraftsDouble &drafts,
                                     const QString &savedId) const
{
    const auto packet = packetOf(search, tracking, drafts, savedId);
    if (!packet)
        return notFound("saved opportunity");
    // A set key may have removed the letter or made it something other than an object; the PDF
    // then has the default title and a single empty line.
    json::object letter;
    if (const auto *l = packet->if_contains("letter"); l && l->is_object())
        letter = l->get_object();
    const QString title = textAt(letter, "title").isEmpty() ? QStringLiteral("Cover letter") : textAt(letter, "title");
    SearchAnswer answer;
    // Set bytes go out untouched, but the item must still be known, since the 404 above comes
    // first.
    answer.bytes = letterBytes_ ? *letterBytes_ : renderPdf(title, textAt(letter, "content").split(QLatin1Char('\n')));
    answer.contentType = "application/pdf";
    return answer;
}

// Adds to the keys set earlier, and those not named here keep their values. A null is stored like
// any other value; packetOf turns it into a missing key.
void PacketDouble::setKeys(const json::object &keys)
{
    for (const auto &kv : keys)
        overrides_[kv.key()] = kv.value();
}

} // namespace tsy::enginedouble
