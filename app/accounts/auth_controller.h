// The sign-in state and every sign-in operation. The engine owns profiles,
// passwords and sessions; the controller mirrors its state in authStateProvider,
// hands the session token to the EngineClient and writes the account's language,
// theme and id into the local preferences.
//
//   auto controller = container.notifier(accounts::authStateProvider);
//   co_await controller->logIn(email, password);       // throws engine::ApiException
//   const accounts::AuthState &state = container.read(accounts::authStateProvider);
//
// Overlapping operations: every operation that changes the sign-in state bumps a
// generation number; a status read that began before such a change drops its result
// (and never touches the session token afterwards). Concurrent refreshes merge into
// the one in flight, plus at most one queued after it.
#pragma once

#include "accounts/auth_state.h"
#include "engine_connection/engine_client.h"
#include "platform/cells/cells.h"

#include <QString>
#include <QStringList>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace tsy::accounts {

// The fields of an account change; only the given ones are sent.
struct AccountUpdate {
    std::optional<QString> displayName;
    std::optional<QString> preferredLocale;
    std::optional<QString> theme;
    std::optional<int> autoLockMinutes;
};

// The waits before reading the sign-in state again after a failed read while the
// engine is ready: the last one repeats. Tests shorten them.
extern const cells::Provider<std::vector<std::chrono::milliseconds>> authRetryDelaysProvider;

class AuthController : public cells::Notifier<AuthState>, public std::enable_shared_from_this<AuthController> {
public:
    AuthController(cells::Ref ref, std::shared_ptr<engine::EngineClient> client,
                   std::vector<std::chrono::milliseconds> retryDelays);
    ~AuthController() override;

    // Installs the session-lost hook and the event listener, and starts the first refresh.
    void start();

    // GET /auth/status (then /auth/me or /auth/profiles). Never throws ApiException: the state
    // becomes AuthUnknown instead. A malformed answer throws MalformedAnswer and leaves the state.
    QCoro::Task<> refreshAuthStatus();
    QCoro::Task<std::vector<LocalProfile>> listLocalProfiles();

    QCoro::Task<> logIn(QString email, QString password);
    QCoro::Task<> unlockProfile(QString profileId, QString password);
    QCoro::Task<> registerAccount(QString displayName, QString email, QString password, QString confirmPassword,
                                  QString locale, bool acceptTerms);
    QCoro::Task<> recoverAccount(QString email, QString recoveryPhrase, QString newPassword, QString confirmPassword);
    QCoro::Task<> lockProfile();
    QCoro::Task<> logOut();
    QCoro::Task<> deleteAccount(QString password);
    QCoro::Task<> updateAccount(AccountUpdate update);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword, QString confirmPassword);
    QCoro::Task<boost::json::object> checkPasswordStrength(QString password, QStringList hints);

    void clearPendingRecoveryPhrase();
    void markOnboardingCompleted();

    // The controller's client, or ApiException "engine_unreachable".
    std::shared_ptr<engine::EngineClient> authClientOrThrow() const;
    const std::shared_ptr<engine::EngineClient> &client() const { return client_; }

    // For tests of code that reads the sign-in state: sets it as an operation would.
    void publish(AuthState state) { setOperationState(std::move(state)); }

    // For tests: how many status reads ran (merged refreshes count once).
    int statusReads() const { return statusReads_; }
    // For tests: whether a re-read after a failure is scheduled.
    bool retryScheduled() const;
    // Status reads in a row that failed, since the last one (or an operation) settled the state.
    int failedStatusReads() const { return failedStatusReads_; }

private:
    QCoro::Task<> startSession(QString path, boost::json::object body, bool keepRecoveryPhrase);
    QCoro::Task<> endSession(QString path, bool dropToken);
    struct Completion;

    QCoro::Task<> runRefreshes();
    QCoro::Task<> readStatusOnce();
    // Stores the token and the state from a session answer, read whole first.
    void applySession(const boost::json::object &answer, bool keepRecoveryPhrase);
    // Sets a state decided by an operation: every refresh begun before it loses.
    void setOperationState(AuthState state);
    void supersedeRefreshes() { ++generation_; }
    void scheduleRetry();
    void cancelRetry();

    cells::Ref ref_;
    std::shared_ptr<engine::EngineClient> client_;
    std::vector<std::chrono::milliseconds> retryDelays_;
    std::size_t retryIndex_ = 0;
    std::unique_ptr<QTimer> retryTimer_;
    std::uint64_t generation_ = 0;
    bool refreshRunning_ = false;
    std::shared_ptr<Completion> current_;
    std::shared_ptr<Completion> queued_;
    int statusReads_ = 0;
    int failedStatusReads_ = 0;
};

// The one sign-in state of the run. Rebuilt (back to AuthUnknown) whenever the engine client changes.
extern const cells::NotifierProvider<AuthController> authStateProvider;

} // namespace tsy::accounts
