/*
 * Translates between the engine's JSON and the profile types, offers the requests that read and
 * change the profile, and runs the changes made from the cards one after another. Reading goes
 * through profileProvider, which fetches the whole profile and has readProfile take it apart. Most
 * changes replace a whole list, so two built from the same old profile would undo each other.
 * saveProfileChange prevents this: it waits for its turn, builds on the newest profile, sends, has
 * the profile read again and gives up the turn after that reload or its time limit.
 */
#include "profile/profile_api.h"

#include "accounts/auth_controller.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/actions/screen_action.h"
#include "kit/format/json_readers.h"
#include "kit/forms/unsent_texts.h"
#include "platform/async/async.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <boost/json.hpp>

#include <cmath>

namespace tsy::profile {

namespace {

namespace json = boost::json;
using kit::readBool;
using kit::readMapList;
using kit::readMapOrEmpty;
using kit::readStringOr;

// The length is passed on because a string_view need not end in a zero byte.
QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }
json::string jsonText(const QString &text)
{
    // The size must be that of the UTF-8 bytes, not of the QString: "é" is one character there but
    // two bytes here.
    const QByteArray bytes = text.toUtf8();
    return json::string(bytes.constData(), std::size_t(bytes.size()));
}

// Whole numbers become qint64 and fractions double, whatever the field; RecordValues::text and
// isTrue count on just these two number types. Null, arrays and objects all become an invalid
// QVariant.
QVariant variantOf(const json::value &v)
{
    switch (v.kind()) {
    case json::kind::bool_: return v.get_bool();
    case json::kind::int64: return qint64(v.get_int64());
    case json::kind::uint64: return qint64(v.get_uint64());
    case json::kind::double_: return v.get_double();
    case json::kind::string: return keyText(v.get_string());
    default: return {};
    }
}

// The way back from variantOf, also taking the other number types a form may have stored. An
// invalid value is sent as null, whereas an empty string is sent as "".
json::value jsonOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return std::int64_t(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    default: return jsonText(v.toString());
    }
}

// Keeps the order of the answer, and keeps keys whose value is null, so they can still be told
// from missing ones.
RecordValues recordOf(const json::object &object)
{
    RecordValues out;
    for (const auto &entry : object)
        out.entries.push_back({keyText(entry.key()), variantOf(entry.value())});
    return out;
}

// An entry without a value is sent as null rather than left out. If a key occurred twice, the
// later entry would win.
json::object objectOf(const RecordValues &values)
{
    json::object out;
    for (const auto &[key, value] : values.entries)
        out[key.toStdString()] = jsonOf(value);
    return out;
}

std::optional<QString> nullableText(const json::object &object, std::string_view key) { return kit::readString(object, key); }

json::value nullableJson(const std::optional<QString> &text) { return text ? json::value(jsonText(*text)) : json::value(nullptr); }

// Throws before any request is made. As only four fixed words pass, the key can go into the path
// without encoding.
QString sectionPath(const QString &sectionKey)
{
    if (!isItemSection(sectionKey))
        throw std::invalid_argument("not a profile list section");
    return QStringLiteral("/profile/") + sectionKey;
}

// Serialises the profile's changes of one container. The lifetime of the cell is the
// container's, so a change waiting for its turn never outlives it.
class ChangeQueue : public QObject {
    Q_OBJECT
public:
    // True while one change has its turn. It is set by saveProfileChange and cleared through
    // release.
    bool busy = false;
    // Clears the flag before the signal, so a waiter resumed directly by it finds the queue free.
    void release()
    {
        busy = false;
        emit released();
    }
signals:
    // Emitted at the end of a turn and also when a screen action ends within one, with `busy`
    // still true. Whoever waits for it must therefore test its own condition again.
    void released();
    void profileSettled();
};

// One queue for each container. Coroutines hold the shared pointer too, so the queue stays valid
// for them across a wait.
const cells::Provider<std::shared_ptr<ChangeQueue>> changeQueueProvider{
    "profileChangeQueue", [](cells::Ref) { return std::make_shared<ChangeQueue>(); }};

// Limits one wait for a turn, after which the flag is tested again, and the wait for the profile
// to be read anew.
constexpr std::chrono::minutes kTurnWait{2};

// Waits until the profile cell, just invalidated, holds its new answer (or its failure).
QCoro::Task<> awaitProfileSettled(cells::Container &container, std::shared_ptr<ChangeQueue> queue)
{
    // Without a profile cell there is no reload to wait for.
    if (!container.exists(profileProvider))
        co_return;
    QPointer<QObject> alive(queue.get());
    auto settled = std::make_shared<bool>(false);
    // Subscribed before the state is tested below, so an answer arriving in between is not missed.
    // `subscription` has to stay a local of the coroutine for the length of the wait.
    auto subscription = container.listen(profileProvider, [queue, settled](const cells::AsyncValue<Profile> &v) {
        // A failure counts as settled as well; otherwise a failed reload would hold the queue
        // until the time limit.
        if (!v.isLoading()) {
            *settled = true;
            emit queue->profileSettled();
        }
    });
    if (!container.read(profileProvider).isLoading())
        co_return;
    // Named, not a temporary of the co_await: GCC 12 destroys such a temporary twice.
    std::function<bool()> isSettled = [settled] { return *settled; };
    // The deadline lets the queue move on even if the reload gives no answer.
    co_await async::waitUntil(queue.get(), &ChangeQueue::profileSettled, std::move(isSettled),
                              std::chrono::steady_clock::now() + kTurnWait);
}

} // namespace

// Tells a key stored without a value from a missing one, which value() cannot: both give an
// invalid QVariant.
bool RecordValues::contains(const QString &key) const
{
    return std::any_of(entries.begin(), entries.end(), [&key](const auto &e) { return e.first == key; });
}

QVariant RecordValues::value(const QString &key) const
{
    for (const auto &[k, v] : entries)
        if (k == key)
            return v;
    return {};
}

// Covers the text and number types that variantOf produces: 3 gives "3" and 2.5 gives "2.5".
// Booleans and missing keys give an empty string.
QString RecordValues::text(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::Double: return QString::number(v.toDouble());
    default: return {};
    }
}

// A known key keeps its place and a new one goes to the end, so editing does not reorder the
// record.
void RecordValues::set(const QString &key, QVariant value)
{
    for (auto &entry : entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries.push_back({key, std::move(value)});
}

// Accepts a flag sent as true or as the number 1. Other numbers, texts such as "true" and missing
// values count as false.
bool isTrue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double)
        return value.toDouble() == 1;
    return false;
}

// These keys are also the path segments in sectionPath and the cases of Profile::items; a new
// section has to be added in both functions.
bool isItemSection(const QString &sectionKey)
{
    return sectionKey == QLatin1String("projects") || sectionKey == QLatin1String("certifications")
           || sectionKey == QLatin1String("experiences") || sectionKey == QLatin1String("education");
}

// The reference points into this profile and lives no longer than it. An unknown key gives a
// shared empty list, where sectionPath would throw.
const std::vector<RecordValues> &Profile::items(const QString &sectionKey) const
{
    static const std::vector<RecordValues> none;
    if (sectionKey == QLatin1String("projects"))
        return projects;
    if (sectionKey == QLatin1String("certifications"))
        return certifications;
    if (sectionKey == QLatin1String("experiences"))
        return experiences;
    if (sectionKey == QLatin1String("education"))
        return education;
    return none;
}

// Reads part by part with defaults, so a section missing from the answer leaves its list empty.
Profile readProfile(const json::object &answer)
{
    Profile p;
    p.general = recordOf(readMapOrEmpty(answer, "general"));
    for (const json::object &item : readMapList(answer, "skills"))
        p.skills.push_back({readStringOr(item, "name"), kit::readDouble(item, "level"), readBool(item, "is_primary")});
    for (const json::object &item : readMapList(answer, "languages"))
        p.languages.push_back({readStringOr(item, "language_code"), readStringOr(item, "cefr_level")});
    for (const json::object &item : readMapList(answer, "links"))
        p.links.push_back({readStringOr(item, "kind"), readStringOr(item, "url")});
    for (const json::object &item : readMapList(answer, "preferred_locations"))
        p.preferredLocations.push_back({nullableText(item, "country_code"), nullableText(item, "region_label")});
    // Left unset when the answer has no organisation, which stays distinct from one whose fields
    // are empty.
    if (auto organisation = kit::readMap(answer, "organization"))
        p.organisation = recordOf(*organisation);
    const auto readList = [&answer](std::string_view key) {
        std::vector<RecordValues> out;
        for (const json::object &item : readMapList(answer, key))
            out.push_back(recordOf(item));
        return out;
    };
    p.projects = readList("projects");
    p.certifications = readList("certifications");
    p.experiences = readList("experiences");
    p.education = readList("education");
    const json::object objectives = readMapOrEmpty(answer, "objectives");
    // An entry without an id is dropped, since a made-up id would be sent back with the next
    // change of the list.
    for (const json::object &item : readMapList(objectives, "items"))
        if (auto id = kit::readInt(item, "objective_id"))
            p.objectiveIds.push_back(*id);
    for (const json::object &item : readMapList(objectives, "custom"))
        p.customObjectives << readStringOr(item, "label");
    const json::object completeness = readMapOrEmpty(answer, "completeness");
    p.completenessPercent = kit::readDouble(completeness, "percent").value_or(0);
    p.completenessMissing = kit::readStringList(completeness, "missing");
    p.onboardingCompleted = readBool(answer, "onboarding_completed");
    return p;
}

// The profile's cell is disposed of when unused, unlike the two reference lists below. This is why
// the code that saves asks whether the cell exists before reading it.
const cells::FutureProvider<Profile> profileProvider{
    "profile", [](cells::Ref ref) { return fetchProfile(engine::requireEngineClient(ref)); }, cells::AutoDispose};

const cells::FutureProvider<std::vector<RefLanguage>> refLanguagesProvider{
    "refLanguages", [](cells::Ref ref) { return fetchRefLanguages(engine::requireEngineClient(ref)); }};

const cells::FutureProvider<std::vector<RefObjective>> refObjectivesProvider{
    "refObjectives", [](cells::Ref ref) { return fetchRefObjectives(engine::requireEngineClient(ref)); }};

// Like the other requests here, takes its arguments by value: the coroutine's frame then owns
// them, while a reference could dangle once it is suspended.
QCoro::Task<Profile> fetchProfile(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/profile"));
    co_return readProfile(answer);
}

QCoro::Task<> updateGeneralInfo(std::shared_ptr<engine::EngineClient> client, RecordValues values)
{
    co_await client->putJson(QStringLiteral("/profile/general"), json::value(objectOf(values)));
}

QCoro::Task<> createProfileItem(std::shared_ptr<engine::EngineClient> client, QString sectionKey, RecordValues values)
{
    const QString path = sectionPath(sectionKey);
    co_await client->postJson(path, json::value(objectOf(values)));
}

QCoro::Task<> updateProfileItem(std::shared_ptr<engine::EngineClient> client, QString sectionKey, QString id, RecordValues values)
{
    // The id comes from data, so it is encoded: a slash inside it must not start another path
    // segment.
    const QString path = sectionPath(sectionKey) + QLatin1Char('/') + engine::encodePathSegment(id);
    co_await client->putJson(path, json::value(objectOf(values)));
}

QCoro::Task<> deleteProfileItem(std::shared_ptr<engine::EngineClient> client, QString sectionKey, QString id)
{
    const QString path = sectionPath(sectionKey) + QLatin1Char('/') + engine::encodePathSegment(id);
    co_await client->deleteRequest(path);
}

QCoro::Task<> updateOrganisation(std::shared_ptr<engine::EngineClient> client, RecordValues values)
{
    co_await client->putJson(QStringLiteral("/profile/organization"), json::value(objectOf(values)));
}

QCoro::Task<> deleteOrganisation(std::shared_ptr<engine::EngineClient> client) { co_await client->deleteRequest(QStringLiteral("/profile/organization")); }

// Cuts levels to whole numbers towards zero, 3.7 to 3, and leaves an unset level unset.
// updateSkills relies on this before turning levels into integers.
std::vector<Skill> normaliseSkills(std::vector<Skill> skills)
{
    for (auto &skill : skills)
        if (skill.level)
            skill.level = std::trunc(*skill.level);
    return skills;
}

// Sends the full list. Existing skills carry all three keys, with null for an unset level; `added`
// comes last with its name alone, leaving level and primary mark unstated.
QCoro::Task<> updateSkills(std::shared_ptr<engine::EngineClient> client, std::vector<Skill> skills, std::optional<QString> added)
{
    json::array body;
    for (const Skill &s : normaliseSkills(std::move(skills)))
        body.push_back(json::object{{"name", jsonText(s.name)},
                                    {"level", s.level ? json::value(std::int64_t(*s.level)) : json::value(nullptr)},
                                    {"is_primary", s.isPrimary}});
    if (added)
        body.push_back(json::object{{"name", jsonText(*added)}});
    co_await client->putJson(QStringLiteral("/profile/skills"), json::value(std::move(body)));
}

QCoro::Task<> updateLanguages(std::shared_ptr<engine::EngineClient> client, std::vector<SpokenLanguage> languages)
{
    json::array body;
    for (const auto &l : languages)
        body.push_back(json::object{{"language_code", jsonText(l.languageCode)}, {"cefr_level", jsonText(l.cefrLevel)}});
    co_await client->putJson(QStringLiteral("/profile/languages"), json::value(std::move(body)));
}

QCoro::Task<> updateLinks(std::shared_ptr<engine::EngineClient> client, std::vector<ProfileLink> links)
{
    json::array body;
    for (const auto &l : links)
        body.push_back(json::object{{"kind", jsonText(l.kind)}, {"url", jsonText(l.url)}});
    co_await client->putJson(QStringLiteral("/profile/links"), json::value(std::move(body)));
}

// Stored places carry both keys, with null for the unset one: {"country_code": "CM",
// "region_label": null}. The added place carries just the keys it has: {"country_code": "CM"}.
QCoro::Task<> updateLocations(std::shared_ptr<engine::EngineClient> client, std::vector<PreferredLocation> locations,
                              std::optional<PreferredLocation> added)
{
    json::array body;
    for (const auto &l : locations)
        body.push_back(json::object{{"country_code", nullableJson(l.countryCode)}, {"region_label", nullableJson(l.regionLabel)}});
    if (added) {
        json::object place;
        if (added->countryCode)
            place["country_code"] = jsonText(*added->countryCode);
        if (added->regionLabel)
            place["region_label"] = jsonText(*added->regionLabel);
        body.push_back(std::move(place));
    }
    co_await client->putJson(QStringLiteral("/profile/locations"), json::value(std::move(body)));
}

QCoro::Task<std::vector<RefLanguage>> fetchRefLanguages(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/ref/languages"));
    std::vector<RefLanguage> out;
    for (const json::object &item : kit::readItems(answer))
        out.push_back({readStringOr(item, "code"), readStringOr(item, "name_en"), readStringOr(item, "name_fr")});
    co_return out;
}

QCoro::Task<std::vector<RefObjective>> fetchRefObjectives(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/ref/objectives"));
    std::vector<RefObjective> out;
    for (const json::object &item : kit::readItems(answer))
        out.push_back({kit::readInt(item, "id").value_or(0), readStringOr(item, "name_en"), readStringOr(item, "name_fr")});
    co_return out;
}

// Both lists go in one body and both keys are present even when a list is empty, so removing the
// last objective sends [].
QCoro::Task<> updateObjectives(std::shared_ptr<engine::EngineClient> client, std::vector<std::int64_t> objectiveIds, QStringList custom)
{
    json::array ids;
    for (const std::int64_t id : objectiveIds)
        ids.push_back(id);
    json::array labels;
    for (const QString &label : custom)
        labels.push_back(jsonText(label));
    json::object body;
    body["objective_ids"] = std::move(ids);
    body["custom"] = std::move(labels);
    co_await client->putJson(QStringLiteral("/profile/objectives"), json::value(std::move(body)));
}

// Returns the composed text to the caller; sending a text and its approval is left to
// updateSummary.
QCoro::Task<QString> composeProfileSummary(std::shared_ptr<engine::EngineClient> client, QString languageCode)
{
    json::object body;
    body["lang"] = jsonText(languageCode);
    const json::object answer = co_await client->postJson(QStringLiteral("/profile/summary/generate"), json::value(std::move(body)));
    co_return readStringOr(answer, "text");
}

QCoro::Task<> updateSummary(std::shared_ptr<engine::EngineClient> client, QString text, bool approved)
{
    json::object body;
    body["text"] = jsonText(text);
    body["approved"] = approved;
    co_await client->putJson(QStringLiteral("/profile/summary"), json::value(std::move(body)));
}

// The order matters: the local sign-in state is marked after the engine accepted. If the request
// throws, the onboarding stays open on both sides.
QCoro::Task<> finishOnboarding(std::shared_ptr<engine::EngineClient> client, std::shared_ptr<accounts::AuthController> auth)
{
    co_await client->postJson(QStringLiteral("/profile/onboarding/complete"));
    auth->markOnboardingCompleted();
}

QCoro::Task<QStringList> suggestSkills(std::shared_ptr<engine::EngineClient> client, QString typed)
{
    // Measured after trimming: " a " counts as one character and gives an empty list without a
    // request.
    const QString q = typed.trimmed();
    if (q.size() < 2)
        co_return QStringList{};
    engine::Query query;
    query["q"] = jsonText(q);
    query["limit"] = 12;
    const json::object answer = co_await client->getJson(QStringLiteral("/ref/skills"), std::move(query));
    QStringList out;
    for (const json::object &item : kit::readItems(answer))
        out << readStringOr(item, "name");
    co_return out;
}

// Makes one change when its turn comes. `shown` is the caller's profile, a fallback for when none
// is loaded; `sends` are the typed texts the change carries. A failure is not reported to the
// caller, so one that needs the outcome has to record it inside `change`.
QCoro::Task<> saveProfileChange(QWidget *screen, cells::Container &container, Profile shown, ProfileChange change,
                                std::vector<kit::TypedText> sends)
{
    QPointer<QWidget> guard(screen);
    QPointer<cells::Container> live(&container);
    // Fetched before the first wait, because `container` may be gone after it.
    auto queue = container.read(changeQueueProvider);
    // A loop, since one release can wake several waiters: the first to resume takes the turn and
    // the others wait again. A timeout does not grant a turn either, it just leads to another
    // test.
    while (queue->busy)
        co_await async::signalOrTimeout(queue.get(), &ChangeQueue::released, kTurnWait);
    if (!live)
        co_return;
    // Nothing suspends between the last test of the flag and this line, so two changes on the same
    // thread cannot both take the turn.
    queue->busy = true;
    // The turn ends in every outcome, even when this coroutine is destroyed while waiting.
    struct Release {
        std::shared_ptr<ChangeQueue> queue;
        ~Release() { queue->release(); }
    } release{queue};

    // Read after the wait, so it includes the change before. With objectives [1], one change adds
    // 3 and the next adds 5: the second starts from [1, 3] and sends [1, 3, 5], while the profile
    // on screen at the click would have given [1, 5].
    std::optional<Profile> current;
    if (container.exists(profileProvider)) {
        const auto value = container.read(profileProvider);
        if (value.hasData())
            current = value.value();
    }
    const Profile base = current ? *current : std::move(shown);

    if (!guard) {
        // The screen went while the change waited: it is still made, without a word on failure.
        try {
            auto client = engine::requireEngineClientForScreen(container);
            co_await change(std::move(client), base);
            // Reached only if the change did not throw, so the texts of a refused change stay
            // kept.
            kit::textsSent(*container.read(kit::unsentTextsProvider), sends);
            container.invalidate(profileProvider);
            co_await awaitProfileSettled(container, queue);
        } catch (...) {
        }
        co_return;
    }

    // Tells this coroutine when the screen action has ended, as runScreenAction itself returns a
    // bool without being awaited.
    auto done = std::make_shared<bool>(false);
    const bool started = kit::runScreenAction(
        guard, container, {.what = QStringLiteral("change the profile"), .sends = std::move(sends)},
        [&container, live, queue, done, base, change]() -> QCoro::Task<> {
            // A destructor sets the flag, so it is set on a normal end, after an exception and
            // when the action is destroyed half way.
            struct Done {
                std::shared_ptr<bool> flag;
                std::shared_ptr<ChangeQueue> queue;
                ~Done()
                {
                    *flag = true;
                    emit queue->released();
                }
            } mark{done, queue};
            auto client = engine::requireEngineClientForScreen(container);
            co_await change(std::move(client), base);
            if (!live)
                co_return;
            // The action ends after the new profile is in, or the wait for it has run out, so that
            // the next change in the queue does not build on the old one.
            container.invalidate(profileProvider);
            co_await awaitProfileSettled(container, queue);
        });
    // No action runs in this case, so nothing would set `done`; waiting would block the queue for
    // the full ten minutes below. Returning ends the turn through `release`.
    if (!started)
        co_return;
    std::function<bool()> isReleased = [done] { return *done; }; // named: see awaitProfileSettled
    // Keeps the turn while the action runs. The time limit frees the queue if the action does not
    // come to an end.
    co_await async::waitUntil(queue.get(), &ChangeQueue::released, std::move(isReleased),
                              std::chrono::steady_clock::now() + std::chrono::minutes(10));
}

} // namespace tsy::profile

#include "profile_api.moc"
