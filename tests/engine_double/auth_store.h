// The /auth paths of the engine double: local profiles kept in memory, sessions,
// passwords, the recovery phrase, the strength check and profile backups.
//
// The logic is independent of the HTTP server: it takes a parsed request and gives
// an answer, so it can be driven in-process by tests or served by the program.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <boost/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace tsy::enginedouble {

struct AuthRequest {
    QByteArray method;      // "GET", "POST", ...
    QString path;           // below /api/v1, e.g. "/auth/status"
    QUrlQuery query;
    QByteArray authorization; // the Authorization header, as sent
    QByteArray contentType;
    QByteArray body;
};

struct AuthAnswer {
    int status = 200;
    boost::json::value json = boost::json::object{};
    std::optional<QByteArray> bytes; // sent as application/octet-stream instead of JSON
    int delayMs = 0;                 // how long the server should hold the answer back; below 0: for ever
};

// One request as the double received it, for tests to inspect.
struct ReceivedAuthRequest {
    QByteArray method;
    QString path;
    boost::json::value json;   // the decoded JSON body (null when none)
    QStringList formFields;    // the multipart field names, in order
    QByteArray authorization;
};

class AuthDouble {
public:
    struct Profile {
        QString id;
        QString email;
        QString displayName;
        // The password and the recovery phrase are kept as salted SHA-256 digests, so that
        // neither the profiles file nor a backup holds what was typed.
        QByteArray salt;
        QByteArray passwordDigest;
        QByteArray phraseDigest;
        QString recoveryPhrase; // as told at registration; empty for a profile read back from a file
        QString locale = QStringLiteral("fr"); // empty: the account has no language of its own
        QString theme = QStringLiteral("system");
        QString accountMode = QStringLiteral("local");
        int autoLockMinutes = 15;
        bool onboardingCompleted = false;
        QString lastLoginAt;
        int failedAttempts = 0;

        bool passwordIs(const QString &password) const;
        void setPassword(const QString &password);
        // Compared word by word, whatever the white space between them.
        bool phraseIs(const QString &phrase) const;
        void setRecoveryPhrase(const QString &phrase);
    };

    // How many wrong passwords in a row a profile takes before "account_locked".
    static constexpr int kMaxFailedAttempts = 5;
    static constexpr int kRetryAfterSeconds = 30;

    AuthDouble();

    // True when this object serves the path.
    static bool handles(const QString &path);
    AuthAnswer handle(const AuthRequest &request);

    // --- seeding and control (tests and the control path)
    // Adds a profile; gives its id.
    QString addProfile(const QString &email, const QString &displayName, const QString &password,
                       const QString &id = {});
    // Locks the open profile as the engine's auto-lock would, and pushes "auth.locked".
    bool lockOpenProfile(const QString &reason);
    // Deletes the open profile and pushes "auth.account_deleted".
    bool deleteOpenProfile();
    // Holds back the next answers to GET /auth/status, one delay per answer, in order.
    void delayNextStatus(int ms) { statusDelays_.push_back(ms); }
    // The next `count` answers to GET /auth/status (or /auth/profiles) are 503 "engine_busy".
    void failNextStatus(int count) { failStatus_ = count; }
    // The next `count` answers to GET /auth/status are 401 "not_authenticated", as the engine
    // answers a status read it does not accept.
    void refuseNextStatus(int count) { refuseStatus_ = count; }
    // The next answer to GET /auth/status says "locked" without the profile id.
    void breakNextStatus() { breakStatus_ = true; }
    void failNextProfiles(int count) { failProfiles_ = count; }
    // The next `count` answers to GET /auth/status are never sent (the request stays open).
    void holdNextStatus(int count) { holdStatus_ = count; }
    // The next `count` answers to GET /auth/status are not JSON objects.
    void garbleNextStatus(int count) { garbleStatus_ = count; }
    // The next `count` answers to GET /auth/profiles carry "items" that are not a list.
    void breakNextProfiles(int count) { breakProfiles_ = count; }
    // The next `count` unlocks are 503 "engine_busy", whatever the password.
    void failNextUnlock(int count) { failUnlock_ = count; }
    // Registration answers without "recovery_phrase".
    void setRegisterSendsPhrase(bool send) { registerSendsPhrase_ = send; }
    // The next session answer carries a "user" that is not an account.
    void breakNextSessionUser() { breakUser_ = true; }
    // Holds back the strength answer of one password text.
    void delayStrengthFor(const QString &password, int ms) { strengthDelays_[password] = ms; }
    // A backup of the profile, in the form POST /auth/profiles/import accepts.
    QByteArray exportBackup(const QString &profileId) const;
    // The language the profile's account carries ("" for none of its own).
    void setLocaleOf(const QString &id, const QString &locale);
    // Told whenever the open profile changes: the one that leaves (none when no profile was
    // open), the one that comes (none after a sign-out or a deletion), and whether the one that
    // leaves was deleted. A lock keeps the profile open.
    using OpenProfileListener =
        std::function<void(const std::optional<QString> &before, const std::optional<QString> &after, bool deleted)>;
    void setOpenProfileListener(OpenProfileListener listener) { openListener_ = std::move(listener); }
    // Where events are pushed (type, payload).
    void setEventSink(std::function<void(const QString &, const boost::json::object &)> sink)
    {
        eventSink_ = std::move(sink);
    }

    // --- inspection
    const std::vector<ReceivedAuthRequest> &requests() const { return requests_; }
    std::vector<ReceivedAuthRequest> requestsTo(const QString &path) const;
    void clearRequests() { requests_.clear(); }
    const std::vector<Profile> &profiles() const { return profiles_; }
    std::optional<QString> openProfileId() const { return openProfile_; }
    // The open profile (signed in or locked); none when no profile is open.
    const Profile *openProfile() const;
    // The open profile's account mode ("local" or "synced"), as a link to or an unlink from
    // an online account leaves it; nothing happens when no profile is open.
    void setOpenAccountMode(const QString &mode);
    // The open profile's account reads as having finished the onboarding.
    void markOpenOnboardingCompleted();
    bool isLocked() const { return locked_; }
    QString sessionToken() const { return session_; }
    // The 401 an engine path that needs the open session sends for this Authorization
    // header; nothing when the header carries the open session.
    std::optional<AuthAnswer> sessionRefusal(const QByteArray &authorization) const
    {
        AuthRequest request;
        request.authorization = authorization;
        return checkSession(request);
    }

    // --- kept across restarts (store_files.cpp): the profiles, without any session
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);

    // --- control path: POST /_control/auth/<action> with a JSON body
    AuthAnswer control(const QString &action, const boost::json::object &body);

private:
    AuthAnswer status();
    AuthAnswer listProfiles();
    AuthAnswer login(const boost::json::object &body);
    AuthAnswer unlock(const boost::json::object &body);
    AuthAnswer registerAccount(const boost::json::object &body);
    AuthAnswer recover(const boost::json::object &body);
    AuthAnswer lock(const AuthRequest &request);
    AuthAnswer logout(const AuthRequest &request);
    AuthAnswer deleteAccount(const AuthRequest &request, const boost::json::object &body);
    AuthAnswer me(const AuthRequest &request);
    AuthAnswer updateMe(const AuthRequest &request, const boost::json::object &body);
    AuthAnswer changePassword(const AuthRequest &request, const boost::json::object &body);
    AuthAnswer strength(const boost::json::object &body);
    AuthAnswer importProfile(const AuthRequest &request, ReceivedAuthRequest &record);

    // Opens the profile with a new session and gives the session answer.
    AuthAnswer openSession(Profile &profile, bool withPhrase);
    // Counts a wrong password; gives the refusal to send.
    AuthAnswer refusePassword(Profile &profile);
    // The refusal to send while the profile is rate-limited, if it is.
    std::optional<AuthAnswer> rateLimited(const Profile &profile) const;
    // Null when the request carries the open session; otherwise the 401 to send.
    std::optional<AuthAnswer> checkSession(const AuthRequest &request) const;
    Profile *profileById(const QString &id);
    Profile *profileByEmail(const QString &email);
    boost::json::object userJson(const Profile &profile) const;
    QString newPhrase() const;
    void push(const QString &type, const boost::json::object &payload);
    void changeOpenProfile(std::optional<QString> next, bool deleted = false);

    std::vector<Profile> profiles_;
    std::optional<QString> openProfile_;
    bool locked_ = false;
    QString lockReason_;
    QString session_;
    int nextId_ = 1;
    std::vector<int> statusDelays_;
    int failStatus_ = 0;
    int refuseStatus_ = 0;
    bool breakStatus_ = false;
    int failProfiles_ = 0;
    int holdStatus_ = 0;
    int garbleStatus_ = 0;
    int breakProfiles_ = 0;
    int failUnlock_ = 0;
    bool registerSendsPhrase_ = true;
    bool breakUser_ = false;
    QHash<QString, int> strengthDelays_;
    std::vector<ReceivedAuthRequest> requests_;
    std::function<void(const QString &, const boost::json::object &)> eventSink_;
    OpenProfileListener openListener_;
};

// An error answer in the engine's problem-details form: {"code", "detail", ...extra}.
AuthAnswer authError(int status, const char *code, const QString &detail = {}, boost::json::object extra = {});

} // namespace tsy::enginedouble
