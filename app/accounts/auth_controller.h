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

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace tsy::accounts {

// Recovery phrases that registration produced and the user has not yet confirmed
// as stored, by account id. It outlives the controller (rebuilt at every engine
// restart), so a lock, a failed read or a restart while the phrase page is open
// does not lose the phrase: it comes back when that account signs in again.
class PendingRecoveryPhrases {
public:
    std::optional<QString> find(const QString &accountId) const;
    void keep(const QString &accountId, QString phrase) { phrases_[accountId] = std::move(phrase); }
    void drop(const QString &accountId) { phrases_.erase(accountId); }

private:
    std::map<QString, QString> phrases_;
};
extern const cells::Provider<std::shared_ptr<PendingRecoveryPhrases>> pendingRecoveryPhrasesProvider;

// Whether a profile was open when the engine went away. It outlives the controller
// (rebuilt at every engine restart), so that after a restart the sign-in page can say
// why the profile must be unlocked again instead of dropping the user there unexplained.
class SessionContinuity {
public:
    bool profileWasOpen() const { return open_; }
    // True from the first read after a restart that found the session gone, until a sign-in.
    bool engineRestartedWhileOpen() const { return restarted_; }
    void opened()
    {
        open_ = true;
        restarted_ = false;
    }
    void closed() { open_ = false; }
    void lostToRestart()
    {
        open_ = false;
        restarted_ = true;
    }

private:
    bool open_ = false;
    bool restarted_ = false;
};
extern const cells::Provider<std::shared_ptr<SessionContinuity>> sessionContinuityProvider;

// A lock the user asked for, from the moment it is asked until a profile is opened again.
// The signed-in frame hides its page behind it at once, whatever the engine answers and
// however long it takes; only a new sign-in or the user (after a failed lock) ends it.
enum class LockProgress { none, locking, failed };
class LockRequest : public cells::Notifier<LockProgress> {
public:
    LockRequest() : cells::Notifier<LockProgress>(LockProgress::none) {}
    void started() { setState(LockProgress::locking); }
    void failed() { setState(LockProgress::failed); }
    void cleared()
    {
        if (state() != LockProgress::none)
            setState(LockProgress::none);
    }
};
extern const cells::NotifierProvider<LockRequest> lockRequestProvider;

// The waits before reading the sign-in state again after a failed read while the
// engine is ready: the last one repeats. Tests shorten them.
extern const cells::Provider<std::vector<std::chrono::milliseconds>> authRetryDelaysProvider;

// Why the latest status read failed, in words for the details box.
struct StatusReadFailure {
    // The engine answered with a body the sign-in state cannot be read from; false when
    // the request failed (an error status, no connection, a time-out).
    bool answered = false;
    QString detail; // the request, then what went wrong
};

class AuthController : public cells::Notifier<AuthState>, public std::enable_shared_from_this<AuthController> {
public:
    AuthController(cells::Ref ref, std::shared_ptr<engine::EngineClient> client,
                   std::vector<std::chrono::milliseconds> retryDelays,
                   std::shared_ptr<PendingRecoveryPhrases> phrases = std::make_shared<PendingRecoveryPhrases>(),
                   std::shared_ptr<SessionContinuity> continuity = std::make_shared<SessionContinuity>());
    ~AuthController() override;

    // Installs the session-lost hook and the event listener, and starts the first refresh.
    void start();

    // GET /auth/status (then /auth/me or /auth/profiles). Never fails: a refused request or a
    // malformed answer is logged, the state becomes AuthUnknown and a re-read is scheduled.
    QCoro::Task<> refreshAuthStatus();
    QCoro::Task<std::vector<LocalProfile>> fetchLocalProfiles();

    QCoro::Task<> logIn(QString email, QString password);
    QCoro::Task<> unlockProfile(QString profileId, QString password);
    QCoro::Task<> registerAccount(QString displayName, QString email, QString password, QString confirmPassword,
                                  QString locale, bool acceptTerms);
    QCoro::Task<> recoverAccount(QString email, QString recoveryPhrase, QString newPassword, QString confirmPassword);
    // The page is hidden from the start (lockRequestProvider); still signed in at the end,
    // the lock counts as failed.
    QCoro::Task<> lockProfile();
    QCoro::Task<> logOut();
    QCoro::Task<> deleteAccount(QString password);
    QCoro::Task<> updateAccount(AccountUpdate update);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword, QString confirmPassword);
    QCoro::Task<PasswordStrength> checkPasswordStrength(QString password, QStringList hints);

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
    // The last failure of those, while the count is not zero.
    const std::optional<StatusReadFailure> &lastStatusReadFailure() const { return lastFailure_; }
    // The request of the status read in flight and when it was sent; none between reads.
    struct PendingRead {
        QString request;
        std::chrono::steady_clock::time_point since;
    };
    const std::optional<PendingRead> &pendingStatusRead() const { return pending_; }

private:
    using SessionRequest = std::function<QCoro::Task<SessionAnswer>(std::shared_ptr<engine::EngineClient>)>;
    QCoro::Task<> startSession(SessionRequest request, bool keepRecoveryPhrase);
    QCoro::Task<> endSession(bool logOut);
    struct Completion;

    QCoro::Task<> runRefreshes();
    QCoro::Task<> fetchStatusOnce();
    // Stores the token and the state from a session answer.
    void applySession(SessionAnswer session, bool keepRecoveryPhrase);
    // The signed-in state of an account, with its phrase when one awaits confirmation.
    SignedInState signedInAs(Account account) const;
    void sessionLost(const std::optional<QString> &sentToken);
    // Sets a state decided by an operation: every refresh begun before it loses.
    void setOperationState(AuthState state);
    void supersedeRefreshes() { ++generation_; }
    void scheduleRetry();
    void cancelRetry();
    // A read or an operation settled the state: the failure count and its story start over.
    void settleReads();
    // Publishes a state a status read found, noting whether a session open before an
    // engine restart was lost with it.
    void setReadState(AuthState state);
    // A state with the profile open was set.
    void profileOpened(const SignedInState &state);
    void profileClosed();

    cells::Ref ref_;
    std::shared_ptr<engine::EngineClient> client_;
    std::shared_ptr<PendingRecoveryPhrases> phrases_;
    std::shared_ptr<SessionContinuity> continuity_;
    // A profile was open under the previous engine; the first read says whether it still is.
    bool inheritedOpenSession_ = false;
    std::vector<std::chrono::milliseconds> retryDelays_;
    std::size_t retryIndex_ = 0;
    std::unique_ptr<QTimer> retryTimer_;
    std::uint64_t generation_ = 0;
    bool refreshRunning_ = false;
    std::shared_ptr<Completion> current_;
    std::shared_ptr<Completion> queued_;
    int statusReads_ = 0;
    int failedStatusReads_ = 0;
    std::optional<StatusReadFailure> lastFailure_;
    std::optional<PendingRead> pending_;
};

// The one sign-in state of the run. Rebuilt (back to AuthUnknown) whenever the engine client changes.
extern const cells::NotifierProvider<AuthController> authStateProvider;

} // namespace tsy::accounts
