// The profile of the double: one profile in memory, read whole and changed one section
// at a time, with the reference lists of skills and languages the profile screens use.
// `completeness` is worked out from what is filled when the profile is read, under the
// section keys the completeness card names (identity, status, education, experience, skills,
// languages, objectives, preferences). Independent
// of HTTP: each method takes the decoded request and gives the answer.
#pragma once

#include "auth_store.h"

#include <QHash>
#include <QString>

#include <boost/json.hpp>

#include <optional>

namespace tsy::enginedouble {

class ProfileDouble {
public:
    ProfileDouble();

    // The four lists whose items are changed one at a time, each item with an id of the double's.
    static bool isItemSection(const QString &section);

    // GET /profile: the stored profile followed by its completeness.
    AuthAnswer profile() const;
    // The completeness GET /profile answers, as a whole percentage (truncated), for the
    // dashboard, which tells the same figure.
    int completenessPercent() const;
    // PUT /profile/general: the fields given replace the general fields; the summary stays.
    AuthAnswer updateGeneral(const boost::json::value &body);
    // POST /profile/<section>: the item with a new id; 404 for another section.
    AuthAnswer createItem(const QString &section, const boost::json::value &body);
    // PUT /profile/<section>/<id>: the item's fields replaced, its id kept; 404 for an unknown one.
    AuthAnswer updateItem(const QString &section, const QString &id, const boost::json::value &body);
    // DELETE /profile/<section>/<id>.
    AuthAnswer deleteItem(const QString &section, const QString &id);
    // PUT and DELETE /profile/organization.
    AuthAnswer updateOrganisation(const boost::json::value &body);
    AuthAnswer deleteOrganisation();
    // PUT /profile/skills, /languages, /links, /locations: the whole list, as sent; 422 when
    // the body is not an array of objects.
    AuthAnswer replaceList(const char *profileKey, const boost::json::value &body);
    // GET /ref/skills: the seeded skills whose name holds `q` (case ignored), at most `limit`.
    AuthAnswer suggestSkills(const QString &q, int limit) const;
    // GET /ref/languages.
    static AuthAnswer languages();
    // GET /ref/objectives: the seeded catalogue.
    static AuthAnswer objectives();
    // PUT /profile/objectives: `objective_ids` (whole numbers) and `custom` (texts) replace both
    // lists; 422 when either is missing or of another type.
    AuthAnswer updateObjectives(const boost::json::value &body);
    // POST /profile/summary/generate: a text made of the stored profile in `lang` ("en", else
    // French); nothing is stored.
    AuthAnswer composeSummary(const boost::json::value &body) const;
    // PUT /profile/summary: `text` and `approved` stored in the general fields.
    AuthAnswer updateSummary(const boost::json::value &body);
    // POST /profile/onboarding/complete: the profile reads as onboarded.
    AuthAnswer completeOnboarding();

    // --- control (tests)
    // Replaces the whole profile as it is (no completeness: it is worked out when read).
    void replace(boost::json::object profile) { profile_ = std::move(profile); }
    // The next change answers this error instead (nothing is changed).
    void failNextChange(int status, QString code) { nextFailure_ = {status, std::move(code)}; }
    // The next POST /profile/onboarding/complete answers this error instead.
    void failNextCompletion(int status, QString code) { nextCompletionFailure_ = {status, std::move(code)}; }
    // Answers to GET /ref/skills for this exact `q` wait this long (0 removes it).
    void delaySkills(const QString &q, int ms);
    int skillsDelay(const QString &q) const { return skillsDelays_.value(q, 0); }

    const boost::json::object &stored() const { return profile_; }

    // --- the open profile's content (profile_scopes.h): an empty object gives a fresh profile
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

private:
    static boost::json::object freshProfile();
    std::optional<AuthAnswer> takeFailure();
    boost::json::array *list(const QString &key);

    boost::json::object profile_;
    std::optional<std::pair<int, QString>> nextFailure_;
    std::optional<std::pair<int, QString>> nextCompletionFailure_;
    QHash<QString, int> skillsDelays_;
    int nextId_ = 1;
};

} // namespace tsy::enginedouble
