// The profile as the screens read it, its readers and every engine call of the profile.
// The engine keeps the profile; the application holds one cell of it, reads it whole and
// changes it one section at a time, then reads it whole again.
// Boost.JSON stays inside profile_api.cpp: records travel as RecordValues, an ordered list
// of keys and values (an invalid QVariant is JSON null).
#pragma once

#include "kit/forms/unsent_field.h"
#include "platform/cells/cells.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace tsy::engine {
class EngineClient;
}

namespace tsy::accounts {
class AuthController;
}

namespace boost::json {
class object;
}

namespace tsy::profile {

// One record (the general information, an item, the organisation) in the engine's key
// order. Numbers keep their kind: qint64 for integers, double for the others.
struct RecordValues {
    QList<std::pair<QString, QVariant>> entries;

    bool contains(const QString &key) const;
    // The value under `key`; an invalid QVariant when missing or null.
    QVariant value(const QString &key) const;
    // The value as text: empty when missing, null or not a text or number.
    QString text(const QString &key) const;
    void set(const QString &key, QVariant value);
    bool operator==(const RecordValues &) const = default;
};

// true, or the number 1, as the engine writes its flags.
bool isTrue(const QVariant &value);

struct Skill {
    QString name;
    std::optional<double> level;
    bool isPrimary = false;
    bool operator==(const Skill &) const = default;
};

struct SpokenLanguage {
    QString languageCode;
    QString cefrLevel; // empty when missing
    bool operator==(const SpokenLanguage &) const = default;
};

struct ProfileLink {
    QString kind;
    QString url;
    bool operator==(const ProfileLink &) const = default;
};

struct PreferredLocation {
    std::optional<QString> countryCode;
    std::optional<QString> regionLabel;
    bool operator==(const PreferredLocation &) const = default;
};

struct Profile {
    RecordValues general;
    std::vector<Skill> skills;
    std::vector<SpokenLanguage> languages;
    std::vector<ProfileLink> links;
    std::vector<PreferredLocation> preferredLocations;
    std::optional<RecordValues> organisation;
    std::vector<RecordValues> projects;
    std::vector<RecordValues> certifications;
    std::vector<RecordValues> experiences;
    std::vector<RecordValues> education;
    std::vector<std::int64_t> objectiveIds;
    QStringList customObjectives;
    double completenessPercent = 0;
    QStringList completenessMissing;
    bool onboardingCompleted = false;

    // The list of "projects", "certifications", "experiences" or "education"; empty for another key.
    const std::vector<RecordValues> &items(const QString &sectionKey) const;
    QString summaryText() const { return general.text(QStringLiteral("summary_text")); }
    bool summaryApproved() const { return isTrue(general.value(QStringLiteral("summary_approved"))); }
};

// The reader of GET /profile: missing keys read empty, false or nothing; a value of the
// wrong type throws kit::JsonTypeError.
Profile readProfile(const boost::json::object &answer);

// GET /profile; dropped when no screen watches it, read again from a new engine client.
extern const cells::FutureProvider<Profile> profileProvider;

struct RefLanguage {
    QString code;
    QString nameEn;
    QString nameFr;
};
// GET /ref/languages, kept for the application's life.
extern const cells::FutureProvider<std::vector<RefLanguage>> refLanguagesProvider;

struct RefObjective {
    std::int64_t id = 0;
    QString nameEn;
    QString nameFr;
};
// GET /ref/objectives, kept for the application's life.
extern const cells::FutureProvider<std::vector<RefObjective>> refObjectivesProvider;

// The section keys of the four item lists, which are also their path segments.
bool isItemSection(const QString &sectionKey);

QCoro::Task<Profile> fetchProfile(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> updateGeneralInfo(std::shared_ptr<engine::EngineClient> client, RecordValues values);
// An id goes into the path through encodePathSegment: an empty one fails before anything is sent.
QCoro::Task<> createProfileItem(std::shared_ptr<engine::EngineClient> client, QString sectionKey, RecordValues values);
QCoro::Task<> updateProfileItem(std::shared_ptr<engine::EngineClient> client, QString sectionKey, QString id, RecordValues values);
QCoro::Task<> deleteProfileItem(std::shared_ptr<engine::EngineClient> client, QString sectionKey, QString id);
QCoro::Task<> updateOrganisation(std::shared_ptr<engine::EngineClient> client, RecordValues values);
QCoro::Task<> deleteOrganisation(std::shared_ptr<engine::EngineClient> client);
// PUT /profile/skills: the skills through normaliseSkills, then a skill just added, by its name alone.
QCoro::Task<> updateSkills(std::shared_ptr<engine::EngineClient> client, std::vector<Skill> skills, std::optional<QString> added = std::nullopt);
QCoro::Task<> updateLanguages(std::shared_ptr<engine::EngineClient> client, std::vector<SpokenLanguage> languages);
QCoro::Task<> updateLinks(std::shared_ptr<engine::EngineClient> client, std::vector<ProfileLink> links);
// PUT /profile/locations: the stored places with both keys as stored (null kept), then a place just
// added with the one key it has.
QCoro::Task<> updateLocations(std::shared_ptr<engine::EngineClient> client, std::vector<PreferredLocation> locations,
                              std::optional<PreferredLocation> added = std::nullopt);
QCoro::Task<std::vector<RefLanguage>> fetchRefLanguages(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<std::vector<RefObjective>> fetchRefObjectives(std::shared_ptr<engine::EngineClient> client);
// PUT /profile/objectives: both lists whole, as the card shows them.
QCoro::Task<> updateObjectives(std::shared_ptr<engine::EngineClient> client, std::vector<std::int64_t> objectiveIds, QStringList custom);
// POST /profile/summary/generate with `lang`: the text the engine composed from the profile
// (empty when it sent none). Nothing is saved.
QCoro::Task<QString> composeProfileSummary(std::shared_ptr<engine::EngineClient> client, QString languageCode);
// PUT /profile/summary: the text as typed (not trimmed) and the approval.
QCoro::Task<> updateSummary(std::shared_ptr<engine::EngineClient> client, QString text, bool approved);
// POST /profile/onboarding/complete, then the signed-in account reads as having finished
// the onboarding without asking the engine again. A failed call marks nothing.
QCoro::Task<> finishOnboarding(std::shared_ptr<engine::EngineClient> client, std::shared_ptr<accounts::AuthController> auth);

// Fewer than 2 characters once trimmed: no suggestions and no request; else GET /ref/skills
// with q (the trimmed text) and limit 12, the items' names in the engine's order.
QCoro::Task<QStringList> suggestSkills(std::shared_ptr<engine::EngineClient> client, QString typed);

// The skills as they are sent back: the level truncated to a whole number, a flag as true or false.
// (Skill keeps a level as the engine sent it; the body writes it as an integer.)
std::vector<Skill> normaliseSkills(std::vector<Skill> skills);

// One change of the profile: given the client and the profile as last read (after any
// change before it and its reload), it makes its engine call.
using ProfileChange = std::function<QCoro::Task<>(std::shared_ptr<engine::EngineClient> client, Profile current)>;

// Runs one profile change on the kit's action runner for `screen`. Changes run one at a time
// across the application: a change waits for the one in flight and its reload, and gets the
// profile read after them, so a list change built from it never undoes the one before.
// On success profileProvider is read again (and the returned task ends once that read is
// done); on failure the error snackbar shows while the screen lives, and nothing is read
// again. It never fails to its caller. `shown` is the profile the screen showed, used while
// the cell holds none. `sends`: the typed texts the change sends, no longer kept once made.
QCoro::Task<> saveProfileChange(QWidget *screen, cells::Container &container, Profile shown, ProfileChange change,
                                std::vector<kit::TypedText> sends = {});

} // namespace tsy::profile
