/*
 * Translates between the engine's JSON and what the automation screens show and edit, and makes
 * the calls that carry it. Status, journal and sending account are read into structs. The rules
 * stay a JSON map: the setters edit it in place, the getters turn it into text or flags, and
 * rulesSaveBody picks from it what is sent. Small functions build the other request bodies for the
 * coroutines that call the engine. The cells at the end wrap the reading calls, and the status
 * cell also passes each current answer to the mode watch.
 */
#include "automation/automation_api.h"

#include "automation/automation_mode_watch.h"

#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/format/code_labels.h"
#include "tracking/application_vocabulary.h"

#include <algorithm>

namespace tsy::automation {

namespace json = boost::json;
using kit::readBool;
using kit::readInt;
using kit::readMap;
using kit::readMapOrEmpty;
using kit::readString;
using kit::readStringOr;

namespace {

// Turns the plain C string of a key table into the view that if_contains is given.
std::string_view utf8Key(const char *key) { return std::string_view(key); }

// A value copied level by level: objects and lists anew, other values as they are.
json::value copyValue(const json::value &value)
{
    // copyValue and copyRulesMap call each other, one level of nesting per call, until a value is
    // neither object nor list.
    if (const auto *object = value.if_object())
        return copyRulesMap(*object);
    if (const auto *array = value.if_array()) {
        json::array copy;
        copy.reserve(array->size());
        for (const auto &element : *array)
            copy.push_back(copyValue(element));
        return copy;
    }
    return value;
}

// For reading only: it works on const rules and so cannot add a missing criteria object, as
// rulesCriteria does.
const json::object &criteriaOf(const RulesMap &rules) { return kit::readMapView(rules, "criteria"); }

} // namespace

// --- status

AutomationStatus readAutomationStatus(const json::object &object)
{
    AutomationStatus s;
    s.enabled = readBool(object, "enabled");
    s.paused = readBool(object, "paused");
    // The readiness flags sit one level down, and runnable one deeper still, under
    // readiness.connectivity.
    const json::object &readiness = kit::readMapView(object, "readiness");
    s.readiness.profileValidated = readBool(readiness, "profile_validated");
    s.readiness.cvSelected = readBool(readiness, "cv_selected");
    s.readiness.smtpConfigured = readBool(readiness, "smtp_configured");
    s.readiness.smtpVerified = readBool(readiness, "smtp_verified");
    s.readiness.runnable = readBool(kit::readMapView(readiness, "connectivity"), "runnable");
    const json::object &counts = kit::readMapView(object, "counts");
    // A count or cap that cannot be read becomes 0. With counts holding only today = 3, sentToday
    // is 3 and sentThisWeek is 0.
    s.sentToday = readInt(counts, "today").value_or(0);
    s.sentThisWeek = readInt(counts, "week").value_or(0);
    const json::object &caps = kit::readMapView(object, "caps");
    s.dailyCap = readInt(caps, "daily").value_or(0);
    s.weeklyCap = readInt(caps, "weekly").value_or(0);
    s.withinActiveHours = readBool(object, "within_active_hours");
    // hasLastRun records that the object was there, even when it names no start time, so a run
    // without a time differs from no run at all.
    if (const auto lastRun = readMap(object, "last_run")) {
        s.hasLastRun = true;
        s.lastRunStartedAt = readString(*lastRun, "started_at");
    }
    s.actionsRequired = readInt(object, "actions_required").value_or(0);
    return s;
}

// All four steps of the setup must be done. readiness.runnable is not part of this test, nor is
// whether the mode is already on.
bool enableAllowed(const AutomationStatus &status)
{
    const AutomationReadiness &r = status.readiness;
    return r.profileValidated && r.cvSelected && r.smtpConfigured && r.smtpVerified;
}

QString automationStateTitle(const text::AppLocalizations &l, const AutomationStatus &status)
{
    // Off is tested before paused, since a status can carry both: enabled = false with paused =
    // true reads "Off", not "Paused".
    if (!status.enabled)
        return l.pick("Désactivé", "Off");
    if (status.paused)
        return l.pick("En pause", "Paused");
    return l.pick("Mode automatique actif", "Autonomous mode active");
}

// --- rules

RulesMap copyRulesMap(const RulesMap &rules)
{
    // Builds an independent map, so edits to the copy, nested lists and criteria included, leave
    // the source as it was.
    RulesMap copy;
    copy.reserve(rules.size());
    for (const auto &entry : rules)
        copy.emplace(entry.key(), copyValue(entry.value()));
    return copy;
}

// Gives the criteria object for writing. Indexing adds a null when the key is missing, and
// anything that is not an object is replaced by an empty one, so the result can be written to at
// once. Use the reference right away: adding keys to rules can move its contents.
json::object &rulesCriteria(RulesMap &rules)
{
    json::value &criteria = rules["criteria"];
    if (!criteria.is_object())
        criteria = json::object{};
    return criteria.as_object();
}

QString rulesCvId(const RulesMap &rules) { return readStringOr(rules, "cv_id"); }

// work_modes is a list of criteria too but is not named here, because it is edited one code at a
// time through setWorkModeChosen.
const std::vector<const char *> &criteriaListKeys()
{
    static const std::vector<const char *> keys{"keywords", "categories",         "excluded_categories", "countries",
                                                "cities",   "languages",          "organization_types"};
    return keys;
}

// Spaces around an item and empty pieces are dropped: "Paris, , Lyon," gives Paris and Lyon. Order
// and duplicates are kept, and an empty text gives an empty list.
QStringList splitCriteriaList(const QString &text)
{
    QStringList items;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString item = piece.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// The counterpart of splitCriteriaList: the items Paris and Lyon become "Paris, Lyon", which
// splits back into the same two as long as no item contains a comma itself.
QString criteriaListText(const RulesMap &rules, std::string_view key)
{
    return kit::readStringList(criteriaOf(rules), key).join(QStringLiteral(", "));
}

// Replaces the whole list. No items means an empty list under the key, not a missing key, and
// rulesSaveBody treats those two differently.
void setCriteriaList(RulesMap &rules, std::string_view key, const QStringList &items)
{
    json::array list;
    for (const QString &item : items)
        list.push_back(kit::jsonString(item));
    rulesCriteria(rules)[key] = std::move(list);
}

// Accepts a decimal whole number with optional spaces around it: " 42 " gives 42 and "-3" gives
// -3. An empty text, "12.5", "abc" or a number beyond 64 bits gives nothing. Ranges are left to
// the caller, as smtpPort does for its own.
std::optional<std::int64_t> parseWholeNumber(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return std::int64_t(n);
}

// rulesSaveBody walks this same table, so a key added here is also sent with the rules, and one
// removed is no longer sent.
const std::vector<RulesNumberKey> &rulesNumberKeys()
{
    static const std::vector<RulesNumberKey> keys{{"daily_cap", 0},
                                                  {"weekly_cap", 0},
                                                  {"active_hours_start", 23},
                                                  {"active_hours_end", 24},
                                                  {"min_score", 100},
                                                  {"min_source_reliability", 100},
                                                  {"document_max_age_days", 365}};
    return keys;
}

namespace {
// Missing and null both give an empty text; other values are shown in their text form. It serves
// top-level numbers as well as the salary inside the criteria.
QString numberTextAt(const json::object &object, std::string_view key)
{
    const auto *value = object.if_contains(key);
    if (!value || value->is_null())
        return {};
    return kit::jsonTextForm(*value);
}
} // namespace

QString rulesNumberText(const RulesMap &rules, std::string_view key) { return numberTextAt(rules, key); }

// Text that is no whole number leaves the stored value alone. With daily_cap at 5, "8" stores 8,
// while "" or "abc" keeps 5. setSalary handles the same case differently.
void setRulesNumber(RulesMap &rules, std::string_view key, const QString &text)
{
    if (const auto number = parseWholeNumber(text))
        rules[key] = *number;
}

QString salaryText(const RulesMap &rules) { return numberTextAt(criteriaOf(rules), "salary_min_minor"); }

// The minimum salary is optional, so text that is no whole number clears it to null instead of
// keeping the old amount. rulesSaveBody then leaves the key out.
void setSalary(RulesMap &rules, const QString &text)
{
    json::object &criteria = rulesCriteria(rules);
    if (const auto number = parseWholeNumber(text))
        criteria["salary_min_minor"] = *number;
    else
        criteria["salary_min_minor"] = nullptr;
}

// A missing, null or non-string currency gives an empty text, which rulesSaveBody does not send.
QString currencyText(const RulesMap &rules)
{
    const auto *value = criteriaOf(rules).if_contains("salary_currency");
    return value && value->is_string() ? QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()))
                                       : QString();
}

// Stores each intermediate text in capitals, whatever its length: "eu" becomes "EU". The length is
// checked in rulesSaveBody, which sends a currency only once it has three characters.
void setCurrency(RulesMap &rules, const QString &text) { rulesCriteria(rules)["salary_currency"] = kit::jsonString(text.toUpper()); }

const QStringList &workModeCodes()
{
    static const QStringList codes{QStringLiteral("remote"), QStringLiteral("hybrid"), QStringLiteral("onsite"),
                                   QStringLiteral("unspecified")};
    return codes;
}

QString workModeLabel(const text::AppLocalizations &l, const QString &code)
{
    static const kit::CodeLabel labels[] = {{"remote", "À distance", "Remote"},
                                            {"hybrid", "Hybride", "Hybrid"},
                                            {"onsite", "Sur site", "On site"},
                                            {"unspecified", "Non précisé", "Not specified"}};
    return kit::codeLabelOr(l, labels, code);
}

bool workModeChosen(const RulesMap &rules, const QString &code)
{
    return kit::readStringList(criteriaOf(rules), "work_modes").contains(code);
}

// The code is removed first and then added if chosen, so choosing it twice does not list it twice.
// A code chosen again moves to the end: remote, onsite with remote chosen becomes onsite, remote.
// Clearing the last one leaves an empty list.
void setWorkModeChosen(RulesMap &rules, const QString &code, bool chosen)
{
    QStringList modes = kit::readStringList(criteriaOf(rules), "work_modes");
    modes.removeAll(code);
    if (chosen)
        modes << code;
    json::array list;
    for (const QString &mode : modes)
        list.push_back(kit::jsonString(mode));
    rulesCriteria(rules)["work_modes"] = std::move(list);
}

// Days count from 1 for Monday to 7 for Sunday, hence the minus one at the lookup. The range check
// keeps the index inside the two tables; a day such as 9 is shown as its number.
QString dayLabel(const text::AppLocalizations &l, int day)
{
    static const char *const french[] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"};
    static const char *const english[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    if (day < 1 || day > 7)
        return QString::number(day);
    return l.pick(french[day - 1], english[day - 1]);
}

namespace {
// Boost.JSON keeps signed and unsigned integers as different kinds, so both are accepted. Elements
// of another kind are skipped, and a missing or non-list value gives no days.
std::vector<std::int64_t> activeDays(const RulesMap &rules)
{
    std::vector<std::int64_t> days;
    const auto *value = rules.if_contains("active_days");
    if (!value || !value->is_array())
        return days;
    for (const auto &element : value->get_array())
        if (const auto n = element.if_int64())
            days.push_back(*n);
        else if (const auto u = element.if_uint64())
            days.push_back(std::int64_t(*u));
    return days;
}
} // namespace

bool dayChosen(const RulesMap &rules, int day)
{
    const auto days = activeDays(rules);
    return std::find(days.begin(), days.end(), day) != days.end();
}

// Rewrites the list in ascending order: 1, 3, 5 with day 2 chosen becomes 1, 2, 3, 5. Every
// occurrence of the day is removed first, so choosing it again adds no second one. Since the list
// is rebuilt from activeDays, elements that were not integers are gone afterwards.
void setDayChosen(RulesMap &rules, int day, bool chosen)
{
    std::vector<std::int64_t> days = activeDays(rules);
    days.erase(std::remove(days.begin(), days.end(), std::int64_t(day)), days.end());
    if (chosen)
        days.push_back(day);
    std::sort(days.begin(), days.end());
    json::array list;
    for (const auto n : days)
        list.push_back(n);
    rules["active_days"] = std::move(list);
}

bool rulesFlag(const RulesMap &rules, std::string_view key) { return readBool(rules, key); }

void setRulesFlag(RulesMap &rules, std::string_view key, bool on) { rules[key] = on; }

// Builds the body from named keys instead of sending the map, so other keys that came with the
// rules are not sent back. cv_id is one of those: updateAutomationCv sends it on its own.
json::object rulesSaveBody(const RulesMap &rules)
{
    const json::object &criteria = criteriaOf(rules);
    json::object sentCriteria;
    // A missing or null list is left out, but an empty one is sent. Clearing the keywords
    // therefore reaches the engine as an empty list.
    for (const char *key : {"keywords", "categories", "excluded_categories", "countries", "cities", "work_modes",
                            "languages", "organization_types"}) {
        const auto *value = criteria.if_contains(utf8Key(key));
        if (value && !value->is_null())
            sentCriteria[key] = copyValue(*value);
    }
    // Only an integer is sent. The null that setSalary stores for an empty field keeps the key out
    // of the body.
    if (const auto *salary = criteria.if_contains("salary_min_minor"); salary && (salary->is_int64() || salary->is_uint64()))
        sentCriteria["salary_min_minor"] = *salary;
    // A half-typed currency such as "EU" stays in the edited rules but is not sent; "EUR" is.
    if (const QString currency = currencyText(rules); currency.size() == 3)
        sentCriteria["salary_currency"] = kit::jsonString(currency);

    json::object body;
    body["criteria"] = std::move(sentCriteria);
    // Unlike the criteria, each of these keys is in the body even when the rules lack it: the
    // value is then null.
    for (const RulesNumberKey &number : rulesNumberKeys()) {
        const auto *value = rules.if_contains(utf8Key(number.key));
        body[number.key] = value ? *value : json::value(nullptr);
    }
    const auto *days = rules.if_contains("active_days");
    // Treated like the numbers: missing days are sent as null, while an empty list remains an
    // empty list.
    body["active_days"] = days ? copyValue(*days) : json::value(nullptr);
    body["notify_on_send"] = readBool(rules, "notify_on_send");
    body["notify_on_block"] = readBool(rules, "notify_on_block");
    return body;
}

// --- journal

bool JournalEntry::actionable() const
{
    // An entry asks for a decision only while it is an attempt, has no resolution yet and stands
    // at one of these three stages. An unresolved "sending" attempt is not actionable, nor is a
    // failed one that was already resolved.
    return isAttempt() && !resolution
           && (stage == QLatin1String("pending_validation") || stage == QLatin1String("verify_submission")
               || stage == QLatin1String("failed"));
}

JournalEntry readJournalEntry(const json::object &object)
{
    JournalEntry e;
    e.type = readStringOr(object, "type");
    e.id = readStringOr(object, "id");
    e.stage = readStringOr(object, "stage");
    e.resolution = readString(object, "resolution");
    e.reasons = kit::readStringList(object, "reasons");
    e.title = readStringOr(object, "title");
    e.at = readString(object, "at");
    e.fromStatus = readStringOr(object, "from_status");
    e.toStatus = readStringOr(object, "to_status");
    e.recipient = readString(object, "recipient");
    e.savedId = readString(object, "saved_id");
    // An empty identifier or recipient counts as absent, so a reader of the entry has one test to
    // make instead of two.
    if (e.savedId && e.savedId->isEmpty())
        e.savedId.reset();
    if (e.recipient && e.recipient->isEmpty())
        e.recipient.reset();
    return e;
}

QString attemptStageText(const text::AppLocalizations &l, const QString &stage)
{
    // The wording separates acceptance by the mail server from confirmed delivery: the first does
    // not say that the message arrived.
    static const kit::CodeLabel labels[] = {
        {"skipped", "Ignorée", "Skipped"},
        {"pending_validation", "À valider par vous", "Needs your review"},
        {"sending", "Envoi en cours", "Sending"},
        {"smtp_accepted", "Acceptée par le serveur d'envoi", "Accepted by the mail server"},
        {"verify_submission", "À vérifier : envoi incertain", "To verify: uncertain send"},
        {"delivery_confirmed", "Remise confirmée", "Delivery confirmed"},
        {"failed", "Échec", "Failed"},
        {"blocked_platform", "Plateforme non prise en charge", "Platform not supported"},
    };
    return kit::codeLabelOr(l, labels, stage);
}

QString journalReasonText(const text::AppLocalizations &l, const QString &reason)
{
    static const kit::CodeLabel labels[] = {
        {"criteria_keywords", "Aucun mot-clé ne correspond", "No keyword matches"},
        {"criteria_category", "Catégorie non acceptée", "Category not accepted"},
        {"excluded_category", "Catégorie exclue", "Excluded category"},
        {"criteria_country", "Pays non accepté", "Country not accepted"},
        {"criteria_city", "Ville non acceptée", "City not accepted"},
        {"criteria_work_mode", "Mode de travail non accepté", "Work mode not accepted"},
        {"criteria_language", "Langue non acceptée", "Language not accepted"},
        {"criteria_organization_type", "Type d'organisation non accepté", "Organization type not accepted"},
        {"criteria_salary", "Salaire inférieur au minimum", "Salary below the minimum"},
        {"gate_disabled", "Mode autonome désactivé", "Autonomous mode is off"},
        {"gate_profile_not_validated", "Profil non confirmé", "Profile not confirmed"},
        {"gate_outside_hours", "Hors des horaires actifs", "Outside active hours"},
        {"gate_daily_cap", "Limite quotidienne atteinte", "Daily limit reached"},
        {"gate_weekly_cap", "Limite hebdomadaire atteinte", "Weekly limit reached"},
        {"gate_expired", "Annonce expirée", "Posting expired"},
        {"gate_source_reliability", "Source insuffisamment fiable", "Source not reliable enough"},
        {"gate_source_not_allowed", "Source non autorisée", "Source not allowed"},
        {"gate_score", "Score de correspondance trop bas", "Match score too low"},
        {"gate_fraud_risk", "Signaux d'arnaque détectés", "Scam signals detected"},
        {"gate_fraud_signals_to_review", "Signaux à examiner avant envoi", "Signals to review before sending"},
        {"gate_candidate_only_questions", "Questions auxquelles vous seul pouvez répondre", "Questions only you can answer"},
        {"gate_cv_integrity", "Le CV adapté contient des éléments non vérifiés", "The tailored CV contains unverified items"},
        {"gate_letter_integrity", "La lettre contient des éléments non vérifiés", "The letter contains unverified items"},
        {"gate_no_application_email", "Aucune adresse de candidature dans l'annonce", "No application address in the posting"},
    };
    // A reason missing from the table gets a general sentence instead of its raw code, so an
    // unknown "gate_example" reads "Another condition was not met". The lookup comes first because
    // that sentence has to be chosen before codeLabelOr handles the code.
    if (!kit::findCodeLabel(labels, reason))
        return l.pick("Autre condition non remplie", "Another condition was not met");
    return kit::codeLabelOr(l, labels, reason);
}

QString journalStatusText(const text::AppLocalizations &l, const QString &status)
{
    // A change may have no status on one side; the dash marks it. Other statuses use the labels of
    // application tracking, so both places name them alike.
    if (status.isEmpty())
        return QStringLiteral("—");
    return tracking::applicationStatusLabel(l, status);
}

// Each row is the code followed by its French and English label.
const std::vector<Resolution> &resolutions()
{
    static const std::vector<Resolution> list{{"confirmed_sent", "J'ai bien envoyé", "I did send it"},
                                              {"not_sent", "Non envoyée", "Not sent"},
                                              {"dismissed", "Ignorer", "Dismiss"}};
    return list;
}

// --- sending account

namespace {
// The port is kept as text, ready for an input field: 465 becomes "465". Missing or null gives
// 587, for the account and the presets alike.
QString portText(const json::object &object)
{
    const auto *value = object.if_contains("port");
    if (!value || value->is_null())
        return QStringLiteral("587");
    return kit::jsonTextForm(*value);
}
} // namespace

SmtpSettings readSmtpSettings(const json::object &object)
{
    SmtpSettings settings;
    // Without an account object settings.account stays empty, which tells "nothing set up" apart
    // from an account with blank fields.
    if (const auto account = readMap(object, "account")) {
        SmtpAccount a;
        a.host = readStringOr(*account, "host");
        a.port = portText(*account);
        a.security = readStringOr(*account, "security", QStringLiteral("starttls"));
        a.username = readStringOr(*account, "username");
        a.fromEmail = readStringOr(*account, "from_email");
        a.fromName = readStringOr(*account, "from_name");
        a.verifiedAt = readString(*account, "verified_at");
        settings.account = a;
    }
    // The key of each entry is the preset's name. An entry whose value is not an object is still
    // listed, by its name alone.
    for (const auto &entry : kit::readMapView(object, "presets")) {
        SmtpPreset preset;
        preset.name = QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
        if (const auto *fields = entry.value().if_object()) {
            preset.host = readStringOr(*fields, "host");
            preset.port = portText(*fields);
            preset.security = readStringOr(*fields, "security", QStringLiteral("starttls"));
        }
        settings.presets.push_back(preset);
    }
    return settings;
}

// Ports run from 1 to 65535, so "0", "70000" and "abc" all give nothing. The range is checked on
// the 64-bit number, before it is narrowed to int.
std::optional<int> smtpPort(const QString &text)
{
    const auto number = parseWholeNumber(text);
    if (!number || *number < 1 || *number > 65535)
        return std::nullopt;
    return int(*number);
}

json::object smtpAccountBody(const SmtpForm &form)
{
    json::object body;
    body["host"] = kit::jsonString(form.host.trimmed());
    // Text that is not a valid port is sent as 587. A caller that wants to report a bad port has
    // to ask smtpPort before it builds the body.
    body["port"] = smtpPort(form.port).value_or(587);
    body["security"] = kit::jsonString(form.security);
    body["username"] = kit::jsonString(form.username.trimmed());
    body["from_email"] = kit::jsonString(form.fromEmail.trimmed());
    // An empty name or password leaves its key out rather than sending an empty text. The password
    // is sent exactly as typed, with no spaces trimmed.
    if (const QString name = form.fromName.trimmed(); !name.isEmpty())
        body["from_name"] = kit::jsonString(name);
    if (!form.password.isEmpty())
        body["password"] = kit::jsonString(form.password);
    return body;
}

// Tells whether the form still equals the stored account, trimming as smtpAccountBody does, so
// stray spaces are no change. A typed password always counts as a change, since the account read
// from the engine has none to compare with. The port is compared as a number turned back into
// text: "0587" matches "587". It must be valid before it is dereferenced, and an invalid one never
// matches.
bool smtpFormMatches(const SmtpForm &form, const SmtpAccount &account)
{
    return form.password.isEmpty() && form.host.trimmed() == account.host && smtpPort(form.port)
           && QString::number(*smtpPort(form.port)) == account.port && form.security == account.security
           && form.username.trimmed() == account.username && form.fromEmail.trimmed() == account.fromEmail
           && form.fromName.trimmed() == account.fromName;
}

// --- engine calls

QCoro::Task<AutomationStatus> fetchAutomationStatus(std::shared_ptr<engine::EngineClient> client)
{
    // These coroutines take the client by value: the shared pointer lives in their frame and keeps
    // the client alive while the answer is awaited.
    const json::object answer = co_await client->getJson(QStringLiteral("/automation/status"));
    co_return readAutomationStatus(answer);
}

// Returns the answer as it came, without a struct, so the editing functions above can work on it
// directly.
QCoro::Task<RulesMap> fetchAutomationRules(std::shared_ptr<engine::EngineClient> client)
{
    co_return co_await client->getJson(QStringLiteral("/automation/rules"));
}

namespace {
// Built outside the coroutines: GCC 12 cannot keep the key literals of an object in a frame.
json::object journalQuery(bool actionsOnly)
{
    // The filter is written as the text "true" or "false", not as a JSON boolean, because it goes
    // into the query of a GET.
    json::object query;
    query["actions_only"] = actionsOnly ? "true" : "false";
    return query;
}
json::object resolutionBody(const QString &resolution)
{
    json::object body;
    body["resolution"] = kit::jsonString(resolution);
    return body;
}
json::object pauseBody(bool paused)
{
    json::object body;
    body["paused"] = paused;
    return body;
}
json::object cvBody(const QString &cvId)
{
    json::object body;
    body["cv_id"] = kit::jsonString(cvId);
    return body;
}
} // namespace

QCoro::Task<JournalList> fetchAutomationJournal(std::shared_ptr<engine::EngineClient> client, bool actionsOnly)
{
    json::object answer = co_await client->getJson(QStringLiteral("/automation/journal"), journalQuery(actionsOnly));
    // The list is taken out of the answer and each item passes through readJournalEntry. The
    // answer is moved and not used again.
    co_return kit::readEach<JournalEntry>(kit::readItems(std::move(answer)), readJournalEntry);
}

QCoro::Task<SmtpSettings> fetchSmtpSettings(std::shared_ptr<engine::EngineClient> client)
{
    const json::object answer = co_await client->getJson(QStringLiteral("/smtp"));
    co_return readSmtpSettings(answer);
}

QCoro::Task<> enableAutomation(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->postJson(QStringLiteral("/automation/enable"));
}

QCoro::Task<> disableAutomation(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->postJson(QStringLiteral("/automation/disable"));
}

// One call for both directions: true pauses the mode and false resumes it.
QCoro::Task<> pauseAutomation(std::shared_ptr<engine::EngineClient> client, bool paused)
{
    co_await client->postJson(QStringLiteral("/automation/pause"), json::value(pauseBody(paused)));
}

QCoro::Task<> validateAutomationProfile(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->postJson(QStringLiteral("/automation/validate-profile"));
}

// Sends a body with cv_id alone to the same address as the full rules, so choosing a CV does not
// also send unsaved edits of the other rules.
QCoro::Task<> updateAutomationCv(std::shared_ptr<engine::EngineClient> client, QString cvId)
{
    co_await client->putJson(QStringLiteral("/automation/rules"), json::value(cvBody(cvId)));
}

QCoro::Task<> stopAutomation(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->postJson(QStringLiteral("/automation/emergency-stop"));
}

QCoro::Task<> runAutomationNow(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->postJson(QStringLiteral("/automation/run-now"));
}

// Hands back the rules as the engine returned them, in the same form as fetchAutomationRules, so a
// caller can go on from the saved state.
QCoro::Task<RulesMap> updateAutomationRules(std::shared_ptr<engine::EngineClient> client, json::object body)
{
    co_return co_await client->putJson(QStringLiteral("/automation/rules"), json::value(std::move(body)));
}

QCoro::Task<> updateSmtpAccount(std::shared_ptr<engine::EngineClient> client, json::object body)
{
    co_await client->putJson(QStringLiteral("/smtp"), json::value(std::move(body)));
}

QCoro::Task<> runSmtpTest(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->postJson(QStringLiteral("/smtp/test"));
}

QCoro::Task<> deleteSmtpAccount(std::shared_ptr<engine::EngineClient> client)
{
    co_await client->deleteRequest(QStringLiteral("/smtp"));
}

QCoro::Task<> resolveJournalAttempt(std::shared_ptr<engine::EngineClient> client, QString id, QString resolution)
{
    // The id becomes one segment in the middle of the path, so it is encoded before the parts are
    // joined.
    const QString path = QStringLiteral("/automation/attempts/") + engine::encodePathSegment(id) + QStringLiteral("/resolve");
    co_await client->postJson(path, json::value(resolutionBody(resolution)));
}

// --- cells

const cells::FutureProvider<AutomationStatus> automationStatusProvider{
    "automationStatus",
    [](cells::Ref ref) -> QCoro::Task<AutomationStatus> {
        // Taken before the first await, like the watch below, while the cell is certain to be the
        // one being computed.
        auto client = engine::requireEngineClient(ref);
        // Made before the read: the watch follows the sign-in state from the first status on.
        std::weak_ptr<AutomationModeWatch> watch = ref.notifier(automationModeWatchProvider);
        AutomationStatus status = co_await fetchAutomationStatus(client);
        // A read that a newer one replaced says less than it.
        if (auto w = watch.lock(); w && ref.mounted())
            w->observe(status);
        // The status is returned even when the watch is gone; only the report to the watch is
        // conditional.
        co_return status;
    },
    cells::AutoDispose};

// The client is looked up as soon as the cell is computed, and the coroutine then receives it as
// an argument and needs no ref.
const cells::FutureProvider<RulesMap> automationRulesProvider{
    "automationRules", [](cells::Ref ref) { return fetchAutomationRules(engine::requireEngineClient(ref)); },
    cells::AutoDispose};

// The flag is the key of the family: true and false are two cells with their own lists.
// automationRefreshes has to name both.
const cells::FutureFamily<bool, JournalList> automationJournalProvider{
    "automationJournal",
    [](cells::Ref ref, bool actionsOnly) { return fetchAutomationJournal(engine::requireEngineClient(ref), actionsOnly); },
    cells::AutoDispose};

// Not among the cells automationRefreshes lists, so a change to the sending account has to refresh
// this one itself.
const cells::FutureProvider<SmtpSettings> smtpAccountProvider{
    "smtpAccount", [](cells::Ref ref) { return fetchSmtpSettings(engine::requireEngineClient(ref)); }, cells::AutoDispose};

} // namespace tsy::automation
