// The mirror of the engine's sign-in state: one immutable AuthState value of
// four kinds, and the account and profile records read from engine answers.
#pragma once

#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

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

// No engine client yet, the first status read has not finished, or the last one failed.
struct AuthUnknown {
    bool operator==(const AuthUnknown &) const = default;
};

struct SignedOutState {
    std::vector<LocalProfile> profiles;
    bool operator==(const SignedOutState &) const = default;
};

struct LockedState {
    QString profileId;
    QString reason = QStringLiteral("manual"); // "manual", "inactivity" or "expired"
    std::vector<LocalProfile> profiles;
    bool operator==(const LockedState &) const = default;
};

struct SignedInState {
    Account account;
    // Present only between registration and the user's confirmation that it is stored.
    std::optional<QString> recoveryPhrase;
    bool operator==(const SignedInState &) const = default;
};

using AuthState = std::variant<AuthUnknown, SignedOutState, LockedState, SignedInState>;

inline bool isUnknown(const AuthState &s) { return std::holds_alternative<AuthUnknown>(s); }
inline const SignedInState *signedIn(const AuthState &s) { return std::get_if<SignedInState>(&s); }
inline const LockedState *locked(const AuthState &s) { return std::get_if<LockedState>(&s); }
inline const SignedOutState *signedOut(const AuthState &s) { return std::get_if<SignedOutState>(&s); }

// The profiles of a signed-out or locked state; empty for the other kinds.
std::vector<LocalProfile> profilesOf(const AuthState &state);

// Throws MalformedAnswer when a required key is missing or not a string, or an
// optional key has the wrong type.
Account parseAccount(const boost::json::value &json);
LocalProfile parseLocalProfile(const boost::json::value &json);

// The parts of a session answer (login, unlock, register, recover), read whole.
struct SessionAnswer {
    QString sessionToken;
    Account account;
    std::optional<QString> recoveryPhrase;
};
SessionAnswer parseSessionAnswer(const boost::json::value &json);

// A short description for logs and test failures: "SignedInState(a@b)".
QString describe(const AuthState &state);

} // namespace tsy::accounts
