// Stand-in for the sign-in state until the accounts code provides it: the same
// names (AuthState, Account, authStateProvider). Its controller is AuthUnknown
// while the engine is not usable and signed out (no profile open) once it is, so
// that the application leaves "/startup" for the public pages. The accounts code
// replaces this header, and its include in the router, with its own.
#pragma once

#include "engine_connection/engine_supervisor.h"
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
    void publish(AuthState state) { setState(std::move(state)); }
};

inline const cells::NotifierProvider<AuthController> authStateProvider{"authState", [](cells::Ref ref) {
    auto controller = std::make_shared<AuthController>();
    std::weak_ptr<AuthController> weak = controller;
    ref.listen(engine::engineSupervisorProvider, [weak](const engine::EngineState &s) {
        if (auto c = weak.lock()) {
            if (s.usable() != std::holds_alternative<SignedOutState>(c->state()))
                c->publish(s.usable() ? AuthState(SignedOutState{}) : AuthState(AuthUnknown{}));
        }
    }, true);
    return controller;
}};

} // namespace tsy::accounts
