/*
 * Keeps the state of autonomous mode in memory and answers for it with ready-made JSON and a
 * status code. Rules, journal, sending account and flags are shared by the methods: status()
 * derives the readiness from them, and enable() decides from that same readiness. A mode can
 * therefore be enabled only after the profile is validated, a CV is set in the rules, and an
 * account is stored and then tested. Writers check their input before changing anything, so a
 * refused call leaves the state alone. snapshot() and restore() carry the state out and back,
 * without the password.
 */
#include "automation_store.h"
#include "answer_json.h"

#include <QDateTime>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

// UTC in ISO form to the second, like the seeded "2026-12-16T09:30:00Z", so new and seeded entries
// carry the same format.
std::string automationNow() { return utf8(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)); }

AutomationAnswer refusal(int status, std::string_view code, std::string_view detail)
{
    return {status, json::object{{"code", code}, {"detail", detail}}};
}

// Decides what still waits for the user, both for the count in status() and for the filtered
// journal. Of the seeded entries only a1 qualifies: a2 and a3 are in other stages, a4 failed but
// is already dismissed, and the last is no attempt.
bool actionable(const json::object &entry)
{
    if (textAt(entry, "type") != QLatin1String("attempt"))
        return false;
    // A missing resolution and an explicit null both mean unsettled; any other value takes the
    // entry off the list.
    const auto *resolution = entry.if_contains("resolution");
    if (resolution && !resolution->is_null())
        return false;
    const QString stage = textAt(entry, "stage");
    return stage == QLatin1String("pending_validation") || stage == QLatin1String("verify_submission")
           || stage == QLatin1String("failed");
}

// Null is accepted so that a limit can be cleared. A number parsed as a double, even 70.0, is
// refused.
bool wholeNumberOrNull(const json::value &v) { return v.is_null() || v.is_int64() || v.is_uint64(); }

// Only these keys are checked as numbers by putRules. Others, such as active_days or cv_id, are
// stored as they come.
const char *const kNumberKeys[] = {"daily_cap", "weekly_cap", "active_hours_start", "active_hours_end",
                                   "min_score", "min_source_reliability", "document_max_age_days"};

} // namespace

// The starting state is also the fallback of restore(), which builds a fresh object to take its
// rules and journal from. Changing a seed here changes what an incomplete snapshot restores to.
AutomationDouble::AutomationDouble()
{
    rules_ = json::object{
        {"criteria", json::object{{"keywords", json::array{"développeur", "C++"}},
                                  {"countries", json::array{"CM", "FR"}},
                                  {"work_modes", json::array{"remote"}},
                                  {"salary_min_minor", 50000000},
                                  {"salary_currency", "XAF"}}},
        {"daily_cap", 5},
        {"weekly_cap", 20},
        {"active_hours_start", 8},
        {"active_hours_end", 18},
        {"min_score", 70},
        {"min_source_reliability", 60},
        {"document_max_age_days", 90},
        {"active_days", json::array{1, 2, 3, 4, 5}},
        {"notify_on_send", true},
        {"notify_on_block", 1},
        {"cv_id", nullptr},
    };
    // Newest first. evaluate() relies on that order when it puts its entries at the head.
    journal_ = {
        json::object{{"type", "attempt"}, {"id", "a1"}, {"stage", "pending_validation"},
                     {"title", "Développeuse C++ — Atelier Nord"}, {"at", "2026-12-16T09:30:00Z"},
                     {"recipient", "recrutement@atelier-nord.example"}, {"saved_id", "saved-1"},
                     {"reasons", json::array{"gate_fraud_signals_to_review"}}},
        json::object{{"type", "attempt"}, {"id", "a2"}, {"stage", "smtp_accepted"},
                     {"title", "Ingénieure logiciel — Douala Tech"}, {"at", "2026-12-16T08:10:00Z"},
                     {"recipient", "jobs@douala-tech.example"}, {"resolution", nullptr}},
        json::object{{"type", "attempt"}, {"id", "a3"}, {"stage", "skipped"}, {"title", "Stage data — Yaoundé"},
                     {"at", "2026-12-15T17:00:00Z"}, {"reasons", json::array{"criteria_country", "gate_score", "gate_new_rule"}}},
        json::object{{"type", "attempt"}, {"id", "a4"}, {"stage", "failed"}, {"title", "Analyste — Lyon"},
                     {"at", "2026-12-15T12:00:00Z"}, {"resolution", "dismissed"}},
        json::object{{"type", "status_change"}, {"title", "Développeuse C++ — Atelier Nord"}, {"at", "2026-12-14T10:00:00Z"},
                     {"from_status", "ready"}, {"to_status", "submitted"}},
    };
}

// Fills in what enable() asks for but does not enable the mode; enabled_ and paused_ stay as they
// are.
void AutomationDouble::makeReady(const QString &cvId)
{
    profileValidated_ = true;
    rules_["cv_id"] = jsonText(cvId);
    // Setting verified_at directly stands for a passed test, so smtpTestAllowed does not matter
    // here.
    account_ = json::object{{"host", "smtp.example.org"}, {"port", 587}, {"security", "starttls"},
                            {"username", "ada"}, {"from_email", "ada@example.org"}, {"from_name", "Ada"},
                            {"verified_at", automationNow()}};
    password_ = QStringLiteral("app-password");
}

json::object AutomationDouble::status() const
{
    // The override replaces the whole answer, and enable() reads it too: it must then hold a
    // "readiness" object with the four booleans checked there.
    if (statusOverride)
        return *statusOverride;
    const QString cvId = textAt(rules_, "cv_id");
    // Uses the same test as journal(true), so the number equals the length of that list: 1 with
    // the seeded journal, 2 after one evaluate().
    std::int64_t actions = std::count_if(journal_.begin(), journal_.end(), actionable);
    // Everything is computed at each call, so readiness follows the rules and the account without
    // being stored. A cap missing from the rules reads 0, while a cap set to null is passed on as
    // null.
    json::object s{
        {"enabled", enabled_},
        {"paused", paused_},
        {"readiness", json::object{{"profile_validated", profileValidated_},
                                   {"cv_selected", !cvId.isEmpty()},
                                   {"smtp_configured", account_.has_value()},
                                   {"smtp_verified", account_ && account_->contains("verified_at") && !account_->at("verified_at").is_null()},
                                   {"connectivity", json::object{{"runnable", runnable}}}}},
        {"counts", json::object{{"today", sentToday_}, {"week", sentThisWeek_}}},
        {"caps", json::object{{"daily", rules_.contains("daily_cap") ? rules_.at("daily_cap") : json::value(0)},
                              {"weekly", rules_.contains("weekly_cap") ? rules_.at("weekly_cap") : json::value(0)}}},
        {"within_active_hours", withinActiveHours},
        {"actions_required", actions},
    };
    // The key is left out, not set to null, until an evaluation has run or a snapshot brought a
    // time back.
    if (lastRunAt_)
        s["last_run"] = json::object{{"started_at", *lastRunAt_}};
    return s;
}

// All checks come before the first write, so a body with one bad key changes none of the rules.
AutomationAnswer AutomationDouble::putRules(const json::value &body)
{
    if (!body.is_object())
        return refusal(422, "validation_error", "the rules are an object");
    const json::object &in = body.get_object();
    if (const auto *criteria = in.if_contains("criteria"); criteria && !criteria->is_object())
        return refusal(422, "validation_error", "criteria is an object");
    // With {"daily_cap": 3, "min_score": -1} the second key causes the 422 and daily_cap stays 5.
    // An absent key is skipped, so partial bodies are fine.
    for (const char *key : kNumberKeys)
        if (const auto *v = in.if_contains(key); v && (!wholeNumberOrNull(*v) || (v->is_int64() && v->get_int64() < 0)))
            return refusal(422, "validation_error", "the limits are whole numbers from 0");
    // Every key present replaces the stored one; "criteria" is replaced whole, so a salary
    // or a currency left out of it is cleared.
    for (const auto &entry : in)
        rules_[entry.key()] = entry.value();
    // Answers the full merged rules, not just the keys that were sent.
    return {200, rules_};
}

json::object AutomationDouble::journal(bool actionsOnly) const
{
    json::array items;
    for (const auto &entry : journal_)
        if (!actionsOnly || actionable(entry))
            items.push_back(entry);
    return json::object{{"items", std::move(items)}};
}

// The resolution is checked before the id, so a bad value gives 422 even for an unknown attempt.
// An attempt in any stage can be settled, and settling it again overwrites the earlier resolution.
AutomationAnswer AutomationDouble::resolve(const QString &id, const json::object &body)
{
    const QString resolution = textAt(body, "resolution");
    if (resolution != QLatin1String("confirmed_sent") && resolution != QLatin1String("not_sent")
        && resolution != QLatin1String("dismissed"))
        return refusal(422, "validation_error", "resolution is confirmed_sent, not_sent or dismissed");
    for (auto &entry : journal_) {
        // Status changes carry no id and are never settled, hence the check on the type.
        if (textAt(entry, "type") == QLatin1String("attempt") && textAt(entry, "id") == id) {
            // Once this is set, actionable() drops the entry: settling a1 in the seeded journal
            // brings actions_required from 1 to 0.
            entry["resolution"] = jsonText(resolution);
            return {200, entry};
        }
    }
    return refusal(404, "not_found", "no such attempt");
}

AutomationAnswer AutomationDouble::enable()
{
    // Going through status() keeps the decision equal to the readiness the client was shown.
    // Connectivity is part of that readiness but does not block enabling.
    const json::object s = status();
    const json::object &readiness = s.at("readiness").as_object();
    for (const char *key : {"profile_validated", "cv_selected", "smtp_configured", "smtp_verified"})
        if (!readiness.at(key).as_bool())
            return refusal(409, "automation_not_ready", "a requirement of autonomous mode is not met");
    enabled_ = true;
    // A pause left over, for instance from an emergency stop, would otherwise hold after enabling.
    paused_ = false;
    return {200, json::object{{"enabled", true}}};
}

// Serves both to pause and to resume, and does not ask whether the mode is enabled.
AutomationAnswer AutomationDouble::pause(const json::object &body)
{
    const auto *paused = body.if_contains("paused");
    if (!paused || !paused->is_bool())
        return refusal(422, "validation_error", "paused is a boolean");
    paused_ = paused->get_bool();
    return {200, json::object{{"paused", paused_}}};
}

// Sets paused as well as disabled, unlike disable(), which touches only enabled_.
void AutomationDouble::emergencyStop()
{
    if (stopIgnored)
        return;
    enabled_ = false;
    paused_ = true;
}

// Adds the same two results each time, one to verify and one skipped, whatever the rules, the mode
// or the caps say. The sent counts do not move.
void AutomationDouble::evaluate()
{
    lastRunAt_ = automationNow();
    const std::string at = *lastRunAt_;
    // The counter advances once per entry, so ids stay distinct: the first run gives run-100 and
    // run-101, the next run-102 and run-103.
    const std::string id = "run-" + std::to_string(nextAttempt_++);
    std::vector<json::object> found{
        json::object{{"type", "attempt"}, {"id", id}, {"stage", "verify_submission"},
                     {"title", "Chargée de projet — Fondation Sahel"}, {"at", at},
                     {"recipient", "candidatures@fondation-sahel.example"}, {"reasons", json::array{}}},
        json::object{{"type", "attempt"}, {"id", "run-" + std::to_string(nextAttempt_++)}, {"stage", "skipped"},
                     {"title", "Comptable — Garoua"}, {"at", at}, {"reasons", json::array{"criteria_keywords"}}},
    };
    // Inserting the pair as a block keeps its own order, with the entry to verify first.
    journal_.insert(journal_.begin(), found.begin(), found.end());
}

// The account is null until one is stored; the presets are given either way. The password is held
// apart from the account, so it cannot appear here.
json::object AutomationDouble::smtp() const
{
    json::object presets{
        {"Gmail", json::object{{"host", "smtp.gmail.com"}, {"port", 587}, {"security", "starttls"}}},
        {"Outlook", json::object{{"host", "smtp.office365.com"}, {"port", 587}, {"security", "starttls"}}},
        {"OVH", json::object{{"host", "ssl0.ovh.net"}, {"port", 465}, {"security", "ssl"}}},
    };
    return json::object{{"account", account_ ? json::value(*account_) : json::value(nullptr)}, {"presets", std::move(presets)}};
}

// Stores the account and works out whether an earlier successful test still counts. An invalid
// body leaves the stored account untouched.
AutomationAnswer AutomationDouble::putSmtp(const json::value &body)
{
    if (!body.is_object())
        return refusal(422, "validation_error", "the account is an object");
    const json::object &in = body.get_object();
    const auto *port = in.if_contains("port");
    const QString security = textAt(in, "security");
    if (textAt(in, "host").isEmpty() || !port || !port->is_int64() || port->get_int64() < 1 || port->get_int64() > 65535
        || (security != QLatin1String("starttls") && security != QLatin1String("ssl"))
        || !textAt(in, "from_email").contains(QLatin1Char('@')))
        return refusal(422, "validation_error", "host, port 1-65535, starttls or ssl, and a from address are needed");
    // Only the known keys are copied, which keeps the password and a verified_at sent by the
    // client out of the stored account.
    json::object account;
    for (const char *key : {"host", "port", "security", "username", "from_email", "from_name"})
        if (const auto *v = in.if_contains(key))
            account[key] = *v;
    // Sending a password, even the same one, voids the test. Changing only from_email or from_name
    // does not, but moving the port from 587 to 465 does.
    const bool newPassword = in.contains("password");
    // A test holds for the settings it was made with.
    const bool same = account_ && !newPassword && textAt(*account_, "host") == textAt(account, "host")
                      && account_->at("port") == account.at("port") && textAt(*account_, "security") == security
                      && textAt(*account_, "username") == textAt(account, "username");
    account["verified_at"] = same && account_->contains("verified_at") ? account_->at("verified_at") : json::value(nullptr);
    // Without the key the stored password is kept, so a client can edit the other settings without
    // sending it again.
    if (newPassword)
        password_ = textAt(in, "password");
    account_ = account;
    return {200, *account_};
}

// Success is what sets verified_at and so lets enable() pass. A failed test leaves an earlier
// verified_at in place.
AutomationAnswer AutomationDouble::testSmtp()
{
    if (!account_)
        return refusal(409, "smtp_not_configured", "no sending account is stored");
    if (!smtpTestAllowed)
        return refusal(422, "smtp_test_failed", "the mail server refused the sign-in");
    (*account_)["verified_at"] = automationNow();
    return {200, json::object{{"ok", true}}};
}

// Without an account both SMTP readiness flags turn false and enable() refuses, but a mode already
// enabled stays enabled.
void AutomationDouble::deleteSmtp()
{
    account_.reset();
    password_.clear();
}

// Test controls such as smtpTestAllowed, runDurationMs and statusOverride are not included, so
// they outlast a restore(). Keys here must match those restore() reads.
json::object AutomationDouble::snapshot() const
{
    json::array journal;
    for (const auto &entry : journal_)
        journal.push_back(entry);
    return json::object{{"enabled", enabled_},
                        {"paused", paused_},
                        {"profile_validated", profileValidated_},
                        {"rules", rules_},
                        {"journal", std::move(journal)},
                        {"account", account_ ? json::value(*account_) : json::value(nullptr)},
                        {"last_run_at", lastRunAt_ ? json::value(*lastRunAt_) : json::value(nullptr)},
                        {"sent_today", sentToday_},
                        {"sent_this_week", sentThisWeek_},
                        {"next_attempt", nextAttempt_}};
}

// Each key falls back on its own when it is missing or has the wrong type, so a partial snapshot
// still gives a complete state.
void AutomationDouble::restore(const json::object &snapshot)
{
    const AutomationDouble fresh;
    // Anything but a boolean true reads as false, which is also the fresh value of the three
    // flags.
    const auto flag = [&](std::string_view key) {
        const auto *v = snapshot.if_contains(key);
        return v && v->is_bool() && v->get_bool();
    };
    const auto number = [&](std::string_view key, int fallback) {
        const auto *v = snapshot.if_contains(key);
        return v && v->is_int64() ? int(v->get_int64()) : fallback;
    };
    enabled_ = flag("enabled");
    paused_ = flag("paused");
    profileValidated_ = flag("profile_validated");
    const auto *rules = snapshot.if_contains("rules");
    rules_ = rules && rules->is_object() ? rules->get_object() : fresh.rules_;
    journal_ = fresh.journal_;
    // An array replaces the seeded journal even when it is empty, so a journal that was emptied
    // stays empty. Elements that are not objects are dropped.
    if (const auto *journal = snapshot.if_contains("journal"); journal && journal->is_array()) {
        journal_.clear();
        for (const auto &entry : journal->get_array())
            if (entry.is_object())
                journal_.push_back(entry.get_object());
    }
    const auto *account = snapshot.if_contains("account");
    account_ = account && account->is_object() ? std::optional(account->get_object()) : std::nullopt;
    // The password held belongs to the state being replaced and must not carry over to the
    // restored account.
    password_.clear();
    const auto *lastRun = snapshot.if_contains("last_run_at");
    lastRunAt_ = lastRun && lastRun->is_string() ? std::optional(std::string(lastRun->get_string())) : std::nullopt;
    sentToday_ = number("sent_today", 0);
    sentThisWeek_ = number("sent_this_week", 0);
    // Restoring the counter keeps later evaluate() ids from repeating those already in the
    // restored journal.
    nextAttempt_ = number("next_attempt", fresh.nextAttempt_);
}

} // namespace tsy::enginedouble
