// Stand-in for the sign-in state until the accounts code provides it: the same
// names, and a controller that stays AuthUnknown. The accounts code replaces
// this header (and its include in the router) with its own AuthState,
// Account and authStateProvider.
#pragma once

#include "platform/cells/cells.h"

#include <QString>

#include <optional>
#include <variant>

namespace tsy::accounts {

struct Account {
    QString id;
    QString email;
    QString displayName;
    QString accountMode; // "local" or "synced"
    std::optional<QString> preferredLocale;
    std::optional<QString> theme;
    int autoLockMinutes = 0;
    bool onboardingCompleted = false;
};

struct AuthUnknown {};
struct SignedInState {
    Account account;
    std::optional<QString> pendingRecoveryPhrase;
};
struct LockedState {
    std::optional<QString> profileId;
};
struct SignedOutState {};

using AuthState = std::variant<AuthUnknown, SignedInState, LockedState, SignedOutState>;

class AuthController : public cells::Notifier<AuthState> {
public:
    AuthController() : cells::Notifier<AuthState>(AuthUnknown{}) {}
    // For tests of the router until the real controller exists.
    void publish(AuthState state) { setState(std::move(state)); }
};

inline const cells::NotifierProvider<AuthController> authStateProvider{
    "authState", [](cells::Ref) { return std::make_shared<AuthController>(); }};

} // namespace tsy::accounts
