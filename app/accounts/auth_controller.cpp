#include "accounts/auth_controller.h"

#include "engine_connection/engine_events.h"
#include "engine_connection/path_encoding.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "kit/actions/interrupted_actions.h"
#include "kit/actions/last_writes.h"
#include "kit/forms/unsent_texts.h"
#include "kit/settings/settings.h"

#include <QTimer>

#include <coroutine>

namespace tsy::accounts {

using engine::ApiException;
using engine::EngineClient;

namespace {

const log::Logger &logger()
{
    static const log::Logger l("AuthController");
    return l;
}

kit::ThemeMode themeModeFor(const QString &theme)
{
    if (theme == QLatin1String("light"))
        return kit::ThemeMode::light;
    if (theme == QLatin1String("dark"))
        return kit::ThemeMode::dark;
    return kit::ThemeMode::system;
}

QCoro::Task<> refreshIfAlive(std::weak_ptr<AuthController> weak)
{
    if (auto controller = weak.lock())
        co_await controller->refreshAuthStatus();
}

} // namespace

const cells::Provider<std::shared_ptr<SessionContinuity>> sessionContinuityProvider{
    "sessionContinuity", [](cells::Ref) { return std::make_shared<SessionContinuity>(); }};

const cells::NotifierProvider<LockRequest> lockRequestProvider{
    "lockRequest", [](cells::Ref) { return std::make_shared<LockRequest>(); }};

const cells::Provider<std::vector<std::chrono::milliseconds>> authRetryDelaysProvider{
    "authRetryDelays", [](cells::Ref) {
        using namespace std::chrono_literals;
        return std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s};
    }};

std::optional<QString> PendingRecoveryPhrases::find(const QString &accountId) const
{
    const auto it = phrases_.find(accountId);
    if (it == phrases_.end())
        return std::nullopt;
    return it->second;
}

const cells::Provider<std::shared_ptr<PendingRecoveryPhrases>> pendingRecoveryPhrasesProvider{
    "pendingRecoveryPhrases", [](cells::Ref) { return std::make_shared<PendingRecoveryPhrases>(); }};

const cells::NotifierProvider<AuthController> authStateProvider{
    "authState", [](cells::Ref ref) {
        auto client = ref.watch(engine::engineClientProvider);
        auto controller = std::make_shared<AuthController>(ref, client, ref.read(authRetryDelaysProvider),
                                                           ref.read(pendingRecoveryPhrasesProvider),
                                                           ref.read(sessionContinuityProvider));
        controller->start();
        return controller;
    }};

// ---------------------------------------------------------------------------
// One refresh run that several callers may await; it carries the run's error, if any.
struct AuthController::Completion {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiting;

    struct Awaiter {
        std::shared_ptr<Completion> self;
        bool await_ready() const noexcept { return self->done; }
        void await_suspend(std::coroutine_handle<> h) { self->waiting.push_back(h); }
        void await_resume() const
        {
            if (self->error)
                std::rethrow_exception(self->error);
        }
    };
    Awaiter wait(std::shared_ptr<Completion> self) { return Awaiter{std::move(self)}; }

    void complete(std::exception_ptr e)
    {
        done = true;
        error = std::move(e);
        auto handles = std::exchange(waiting, {});
        for (auto h : handles)
            h.resume();
    }
};

AuthController::AuthController(cells::Ref ref, std::shared_ptr<EngineClient> client,
                               std::vector<std::chrono::milliseconds> retryDelays,
                               std::shared_ptr<PendingRecoveryPhrases> phrases,
                               std::shared_ptr<SessionContinuity> continuity)
    : cells::Notifier<AuthState>(AuthUnknown{}), ref_(std::move(ref)), client_(std::move(client)),
      phrases_(phrases ? std::move(phrases) : std::make_shared<PendingRecoveryPhrases>()),
      continuity_(continuity ? std::move(continuity) : std::make_shared<SessionContinuity>()),
      inheritedOpenSession_(client_ && continuity_->profileWasOpen()),
      retryDelays_(std::move(retryDelays))
{
}

AuthController::~AuthController()
{
    if (client_)
        client_->setOnSessionLost({});
}

void AuthController::start()
{
    if (!client_)
        return;
    std::weak_ptr<AuthController> weak = weak_from_this();
    client_->setOnSessionLost([weak](const ApiException &, const std::optional<QString> &sentToken) {
        if (auto controller = weak.lock())
            controller->sessionLost(sentToken);
    });
    engine::listenEngineEvents(ref_, [weak](const engine::EngineEvent &event) {
        if (event.type != QLatin1String("auth.locked") && event.type != QLatin1String("auth.account_deleted"))
            return;
        async::spawn(QStringLiteral("refresh after ") + event.type, [weak] { return refreshIfAlive(weak); });
    });
    async::spawn(QStringLiteral("first sign-in state read"), [weak] { return refreshIfAlive(weak); });
}

void AuthController::sessionLost(const std::optional<QString> &sentToken)
{
    // A late refusal of an older session's token says nothing about the current session.
    if (!client_ || client_->sessionToken() != sentToken)
        return;
    // The refused token must not be sent again by the refresh, or it would trigger this over and over.
    client_->setSessionToken(std::nullopt);
    // A read in flight, or the re-read scheduled after a failed one, reads the state again anyway;
    // another read from here would follow a refused /auth/status back to back.
    if (refreshRunning_ || retryScheduled())
        return;
    std::weak_ptr<AuthController> weak = weak_from_this();
    async::spawn(QStringLiteral("refresh after session lost"), [weak] { return refreshIfAlive(weak); });
}

std::shared_ptr<EngineClient> AuthController::authClientOrThrow() const
{
    if (!client_)
        throw ApiException(QStringLiteral("engine_unreachable"), std::nullopt, QStringLiteral("engine not ready"));
    return client_;
}

// ---------------------------------------------------------------------------
// Refreshes

QCoro::Task<> AuthController::refreshAuthStatus()
{
    std::shared_ptr<Completion> mine;
    if (!refreshRunning_) {
        refreshRunning_ = true;
        current_ = std::make_shared<Completion>();
        mine = current_;
        async::spawn(QStringLiteral("sign-in state refresh"),
                     [self = shared_from_this()] { return self->runRefreshes(); });
    } else {
        // One read is in flight and began before this call; its answer may be stale,
        // so this caller waits for one more read that starts after it.
        if (!queued_)
            queued_ = std::make_shared<Completion>();
        mine = queued_;
    }
    auto awaiter = mine->wait(mine);
    co_await awaiter;
}

QCoro::Task<> AuthController::runRefreshes()
{
    auto self = shared_from_this(); // the run outlives a rebuild of the cell
    for (;;) {
        auto run = current_;
        std::exception_ptr error;
        try {
            co_await fetchStatusOnce();
        } catch (...) {
            error = std::current_exception();
        }
        const bool more = queued_ != nullptr;
        if (more) {
            current_ = std::exchange(queued_, nullptr);
        } else {
            current_.reset();
            refreshRunning_ = false;
        }
        run->complete(error);
        if (!more)
            co_return;
    }
}

QCoro::Task<> AuthController::fetchStatusOnce()
{
    const std::uint64_t startedAt = generation_;
    const auto superseded = [this, startedAt] { return generation_ != startedAt; };
    ++statusReads_;
    cancelRetry();
    // Which request is on its way, so a read that hangs can be told apart from one that fails.
    auto self = shared_from_this();
    const auto sending = [this](const char *request) {
        pending_ = PendingRead{QString::fromLatin1(request), std::chrono::steady_clock::now()};
    };
    struct ClearPending {
        std::optional<PendingRead> &pending;
        ~ClearPending() { pending.reset(); }
    } clearPending{pending_};
    StatusReadFailure failure;
    try {
        auto client = authClientOrThrow();
        sending("GET /auth/status");
        const AuthStatus status = co_await api::fetchAuthStatus(client);
        if (superseded())
            co_return;
        if (status.state == QLatin1String("signed_in") && client->sessionToken()) {
            sending("GET /auth/me");
            Account account = co_await api::fetchAccount(client);
            if (superseded())
                co_return;
            settleReads();
            setReadState(signedInAs(std::move(account)));
            co_return;
        }
        client->setSessionToken(std::nullopt);
        sending("GET /auth/profiles");
        auto profiles = co_await api::fetchLocalProfiles(client);
        if (superseded())
            co_return;
        settleReads();
        if (status.state == QLatin1String("locked"))
            setReadState(LockedState{status.profileId, status.reason, std::move(profiles)});
        else
            setReadState(SignedOutState{std::move(profiles)});
        co_return;
    } catch (const ApiException &e) {
        // Refused, failed or timed out: to the user the engine is not answering; an answer
        // that is no JSON object came, but cannot be read.
        failure.answered = e.code() == QLatin1String("malformed_response");
        failure.detail = e.toString();
    } catch (const std::exception &e) {
        failure.answered = true;
        failure.detail = QStringLiteral("malformed answer: ") + QString::fromUtf8(e.what());
    }
    if (superseded())
        co_return;
    if (pending_)
        failure.detail = pending_->request + QStringLiteral(": ") + failure.detail;
    logger().warning(QStringLiteral("reading the sign-in state failed: ") + failure.detail);
    ++failedStatusReads_; // before the state, so its watchers see the count
    lastFailure_ = std::move(failure);
    pending_.reset();
    setState(AuthUnknown{});
    scheduleRetry();
}

void AuthController::profileOpened(const SignedInState &state)
{
    continuity_->opened();
    // Texts typed and not sent belong to the account that typed them.
    ref_.read(kit::unsentTextsProvider)->setOwner(state.account.id);
    ref_.read(kit::lastWritesProvider)->setProfileOwner(state.account.id);
    ref_.read(kit::interruptedActionsProvider)->setProfileOpen(true);
}

void AuthController::profileClosed() { ref_.read(kit::interruptedActionsProvider)->setProfileOpen(false); }

void AuthController::setReadState(AuthState next)
{
    if (const auto *in = signedIn(next))
        profileOpened(*in);
    else if (std::exchange(inheritedOpenSession_, false))
        continuity_->lostToRestart();
    else
        continuity_->closed();
    if (!signedIn(next))
        profileClosed();
    inheritedOpenSession_ = false;
    setState(std::move(next));
}

void AuthController::settleReads()
{
    retryIndex_ = 0;
    failedStatusReads_ = 0;
    lastFailure_.reset();
    pending_.reset();
}

bool AuthController::retryScheduled() const { return retryTimer_ && retryTimer_->isActive(); }

void AuthController::scheduleRetry()
{
    // Without a client the engine is not ready: a new client rebuilds this controller.
    if (!client_ || retryDelays_.empty())
        return;
    const auto delay = retryDelays_[std::min(retryIndex_, retryDelays_.size() - 1)];
    ++retryIndex_;
    if (!retryTimer_) {
        retryTimer_ = std::make_unique<QTimer>();
        retryTimer_->setSingleShot(true);
        std::weak_ptr<AuthController> weak = weak_from_this();
        QObject::connect(retryTimer_.get(), &QTimer::timeout, [weak] {
            async::spawn(QStringLiteral("sign-in state re-read"), [weak] { return refreshIfAlive(weak); });
        });
    }
    retryTimer_->start(delay);
}

void AuthController::cancelRetry()
{
    if (retryTimer_)
        retryTimer_->stop();
}

QCoro::Task<std::vector<LocalProfile>> AuthController::fetchLocalProfiles()
{
    auto profiles = co_await api::fetchLocalProfiles(authClientOrThrow());
    co_return profiles;
}

// ---------------------------------------------------------------------------
// Operations

void AuthController::setOperationState(AuthState next)
{
    supersedeRefreshes();
    cancelRetry();
    settleReads();
    inheritedOpenSession_ = false;
    if (const auto *in = signedIn(next)) {
        profileOpened(*in);
    } else {
        continuity_->closed();
        profileClosed();
    }
    setState(std::move(next));
}

SignedInState AuthController::signedInAs(Account account) const
{
    auto phrase = phrases_->find(account.id);
    return SignedInState{std::move(account), std::move(phrase)};
}

void AuthController::applySession(SessionAnswer session, bool keepRecoveryPhrase)
{
    auto client = authClientOrThrow();
    client->setSessionToken(session.sessionToken);
    if (keepRecoveryPhrase && session.recoveryPhrase)
        phrases_->keep(session.account.id, *session.recoveryPhrase);
    const Account account = session.account;
    // A profile opened again: a lock asked before is over.
    ref_.notifier(lockRequestProvider)->cleared();
    setOperationState(signedInAs(std::move(session.account)));
    // Every sign-in takes the account's language and theme.
    auto settings = ref_.notifier(kit::settingsProvider);
    settings->setLastProfile(account.id);
    settings->setLocale(account.preferredLocale);
    settings->setThemeMode(themeModeFor(account.theme));
}

// Every sign-in sends its form and takes the session the engine answers with, read whole
// first: an answer that cannot be read leaves neither a token nor a new state.
QCoro::Task<> AuthController::startSession(SessionRequest request, bool keepRecoveryPhrase)
{
    auto self = shared_from_this(); // the answer may come after the cell let go of this controller
    auto client = authClientOrThrow();
    SessionAnswer session = co_await request(client);
    applySession(std::move(session), keepRecoveryPhrase);
}

QCoro::Task<> AuthController::logIn(QString email, QString password)
{
    // The request is a named local: g++ 12 mishandles a lambda temporary in a co_await expression.
    SessionRequest request = [=](api::Client c) { return api::logIn(std::move(c), email, password); };
    co_await startSession(std::move(request), false);
}

QCoro::Task<> AuthController::unlockProfile(QString profileId, QString password)
{
    SessionRequest request = [=](api::Client c) { return api::unlockProfile(std::move(c), profileId, password); };
    co_await startSession(std::move(request), false);
}

QCoro::Task<> AuthController::registerAccount(QString displayName, QString email, QString password,
                                              QString confirmPassword, QString locale, bool acceptTerms)
{
    Registration form{displayName, email, password, confirmPassword, locale, acceptTerms};
    SessionRequest request = [form](api::Client c) { return api::registerAccount(std::move(c), form); };
    co_await startSession(std::move(request), true);
}

QCoro::Task<> AuthController::recoverAccount(QString email, QString recoveryPhrase, QString newPassword,
                                             QString confirmPassword)
{
    SessionRequest request = [=](api::Client c) {
        return api::recoverAccount(std::move(c), email, recoveryPhrase, newPassword, confirmPassword);
    };
    co_await startSession(std::move(request), false);
}

QCoro::Task<> AuthController::lockProfile()
{
    auto self = shared_from_this();
    auto request = ref_.notifier(lockRequestProvider);
    request->started();
    try {
        co_await endSession(false);
    } catch (...) {
        request->failed();
        throw;
    }
    // Answered, and read again, yet still open: the profile is not locked.
    if (signedIn(state()))
        request->failed();
}

QCoro::Task<> AuthController::logOut()
{
    auto self = shared_from_this();
    co_await endSession(true);
}

// Lock and sign-out: whatever the engine answers, the state is read again; a failure
// of the call reaches the caller at once, the read going on behind it.
QCoro::Task<> AuthController::endSession(bool logOut)
{
    auto self = shared_from_this();
    auto client = authClientOrThrow();
    std::exception_ptr failure;
    try {
        // Two statements, not a conditional: g++ 12 destroys both branches' temporaries of one.
        if (logOut)
            co_await api::logOut(client);
        else
            co_await api::lockProfile(client);
    } catch (...) {
        failure = std::current_exception();
    }
    if (logOut)
        client->setSessionToken(std::nullopt);
    supersedeRefreshes();
    if (failure) {
        // The failure is told now: against an engine that does not answer, the read
        // would hold it back for another whole time-out.
        async::spawn(QStringLiteral("sign-in state read after a failed ") + (logOut ? QStringLiteral("sign-out") : QStringLiteral("lock")),
                     [self] { return self->refreshAuthStatus(); });
        std::rethrow_exception(failure);
    }
    co_await refreshAuthStatus();
}

QCoro::Task<> AuthController::deleteAccount(QString password)
{
    auto self = shared_from_this();
    auto client = authClientOrThrow();
    const auto *in = signedIn(state());
    const std::optional<QString> accountId = in ? std::optional<QString>(in->account.id) : std::nullopt;
    co_await api::deleteAccount(client, password);
    if (accountId)
        phrases_->drop(*accountId);
    client->setSessionToken(std::nullopt);
    supersedeRefreshes();
    co_await refreshAuthStatus();
}

QCoro::Task<> AuthController::updateAccount(AccountUpdate update)
{
    auto self = shared_from_this(); // the answer may come after the cell let go of this controller
    Account account = co_await api::updateAccount(authClientOrThrow(), update);
    setOperationState(signedInAs(std::move(account)));
    auto settings = ref_.notifier(kit::settingsProvider);
    if (update.preferredLocale)
        settings->setLocale(*update.preferredLocale);
    if (update.theme)
        settings->setThemeMode(themeModeFor(*update.theme));
}

QCoro::Task<> AuthController::changePassword(QString currentPassword, QString newPassword, QString confirmPassword)
{
    co_await api::changePassword(authClientOrThrow(), currentPassword, newPassword, confirmPassword);
}

QCoro::Task<PasswordStrength> AuthController::checkPasswordStrength(QString password, QStringList hints)
{
    auto strength = co_await api::checkPasswordStrength(authClientOrThrow(), password, hints);
    co_return strength;
}

void AuthController::clearPendingRecoveryPhrase()
{
    if (const auto *s = signedIn(state())) {
        phrases_->drop(s->account.id);
        setOperationState(SignedInState{s->account, std::nullopt});
    }
}

void AuthController::markOnboardingCompleted()
{
    if (const auto *s = signedIn(state())) {
        Account account = s->account;
        account.onboardingCompleted = true;
        setOperationState(signedInAs(std::move(account)));
    }
}

} // namespace tsy::accounts
