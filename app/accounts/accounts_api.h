// The accounts feature's records, the readers that build them from engine answers,
// and the engine calls behind every sign-in operation. Boost.JSON stays inside
// accounts_api.cpp: the controller and the screens see only these records.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace boost::json {
class value;
class object;
} // namespace boost::json

namespace tsy::engine {
class EngineClient;
}

namespace tsy::accounts {

// An engine answer whose shape is not what the sign-in state needs.
class MalformedAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Account {
    QString id;
    QString email;
    QString displayName;
    QString accountMode = QStringLiteral("local");
    QString preferredLocale = QStringLiteral("fr");
    QString theme = QStringLiteral("system");
    int autoLockMinutes = 15;
    bool onboardingCompleted = false;

    bool operator==(const Account &) const = default;
};

struct LocalProfile {
    QString id;
    QString displayName;

    bool operator==(const LocalProfile &) const = default;
};

// The parts of a session answer (login, unlock, register, recover), read whole.
struct SessionAnswer {
    QString sessionToken;
    Account account;
    std::optional<QString> recoveryPhrase;
};

// GET /auth/status: "signed_in", "locked", "signed_out" or anything else the engine says.
struct AuthStatus {
    QString state;
    // Only for "locked".
    QString profileId;
    QString reason = QStringLiteral("manual");
};

// The engine's judgement of a new password.
struct PasswordStrength {
    int score = 0;
    QStringList problems;
};

// The fields of an account change; only the given ones are sent.
struct AccountUpdate {
    std::optional<QString> displayName;
    std::optional<QString> preferredLocale;
    std::optional<QString> theme;
    std::optional<int> autoLockMinutes;
};

struct Registration {
    QString displayName;
    QString email;
    QString password;
    QString confirmPassword;
    QString locale;
    bool acceptTerms = false;
};

// Readers. Each throws MalformedAnswer when a required key is missing or not of its
// type, or an optional key has the wrong type.
Account readAccount(const boost::json::value &json);
LocalProfile readLocalProfile(const boost::json::value &json);
SessionAnswer readSessionAnswer(const boost::json::value &json);
AuthStatus readAuthStatus(const boost::json::object &json);
// The answer's "items", in the engine's order.
std::vector<LocalProfile> readLocalProfiles(const boost::json::object &json);
// Lenient: a missing or null "score" is 0, "problems" keeps only its strings.
PasswordStrength readPasswordStrength(const boost::json::value &json);

// Engine calls. Every one throws engine::ApiException for a refused or failed request
// and MalformedAnswer for an answer it cannot read.
namespace api {
using Client = std::shared_ptr<engine::EngineClient>;

QCoro::Task<AuthStatus> fetchAuthStatus(Client client);
QCoro::Task<Account> fetchAccount(Client client);
QCoro::Task<std::vector<LocalProfile>> fetchLocalProfiles(Client client);
QCoro::Task<SessionAnswer> logIn(Client client, QString email, QString password);
QCoro::Task<SessionAnswer> unlockProfile(Client client, QString profileId, QString password);
QCoro::Task<SessionAnswer> registerAccount(Client client, Registration form);
QCoro::Task<SessionAnswer> recoverAccount(Client client, QString email, QString recoveryPhrase, QString newPassword,
                                          QString confirmPassword);
QCoro::Task<> lockProfile(Client client);
QCoro::Task<> logOut(Client client);
QCoro::Task<> deleteAccount(Client client, QString password);
QCoro::Task<Account> updateAccount(Client client, AccountUpdate update);
QCoro::Task<> changePassword(Client client, QString currentPassword, QString newPassword, QString confirmPassword);
QCoro::Task<PasswordStrength> checkPasswordStrength(Client client, QString password, QStringList hints);
// Uploads a backup made by the engine; the answer is the imported profile's id.
QCoro::Task<QString> importProfile(Client client, QByteArray backup, QString fileName, QString password);
} // namespace api

} // namespace tsy::accounts
