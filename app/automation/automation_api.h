// Autonomous mode in the engine API: the status with its readiness, the rules as a working
// copy, the journal of attempts and status changes, the sending account, their texts and the
// engine calls. Widgets see the records and the rules map, never a reply.
#pragma once

#include "engine_connection/engine_client.h"
#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QString>
#include <QStringList>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tsy::automation {

// --- status

struct AutomationReadiness {
    bool profileValidated = false;
    bool cvSelected = false;
    bool smtpConfigured = false;
    bool smtpVerified = false;
    bool runnable = false; // the connection: shown, never a condition of enabling
    bool operator==(const AutomationReadiness &) const = default;
};

struct AutomationStatus {
    bool enabled = false;
    bool paused = false;
    AutomationReadiness readiness;
    std::int64_t sentToday = 0;
    std::int64_t sentThisWeek = 0;
    std::int64_t dailyCap = 0;
    std::int64_t weeklyCap = 0;
    bool withinActiveHours = false;
    bool hasLastRun = false;                  // "last_run" is an object
    std::optional<QString> lastRunStartedAt;  // its "started_at"
    std::int64_t actionsRequired = 0;
    bool operator==(const AutomationStatus &) const = default;
};
// GET /automation/status, read leniently: an empty object is a mode off with nothing met.
AutomationStatus readAutomationStatus(const boost::json::object &object);
// Enabling needs the four requirements; the connection does not gate it.
bool enableAllowed(const AutomationStatus &status);
// "Off" whenever the mode is not enabled, whatever "paused" says; else "Paused" or active.
QString automationStateTitle(const text::AppLocalizations &l, const AutomationStatus &status);

// --- rules

// The rules as the engine keeps them, edited in place by the rules form.
using RulesMap = boost::json::object;
// A copy sharing nothing with `rules`: objects and lists are copied, level by level.
RulesMap copyRulesMap(const RulesMap &rules);
// The "criteria" object of the working copy, made empty first when it has none.
boost::json::object &rulesCriteria(RulesMap &rules);
// The rules' "cv_id", empty when missing.
QString rulesCvId(const RulesMap &rules);

// The list keys of "criteria", in the form's order.
const std::vector<const char *> &criteriaListKeys();
// " a , ,b ,," → ["a", "b"].
QStringList splitCriteriaList(const QString &text);
QString criteriaListText(const RulesMap &rules, std::string_view key);
void setCriteriaList(RulesMap &rules, std::string_view key, const QStringList &items);
// A whole decimal number, or none (an empty text included).
std::optional<std::int64_t> parseWholeNumber(const QString &text);
// The number keys of the rules, in the form's order, with the bound their note shows (0: none).
struct RulesNumberKey {
    const char *key;
    int bound;
};
const std::vector<RulesNumberKey> &rulesNumberKeys();
QString rulesNumberText(const RulesMap &rules, std::string_view key);
// A text that does not read keeps the number held before.
void setRulesNumber(RulesMap &rules, std::string_view key, const QString &text);
QString salaryText(const RulesMap &rules);
// A text that does not read leaves the key with nothing in it.
void setSalary(RulesMap &rules, const QString &text);
QString currencyText(const RulesMap &rules);
void setCurrency(RulesMap &rules, const QString &text);
// Work modes keep the order they were chosen in; days are kept sorted.
const QStringList &workModeCodes();
QString workModeLabel(const text::AppLocalizations &l, const QString &code);
bool workModeChosen(const RulesMap &rules, const QString &code);
void setWorkModeChosen(RulesMap &rules, const QString &code, bool chosen);
QString dayLabel(const text::AppLocalizations &l, int day); // 1 Monday … 7 Sunday
bool dayChosen(const RulesMap &rules, int day);
void setDayChosen(RulesMap &rules, int day, bool chosen);
bool rulesFlag(const RulesMap &rules, std::string_view key);
void setRulesFlag(RulesMap &rules, std::string_view key, bool on);
// PUT /automation/rules of the whole form: "criteria" whole, every number (null when
// missing), the days and the two flags; never "cv_id".
boost::json::object rulesSaveBody(const RulesMap &rules);

// --- journal

struct JournalEntry {
    QString type;
    QString id;
    QString stage;
    std::optional<QString> resolution; // none while unresolved
    QStringList reasons;
    QString title;
    std::optional<QString> at;
    QString fromStatus;
    QString toStatus;
    std::optional<QString> recipient;
    std::optional<QString> savedId;

    bool isAttempt() const { return type == QLatin1String("attempt"); }
    // An attempt the user is to settle.
    bool actionable() const;
    // Settling needs an id to put in the path.
    bool settleable() const { return actionable() && !id.isEmpty(); }
};
JournalEntry readJournalEntry(const boost::json::object &object);
using JournalList = kit::ItemReads<JournalEntry>;

QString attemptStageText(const text::AppLocalizations &l, const QString &stage);
QString journalReasonText(const text::AppLocalizations &l, const QString &reason);
// "—" for an empty code, else the application status's label.
QString journalStatusText(const text::AppLocalizations &l, const QString &status);
// The resolutions a user can give, in the order of their buttons.
struct Resolution {
    const char *code;
    const char *french;
    const char *english;
};
const std::vector<Resolution> &resolutions();

// --- sending account

struct SmtpPreset {
    QString name;
    QString host;
    QString port = QStringLiteral("587");
    QString security = QStringLiteral("starttls");
};
// The settings the stored account and the form share.
struct SmtpFields {
    QString host;
    QString port = QStringLiteral("587");
    QString security = QStringLiteral("starttls");
    QString username;
    QString fromEmail;
    QString fromName;
};
struct SmtpAccount : SmtpFields {
    std::optional<QString> verifiedAt;
};
// GET /smtp. The password is never read from it.
struct SmtpSettings {
    std::optional<SmtpAccount> account;
    std::vector<SmtpPreset> presets; // in the engine's order
};
SmtpSettings readSmtpSettings(const boost::json::object &object);
// What the account form holds.
struct SmtpForm : SmtpFields {
    QString password;
};
// The port typed, when it is a whole number from 1 to 65535.
std::optional<int> smtpPort(const QString &text);
// PUT /smtp: trimmed texts, the display name and the password only when given, the
// password exactly as typed. The port must have passed smtpPort.
boost::json::object smtpAccountBody(const SmtpForm &form);
// Whether the form shows the stored account as it is (no password typed): only then does a
// test test what the user sees.
bool smtpFormMatches(const SmtpForm &form, const SmtpAccount &account);

// --- engine calls

QCoro::Task<AutomationStatus> fetchAutomationStatus(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<RulesMap> fetchAutomationRules(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<JournalList> fetchAutomationJournal(std::shared_ptr<engine::EngineClient> client, bool actionsOnly);
QCoro::Task<SmtpSettings> fetchSmtpSettings(std::shared_ptr<engine::EngineClient> client);
// The mode's switches; none reads the answer (the screens read the status again).
QCoro::Task<> enableAutomation(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> disableAutomation(std::shared_ptr<engine::EngineClient> client);
// {"paused": paused}: false goes on again.
QCoro::Task<> pauseAutomation(std::shared_ptr<engine::EngineClient> client, bool paused);
// The user confirms the profile the applications are made from.
QCoro::Task<> validateAutomationProfile(std::shared_ptr<engine::EngineClient> client);
// PUT /automation/rules {"cv_id": id} alone: the CV the applications send.
QCoro::Task<> updateAutomationCv(std::shared_ptr<engine::EngineClient> client, QString cvId);
// The emergency stop: the mode off and paused at once.
QCoro::Task<> stopAutomation(std::shared_ptr<engine::EngineClient> client);
// One evaluation of the postings, now.
QCoro::Task<> runAutomationNow(std::shared_ptr<engine::EngineClient> client);
// The rules as stored after the PUT.
QCoro::Task<RulesMap> updateAutomationRules(std::shared_ptr<engine::EngineClient> client, boost::json::object body);
QCoro::Task<> updateSmtpAccount(std::shared_ptr<engine::EngineClient> client, boost::json::object body);
QCoro::Task<> runSmtpTest(std::shared_ptr<engine::EngineClient> client);
QCoro::Task<> deleteSmtpAccount(std::shared_ptr<engine::EngineClient> client);
// POST /automation/attempts/{id}/resolve {"resolution": code}, the id encoded as one segment.
QCoro::Task<> resolveJournalAttempt(std::shared_ptr<engine::EngineClient> client, QString id, QString resolution);

// --- cells

extern const cells::FutureProvider<AutomationStatus> automationStatusProvider;
extern const cells::FutureProvider<RulesMap> automationRulesProvider;
// One cell per value of the "actions required only" flag.
extern const cells::FutureFamily<bool, JournalList> automationJournalProvider;
extern const cells::FutureProvider<SmtpSettings> smtpAccountProvider;

} // namespace tsy::automation
