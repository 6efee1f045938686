// The mirror of the engine's sign-in state: one immutable AuthState value of
// four kinds over the account and profile records of accounts_api.h.
#pragma once

#include "accounts/accounts_api.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace tsy::accounts {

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
// The pointer points into `s`: keep a state read from a cell in a variable first.
inline bool isSignedIn(const AuthState &s) { return std::holds_alternative<SignedInState>(s); }
inline const LockedState *locked(const AuthState &s) { return std::get_if<LockedState>(&s); }
inline const SignedOutState *signedOut(const AuthState &s) { return std::get_if<SignedOutState>(&s); }

// The profiles of a signed-out or locked state; empty for the other kinds.
std::vector<LocalProfile> profilesOf(const AuthState &state);

// A short description for logs and test failures: "SignedInState(a@b)".
QString describe(const AuthState &state);

} // namespace tsy::accounts
