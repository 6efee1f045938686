/*
 * Keeps one profile as a JSON object and answers reads and changes on it directly. A change first
 * uses up a primed failure, then checks the body, and writes only once the checks have passed, so
 * a refused change leaves the profile as it was. The item methods check the section even before
 * that. Completeness is derived at each read and not stored. Because a test can replace the whole
 * profile with any object, the code checks a section's type before it reads or extends it.
 */
#include "profile_store.h"

#include "answer_json.h"

#include <cmath>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

AuthAnswer refusal(int status, std::string_view code, std::string_view detail)
{
    return {status, json::object{{"code", code}, {"detail", detail}}, {}, 0};
}

// Emptiness is judged by type: null, "", [] and {} are empty. Numbers and booleans count as
// filled, even 0 and false, and so does a text made only of spaces.
bool filledValue(const json::value &v)
{
    if (v.is_null())
        return false;
    if (v.is_string())
        return !v.get_string().empty();
    if (v.is_array())
        return !v.get_array().empty();
    if (v.is_object())
        return !v.get_object().empty();
    return true;
}

bool filled(const json::object &profile, std::string_view key)
{
    const auto *v = profile.if_contains(key);
    return v && filledValue(*v);
}

// The sections the completeness counts, in the order "missing" lists them.
constexpr std::string_view kCompletenessSections[] = {"identity", "status",    "education",  "experience",
                                                      "skills",   "languages", "objectives", "preferences"};

bool generalFilled(const json::object &profile, std::string_view field)
{
    const auto *general = profile.if_contains("general");
    return general && general->is_object() && filled(general->get_object(), field);
}

// Maps a completeness key to the stored data behind it, since several names differ: "experience"
// reads experiences and "preferences" reads preferred_locations. Identity needs both the full name
// and the country code, while objectives need only one of their two lists.
bool sectionFilled(const json::object &profile, std::string_view key)
{
    if (key == "identity")
        return generalFilled(profile, "full_name") && generalFilled(profile, "country_code");
    if (key == "status")
        return generalFilled(profile, "professional_status");
    if (key == "experience")
        return filled(profile, "experiences");
    if (key == "preferences")
        return filled(profile, "preferred_locations");
    // The generic test would not do here: a fresh profile's objectives object already holds two
    // keys, so it is not empty even though both lists are.
    if (key == "objectives") {
        const auto *objectives = profile.if_contains("objectives");
        return objectives && objectives->is_object()
               && (filled(objectives->get_object(), "items") || filled(objectives->get_object(), "custom"));
    }
    // Education, skills and languages are stored under the same name as their completeness key.
    return filled(profile, key);
}

// Suggestions follow this order, so it decides which names a limit cuts off.
const char *const kSkills[] = {"Java",     "JavaScript", "Go",        "Python",      "Project management",
                               "Accounting", "Agronomy",  "Data analysis", "Fundraising", "Public speaking",
                               "Java EE",  "Javelin",    "Javanese",  "Java Swing",  "Java ME",
                               "Java FX",  "Jakarta EE", "Lava lamps"};

// The item as stored: its id first, then the fields sent (an id sent with them is not taken).
json::object itemWith(const QString &id, const json::object &fields)
{
    json::object item{{"id", utf8(id)}};
    // Without this test an id in the body would overwrite the one set above, and the item could no
    // longer be found under its old id. The other fields are stored unchecked.
    for (const auto &field : fields)
        if (field.key() != "id")
            item[field.key()] = field.value();
    return item;
}

} // namespace

ProfileDouble::ProfileDouble() : profile_(freshProfile()) {}

// The counter travels with the profile, so items created after a restore do not reuse ids already
// given. Primed failures and skill delays are left out and stay as they are when another profile
// opens.
json::object ProfileDouble::snapshot() const { return json::object{{"profile", profile_}, {"next_id", nextId_}}; }

// Each part falls back on its own: without a usable profile the fresh one is taken, and without a
// whole-number next_id the numbering starts again at 1.
void ProfileDouble::restore(const json::object &snapshot)
{
    const auto *profile = snapshot.if_contains("profile");
    profile_ = profile && profile->is_object() ? profile->get_object() : freshProfile();
    const auto *next = snapshot.if_contains("next_id");
    nextId_ = next && next->is_int64() ? int(next->get_int64()) : 1;
}

// Each list is present but empty and the organization is null, so a reader finds the keys from the
// start. The completeness of this profile is 0 percent, with all eight sections missing.
json::object ProfileDouble::freshProfile()
{
    return json::object{{"general", json::object{}},
                            {"skills", json::array{}},
                            {"languages", json::array{}},
                            {"links", json::array{}},
                            {"preferred_locations", json::array{}},
                            {"organization", nullptr},
                            {"projects", json::array{}},
                            {"certifications", json::array{}},
                            {"experiences", json::array{}},
                            {"education", json::array{}},
                            {"objectives", json::object{{"items", json::array{}}, {"custom", json::array{}}}},
                            {"onboarding_completed", false}};
}

bool ProfileDouble::isItemSection(const QString &section)
{
    return section == QLatin1String("projects") || section == QLatin1String("certifications")
           || section == QLatin1String("experiences") || section == QLatin1String("education");
}

AuthAnswer ProfileDouble::profile() const
{
    // Works on a copy, so the completeness does not end up in the stored profile or its snapshots.
    // A "completeness" key brought in by a replaced profile is overwritten in the answer.
    json::object out = profile_;
    json::array missing;
    for (const auto key : kCompletenessSections)
        if (!sectionFilled(profile_, key))
            missing.emplace_back(key);
    const double total = double(std::size(kCompletenessSections));
    // With three of the eight sections missing this gives 100 * 5 / 8 = 62.5. The percentage comes
    // first in the braces, so the size is read before the list is moved.
    out["completeness"] = json::object{{"percent", 100.0 * (total - double(missing.size())) / total}, {"missing", std::move(missing)}};
    return {200, std::move(out), {}, 0};
}

int ProfileDouble::completenessPercent() const
{
    int done = 0;
    for (const auto key : kCompletenessSections)
        done += sectionFilled(profile_, key) ? 1 : 0;
    // Integer division drops the fraction: five of eight sections give 500 / 8 = 62, where
    // profile() answers 62.5.
    return 100 * done / int(std::size(kCompletenessSections));
}

// A primed failure serves once. Callers ask for it before they look at the body, so a change with
// an invalid body uses it up too, but an unknown section answers 404 first and leaves it waiting.
std::optional<AuthAnswer> ProfileDouble::takeFailure()
{
    if (!nextFailure_)
        return std::nullopt;
    // Copies the pair, so the code is still there after the reset on the next line.
    const auto [status, code] = *nextFailure_;
    nextFailure_.reset();
    return refusal(status, utf8(code), "the change was refused");
}

// Creates the list, or replaces a value of another type by an empty one, so the result is never
// null. Callers check isItemSection first, otherwise a foreign key would be added to the profile.
// The pointer is valid only until profile_ is next changed.
json::array *ProfileDouble::list(const QString &key)
{
    auto &slot = profile_[utf8(key)];
    if (!slot.is_array())
        slot = json::array{};
    return &slot.as_array();
}

AuthAnswer ProfileDouble::updateGeneral(const json::value &body)
{
    if (auto failure = takeFailure())
        return *failure;
    if (!body.is_object())
        return refusal(422, "invalid_request", "the general information must be an object");
    auto &general = profile_["general"];
    if (!general.is_object())
        general = json::object{};
    // Merges field by field: sending only full_name leaves summary_text and the other fields
    // alone. A null is stored as null and then counts as not filled. The answer is the whole
    // general object.
    for (const auto &field : body.get_object())
        general.as_object()[field.key()] = field.value();
    return {200, general, {}, 0};
}

AuthAnswer ProfileDouble::createItem(const QString &section, const json::value &body)
{
    if (!isItemSection(section))
        return refusal(404, "not_found", "no such section");
    if (auto failure = takeFailure())
        return *failure;
    if (!body.is_object())
        return refusal(422, "invalid_request", "the item must be an object");
    // One counter serves all four sections: a first project gets "projects-1" and a diploma added
    // next "education-2". It advances only after the checks, so a refused request does not use up
    // a number.
    json::object item = itemWith(section + QLatin1Char('-') + QString::number(nextId_++), body.get_object());
    // The list gets a copy, because the item itself is moved into the answer.
    list(section)->push_back(item);
    return {201, std::move(item), {}, 0};
}

AuthAnswer ProfileDouble::updateItem(const QString &section, const QString &id, const json::value &body)
{
    if (!isItemSection(section))
        return refusal(404, "not_found", "no such section");
    if (auto failure = takeFailure())
        return *failure;
    if (!body.is_object())
        return refusal(422, "invalid_request", "the item must be an object");
    for (auto &v : *list(section)) {
        // Entries that are not objects are passed over, since a replaced profile may hold them and
        // as_object would throw.
        if (!v.is_object() || textAt(v.as_object(), "id") != id)
            continue;
        // The item is rebuilt from the body alone, so fields left out are lost, unlike in
        // updateGeneral. It keeps its place in the list.
        json::object item = itemWith(id, body.get_object());
        v = item;
        return {200, std::move(item), {}, 0};
    }
    return refusal(404, "not_found", "no such item");
}

AuthAnswer ProfileDouble::deleteItem(const QString &section, const QString &id)
{
    if (!isItemSection(section))
        return refusal(404, "not_found", "no such section");
    if (auto failure = takeFailure())
        return *failure;
    auto *items = list(section);
    for (auto it = items->begin(); it != items->end(); ++it) {
        if (it->is_object() && textAt(it->as_object(), "id") == id) {
            // Erasing invalidates the iterator, so the method returns at once instead of going on
            // with the loop.
            items->erase(it);
            return {204, json::object{}, {}, 0};
        }
    }
    return refusal(404, "not_found", "no such item");
}

AuthAnswer ProfileDouble::updateOrganisation(const json::value &body)
{
    if (auto failure = takeFailure())
        return *failure;
    if (!body.is_object())
        return refusal(422, "invalid_request", "the organisation must be an object");
    // Replaced as a whole, not merged: a field missing from the body disappears.
    profile_["organization"] = body;
    return {200, body, {}, 0};
}

AuthAnswer ProfileDouble::deleteOrganisation()
{
    if (auto failure = takeFailure())
        return *failure;
    // The key stays with a null value, as in a fresh profile. Deleting when there is no
    // organization also answers 204.
    profile_["organization"] = nullptr;
    return {204, json::object{}, {}, 0};
}

AuthAnswer ProfileDouble::replaceList(const char *profileKey, const json::value &body)
{
    if (auto failure = takeFailure())
        return *failure;
    if (!body.is_array())
        return refusal(422, "invalid_request", "the list must be an array");
    // All items are checked before the list is stored, so one bad item leaves the old list whole.
    // An empty array passes and clears the list.
    for (const auto &item : body.get_array())
        if (!item.is_object())
            return refusal(422, "invalid_request", "every item must be an object");
    profile_[profileKey] = body;
    return {200, json::object{{"items", body}}, {}, 0};
}

AuthAnswer ProfileDouble::suggestSkills(const QString &q, int limit) const
{
    json::array items;
    // Blanks around the text are ignored for the search. An empty text is contained in each name,
    // so it gives the first names up to the limit.
    const QString needle = q.trimmed();
    for (const char *name : kSkills) {
        // The limit is tested before an item is added: "ja" matches nine names, and with a limit
        // of 5 the answer stops at Javanese.
        if (int(items.size()) >= limit)
            break;
        if (QString::fromUtf8(name).contains(needle, Qt::CaseInsensitive))
            items.push_back(json::object{{"name", name}});
    }
    return {200, json::object{{"items", std::move(items)}}, {}, 0};
}

AuthAnswer ProfileDouble::languages()
{
    json::array items;
    const char *const table[][3] = {{"fr", "French", "Français"}, {"en", "English", "Anglais"},
                                    {"ar", "Arabic", "Arabe"},    {"es", "Spanish", "Espagnol"},
                                    {"de", "German", "Allemand"}, {"sg", "Sango", "Sango"},
                                    {"ff", "Fula", "Peul"}};
    for (const auto &row : table)
        items.push_back(json::object{{"code", row[0]}, {"name_en", row[1]}, {"name_fr", row[2]}});
    return {200, json::object{{"items", std::move(items)}}, {}, 0};
}

AuthAnswer ProfileDouble::objectives()
{
    json::array items;
    const char *const table[][2] = {{"A job", "Un emploi"},
                                    {"An internship", "Un stage"},
                                    {"A scholarship", "Une bourse"},
                                    {"Funding for a project", "Un financement de projet"},
                                    {"Calls for tenders", "Des appels d'offres"},
                                    {"Volunteering", "Du bénévolat"}};
    // Ids follow the row order from 1, so "A scholarship" is 3. New rows belong at the end:
    // inserting one earlier would shift the ids that stored profiles refer to.
    std::int64_t id = 1;
    for (const auto &row : table)
        items.push_back(json::object{{"id", id++}, {"name_en", row[0]}, {"name_fr", row[1]}});
    return {200, json::object{{"items", std::move(items)}}, {}, 0};
}

AuthAnswer ProfileDouble::updateObjectives(const json::value &body)
{
    if (auto failure = takeFailure())
        return *failure;
    const auto *o = body.if_object();
    const auto *ids = o ? o->if_contains("objective_ids") : nullptr;
    const auto *custom = o ? o->if_contains("custom") : nullptr;
    // Both lists must be sent even when only one changes, since both are replaced; an empty array
    // clears its list.
    if (!ids || !ids->is_array() || !custom || !custom->is_array())
        return refusal(422, "invalid_request", "objective_ids and custom must be arrays");
    // Both lists are built aside and stored together at the end, so a bad entry in either changes
    // nothing. Ids [1, 3] become {"objective_id": 1} and {"objective_id": 3}, and a custom "X"
    // becomes {"label": "X"}. Ids are not compared with the catalogue.
    json::array items;
    for (const auto &id : ids->get_array()) {
        if (!id.is_int64())
            return refusal(422, "invalid_request", "every objective id must be a whole number");
        items.push_back(json::object{{"objective_id", id}});
    }
    json::array labels;
    for (const auto &label : custom->get_array()) {
        if (!label.is_string())
            return refusal(422, "invalid_request", "every custom objective must be a text");
        labels.push_back(json::object{{"label", label}});
    }
    profile_["objectives"] = json::object{{"items", std::move(items)}, {"custom", std::move(labels)}};
    return {200, profile_["objectives"], {}, 0};
}

// Builds the text from up to three sentences: the name, the occupation if there is one, then the
// skills or a closing remark. An empty profile in English gives "This person. Profile being
// completed." It does not use up a primed failure, as nothing is changed.
AuthAnswer ProfileDouble::composeSummary(const json::value &body) const
{
    const auto *o = body.if_object();
    const bool english = o && textAt(*o, "lang") == QLatin1String("en");
    json::object general;
    if (const auto *g = profile_.if_contains("general"); g && g->is_object())
        general = g->get_object();
    QString name = textAt(general, "full_name");
    if (name.isEmpty())
        name = english ? QStringLiteral("This person") : QStringLiteral("Cette personne");
    QStringList skills;
    // Skills that are not objects or have no name are skipped; if none is left, the text ends with
    // the remark for an unfinished profile.
    if (const auto *list = profile_.if_contains("skills"); list && list->is_array())
        for (const auto &skill : list->get_array())
            if (skill.is_object() && !textAt(skill.get_object(), "name").isEmpty())
                skills << textAt(skill.get_object(), "name");
    QString text = name + QStringLiteral(".");
    if (const QString occupation = textAt(general, "current_occupation"); !occupation.isEmpty())
        text += QLatin1Char(' ') + (english ? QStringLiteral("Currently %1.") : QStringLiteral("Actuellement %1.")).arg(occupation);
    if (!skills.isEmpty())
        text += QLatin1Char(' ')
                + (english ? QStringLiteral("Skills: %1.") : QStringLiteral("Compétences : %1.")).arg(skills.join(QStringLiteral(", ")));
    else
        text += QLatin1Char(' ') + (english ? QStringLiteral("Profile being completed.") : QStringLiteral("Profil en cours de complétion."));
    return {200, json::object{{"text", utf8(text)}}, {}, 0};
}

AuthAnswer ProfileDouble::updateSummary(const json::value &body)
{
    if (auto failure = takeFailure())
        return *failure;
    const auto *o = body.if_object();
    const auto *text = o ? o->if_contains("text") : nullptr;
    const auto *approved = o ? o->if_contains("approved") : nullptr;
    // Both fields are required, so a text cannot be stored without saying whether it is approved.
    if (!text || !text->is_string() || !approved || !approved->is_bool())
        return refusal(422, "invalid_request", "text must be a text and approved a boolean");
    auto &general = profile_["general"];
    if (!general.is_object())
        general = json::object{};
    // Written beside the other general fields, so a later updateGeneral keeps them unless its body
    // names these same keys.
    general.as_object()["summary_text"] = *text;
    general.as_object()["summary_approved"] = *approved;
    return {200, general, {}, 0};
}

AuthAnswer ProfileDouble::completeOnboarding()
{
    // Has its own primed failure and does not call takeFailure. The flag is set only after this
    // test, so a failed completion can simply be tried again.
    if (nextCompletionFailure_) {
        const auto [status, code] = *nextCompletionFailure_;
        nextCompletionFailure_.reset();
        return refusal(status, utf8(code), "the onboarding could not be completed");
    }
    profile_["onboarding_completed"] = true;
    return {204, json::object{}, {}, 0};
}

void ProfileDouble::delaySkills(const QString &q, int ms)
{
    // Zero or less removes the entry, and skillsDelay then answers 0. The key is the exact text,
    // case and blanks included, although the search itself ignores both.
    if (ms <= 0)
        skillsDelays_.remove(q);
    else
        skillsDelays_.insert(q, ms);
}

} // namespace tsy::enginedouble
