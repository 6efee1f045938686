// Autonomous mode in the double: the mode's state and readiness, the rules (a PUT changes
// the keys it carries, and "criteria" whole), the journal with its attempts to settle, the
// sending account with seeded presets, whose test passes only once a control allows it,
// and the evaluation run at once, which adds entries (automation_routes.cpp answers it late).
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <vector>

namespace tsy::enginedouble {

struct AutomationAnswer {
    int status = 200;
    boost::json::value json = boost::json::object{};
};

class AutomationDouble {
public:
    AutomationDouble();

    // --- the API
    boost::json::object status() const;
    const boost::json::object &rules() const { return rules_; }
    void setRules(boost::json::object rules) { rules_ = std::move(rules); }
    AutomationAnswer putRules(const boost::json::value &body);
    boost::json::object journal(bool actionsOnly) const;
    AutomationAnswer resolve(const QString &id, const boost::json::object &body);
    AutomationAnswer enable();
    void disable() { enabled_ = false; }
    AutomationAnswer pause(const boost::json::object &body);
    void validateProfile() { profileValidated_ = true; }
    void emergencyStop();
    // One evaluation: entries added at the head of the journal, the last run set.
    void evaluate();
    boost::json::object smtp() const;
    AutomationAnswer putSmtp(const boost::json::value &body);
    AutomationAnswer testSmtp();
    void deleteSmtp();

    // --- control and inspection
    bool enabled() const { return enabled_; }
    bool paused() const { return paused_; }
    // Whether the stored account's test passes.
    bool smtpTestAllowed = false;
    // How long POST /automation/run-now takes, in milliseconds.
    int runDurationMs = 2000;
    // The stop is answered but not carried out: the status stays enabled.
    bool stopIgnored = false;
    // The status answered as it is, in place of the one made from the state.
    std::optional<boost::json::object> statusOverride;
    // The keys of the status's readiness "connectivity".
    bool runnable = true;
    bool withinActiveHours = true;
    // Never answered; kept for the check that it never leaves the double.
    const QString &storedPassword() const { return password_; }
    void setJournal(std::vector<boost::json::object> items) { journal_ = std::move(items); }
    const std::vector<boost::json::object> &journalItems() const { return journal_; }
    // Ready to enable: the profile confirmed, a CV chosen, an account stored and tested.
    void makeReady(const QString &cvId);

    // --- the open profile's mode, rules, journal and account (profile_scopes.h); an empty
    // object gives the fresh ones. The account's password is left out, as the engine keeps it
    // in the system's keychain, not in the profile.
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

private:
    bool enabled_ = false;
    bool paused_ = false;
    bool profileValidated_ = false;
    boost::json::object rules_;
    std::vector<boost::json::object> journal_;
    std::optional<boost::json::object> account_;
    QString password_;
    std::optional<std::string> lastRunAt_;
    int sentToday_ = 0;
    int sentThisWeek_ = 0;
    int nextAttempt_ = 100;
};

} // namespace tsy::enginedouble
