/*
 * Reads the engine's application packet into plain structs and makes the requests around it. The
 * cell calls preparePacket, which posts the saved id and passes the answer to
 * readApplicationPacket; fetching the letter's PDF and recording a submission are separate calls
 * that do not touch the cell. The table of details drives both the labels and the order of the
 * answers, and submission builds the body for both the text form and the real request, so the two
 * agree.
 */
#include "tracking/packet_api.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/code_labels.h"
#include "kit/format/json_readers.h"

#include <boost/json.hpp>

#include <array>

namespace tsy::tracking {

namespace json = boost::json;

namespace {

using engine::encodePathSegment;

// The codes are the keys looked up in the packet's answers, and their order is the order shown.
// The array size has to change together with the rows.
constexpr std::array<kit::CodeLabel, 10> details{{
    {"full_name", "Nom complet", "Full name"},
    {"headline", "Titre professionnel", "Professional headline"},
    {"email", "E-mail", "Email"},
    {"phone", "Téléphone", "Phone"},
    {"city", "Ville", "City"},
    {"country", "Pays", "Country"},
    {"highest_education", "Niveau d'études le plus élevé", "Highest education"},
    {"experience_years", "Années d'expérience", "Years of experience"},
    {"languages", "Langues", "Languages"},
    {"links", "Liens", "Links"},
}};

// Given, and false or the number 0: a missing flag says nothing.
bool givenFalse(const json::object &object, std::string_view key)
{
    // Example: false, 0 and 0.0 give true; a missing key, null or the text "false" gives false.
    const auto *v = object.if_contains(key);
    if (!v)
        return false;
    if (v->is_bool())
        return !v->get_bool();
    // Boost.JSON stores signed, unsigned and floating numbers as different kinds, and each getter
    // fits only its own kind, so each is tested first.
    if (v->is_int64())
        return v->get_int64() == 0;
    if (v->is_uint64())
        return v->get_uint64() == 0;
    if (v->is_double())
        return v->get_double() == 0.0;
    return false;
}

// Made outside the coroutines: g++ 12 mishandles braced initializers inside one.
json::value packetBody(const QString &savedId) { return json::object{{"saved_id", kit::jsonString(savedId)}}; }

json::object submission(const QString &reference)
{
    json::object body{{"status", "submitted"}};
    // A reference of spaces only leaves the key out altogether instead of sending an empty text.
    const QString trimmed = reference.trimmed();
    if (!trimmed.isEmpty())
        body["submission_ref"] = kit::jsonString(trimmed);
    return body;
}

} // namespace

// Built from a constexpr table, so it does not depend on the order in which other files' globals
// are set up.
const QStringList reusableDetailKeys = kit::codeLabelCodes(details);

QString reusableDetailLabel(const text::AppLocalizations &l, const QString &key)
{
    return kit::codeLabelOr(l, details, key);
}

QString defaultLetterTitle(const text::AppLocalizations &l) { return l.pick("Lettre de motivation", "Cover letter"); }

QString letterTitleOf(const text::AppLocalizations &l, const ApplicationPacket &packet)
{
    // Only a missing title gets the default; a title given as empty text is returned empty.
    return packet.letterTitle ? *packet.letterTitle : defaultLetterTitle(l);
}

QString packetAnswerText(const json::value *value)
{
    // Covers both an absent key, which if_contains reports as a null pointer, and a JSON null.
    if (!value || value->is_null())
        return {};
    if (value->is_array()) {
        // Example: ["fr", "en"] becomes "fr, en", and an empty list becomes empty text. A null
        // inside the list is not skipped but goes through jsonTextForm.
        QStringList parts;
        for (const auto &element : value->get_array())
            parts << kit::jsonTextForm(element);
        return parts.join(QStringLiteral(", "));
    }
    return kit::jsonTextForm(*value);
}

ApplicationPacket readApplicationPacket(const json::object &json)
{
    ApplicationPacket p;
    p.applicationId = kit::readStringOr(json, "application_id");
    const json::object opportunity = kit::readMapOrEmpty(json, "opportunity");
    p.title = kit::readStringOr(opportunity, "title");
    p.organization = kit::readStringOr(opportunity, "organization");
    p.deadline = kit::readString(opportunity, "deadline");
    p.channel = kit::readString(opportunity, "channel");
    p.officialUrl = kit::readString(opportunity, "official_url");
    const json::object answers = kit::readMapOrEmpty(json, "answers");
    // Walks the known keys rather than the received ones: the result has one entry per key in a
    // fixed order, a missing answer gives empty text, and unknown keys are ignored.
    for (const QString &key : reusableDetailKeys)
        p.answers.push_back(PacketAnswer{key, packetAnswerText(answers.if_contains(key.toStdString()))});
    const json::object cv = kit::readMapOrEmpty(json, "cv");
    // A packet that does not mention the check must not be shown as having failed it, hence
    // givenFalse and not a plain boolean read.
    p.cvIntegrityFailed = givenFalse(cv, "integrity_ok");
    p.cvIssues = kit::readStringList(cv, "integrity_issues");
    const json::object letter = kit::readMapOrEmpty(json, "letter");
    // Stays optional so that letterTitleOf can tell a missing title from an empty one.
    p.letterTitle = kit::readString(letter, "title");
    p.letterContent = kit::readStringOr(letter, "content");
    p.letterFlags = kit::readStringList(letter, "integrity_flags");
    const json::object email = kit::readMapOrEmpty(json, "email");
    p.emailTo = kit::readStringList(email, "to");
    p.emailSubject = kit::readStringOr(email, "subject");
    p.emailBody = kit::readStringOr(email, "body");
    p.manualFields = kit::readStringList(json, "manual_fields");
    p.criteriaUnpublished = givenFalse(json, "criteria_published");
    p.checklist = kit::readEachIn<PacketChecklistItem>(json, "checklist", [](const json::object &item) {
        return PacketChecklistItem{kit::readStringOr(item, "label"), kit::readBool(item, "is_done")};
    });
    return p;
}

QByteArray submissionBody(const QString &reference)
{
    return QByteArray::fromStdString(json::serialize(submission(reference)));
}

namespace packetcalls {

// The parameters are taken by value: the coroutine keeps its own copies, so the caller's may go
// away during the wait.
QCoro::Task<ApplicationPacket> preparePacket(std::shared_ptr<engine::EngineClient> client, QString savedId)
{
    const json::object answer = co_await client->postJson(QStringLiteral("/applications/packet"), packetBody(savedId));
    co_return readApplicationPacket(answer);
}

QCoro::Task<QByteArray> fetchLetterPdf(std::shared_ptr<engine::EngineClient> client, QString savedId)
{
    // The id is encoded as one segment, so a slash in it cannot split the path.
    const QString path = QStringLiteral("/applications/") + encodePathSegment(savedId) + QStringLiteral("/letter.pdf");
    QByteArray bytes = co_await client->getBytes(path);
    co_return bytes;
}

QCoro::Task<> recordSubmission(std::shared_ptr<engine::EngineClient> client, QString applicationId, QString reference)
{
    // Takes the application's id, whereas the two calls above take the saved opportunity's id.
    const QString path = QStringLiteral("/tracking/applications/") + encodePathSegment(applicationId) + QStringLiteral("/status");
    co_await client->postJson(path, json::value(submission(reference)));
}

} // namespace packetcalls

const cells::FutureFamily<QString, ApplicationPacket> applicationPacketProvider{
    "applicationPacket",
    [](cells::Ref ref, QString savedId) -> QCoro::Task<ApplicationPacket> {
        // The client is asked for through ref, which is how a new engine client leads to a new
        // fetch.
        auto client = engine::requireEngineClient(ref);
        ApplicationPacket packet = co_await packetcalls::preparePacket(client, savedId);
        co_return packet;
    },
    cells::AutoDispose};

} // namespace tsy::tracking
