#include "accounts/auth_controller.h"

#include "engine_connection/engine_events.h"
#include "engine_connection/path_encoding.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "kit/settings/settings.h"

#include <QTimer>

#include <coroutine>

namespace tsy::accounts {

namespace json = boost::json;
using engine::ApiException;
using engine::EngineClient;

namespace {

const log::Logger &logger()
{
    static const log::Logger l("AuthController");
    return l;
}

json::string js(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

QString stringOrEmpty(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    if (!v || !v->is_string())
        return {};
    return QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size()));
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

const cells::Provider<std::vector<std::chrono::milliseconds>> authRetryDelaysProvider{
    "authRetryDelays", [](cells::Ref) {
        using namespace std::chrono_literals;
        return std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s};
    }};

const cells::NotifierProvider<AuthController> authStateProvider{
    "authState", [](cells::Ref ref) {
        auto client = ref.watch(engine::engineClientProvider);
        auto controller = std::make_shared<AuthController>(ref, client, ref.read(authRetryDelaysProvider));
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
                               std::vector<std::chrono::milliseconds> retryDelays)
    : cells::Notifier<AuthState>(AuthUnknown{}), ref_(std::move(ref)), client_(std::move(client)),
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
    client_->setOnSessionLost([weak](const ApiException &) {
        auto controller = weak.lock();
        if (!controller)
            return;
        // The token that was just refused must not be sent again by the refresh,
        // or a stale token would trigger this hook over and over.
        if (controller->client_)
            controller->client_->setSessionToken(std::nullopt);
        async::spawn(QStringLiteral("refresh after session lost"), [weak] { return refreshIfAlive(weak); });
    });
    engine::listenEngineEvents(ref_, [weak](const engine::EngineEvent &event) {
        if (event.type != QLatin1String("auth.locked") && event.type != QLatin1String("auth.account_deleted"))
            return;
        async::spawn(QStringLiteral("refresh after ") + event.type, [weak] { return refreshIfAlive(weak); });
    });
    async::spawn(QStringLiteral("first sign-in state read"), [weak] { return refreshIfAlive(weak); });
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
            co_await readStatusOnce();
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

QCoro::Task<> AuthController::readStatusOnce()
{
    const std::uint64_t startedAt = generation_;
    const auto superseded = [this, startedAt] { return generation_ != startedAt; };
    ++statusReads_;
    cancelRetry();
    try {
        auto client = authClientOrThrow();
        auto status = co_await client->getJson(QStringLiteral("/auth/status"));
        if (superseded())
            co_return;
        const QString s = stringOrEmpty(status, "state");
        if (s == QLatin1String("signed_in") && client->sessionToken()) {
            auto me = co_await client->getJson(QStringLiteral("/auth/me"));
            if (superseded())
                co_return;
            Account account = parseAccount(me);
            std::optional<QString> phrase;
            // The phrase is shown only once: a refresh of the same account keeps it until confirmed.
            if (const auto *current = signedIn(state()); current && current->account.id == account.id)
                phrase = current->recoveryPhrase;
            retryIndex_ = 0;
            failedStatusReads_ = 0;
            setState(SignedInState{std::move(account), std::move(phrase)});
            co_return;
        }
        if (s == QLatin1String("locked")) {
            client->setSessionToken(std::nullopt);
            const auto *id = status.if_contains("profile_id");
            if (!id || !id->is_string())
                throw MalformedAnswer("\"profile_id\" must be a string");
            QString reason = QStringLiteral("manual");
            if (const auto *r = status.if_contains("reason"); r && !r->is_null()) {
                if (!r->is_string())
                    throw MalformedAnswer("\"reason\" must be a string");
                reason = stringOrEmpty(status, "reason");
            }
            const QString profileId = stringOrEmpty(status, "profile_id");
            auto profiles = co_await listLocalProfiles();
            if (superseded())
                co_return;
            retryIndex_ = 0;
            failedStatusReads_ = 0;
            setState(LockedState{profileId, reason, std::move(profiles)});
            co_return;
        }
        client->setSessionToken(std::nullopt);
        auto profiles = co_await listLocalProfiles();
        if (superseded())
            co_return;
        retryIndex_ = 0;
        failedStatusReads_ = 0;
        setState(SignedOutState{std::move(profiles)});
    } catch (const ApiException &e) {
        if (superseded())
            co_return;
        logger().warning(QStringLiteral("reading the sign-in state failed: ") + e.toString());
        ++failedStatusReads_; // before the state, so its watchers see the count
        setState(AuthUnknown{});
        scheduleRetry();
    } catch (...) {
        if (!superseded() && isUnknown(state())) {
            ++failedStatusReads_;
            scheduleRetry();
        }
        throw;
    }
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

QCoro::Task<std::vector<LocalProfile>> AuthController::listLocalProfiles()
{
    auto client = authClientOrThrow();
    auto answer = co_await client->getJson(QStringLiteral("/auth/profiles"));
    const auto *items = answer.if_contains("items");
    if (!items || !items->is_array())
        throw MalformedAnswer("\"items\" must be a list");
    std::vector<LocalProfile> profiles;
    for (const auto &item : items->get_array())
        profiles.push_back(parseLocalProfile(item));
    co_return profiles;
}

// ---------------------------------------------------------------------------
// Operations

void AuthController::setOperationState(AuthState next)
{
    supersedeRefreshes();
    cancelRetry();
    retryIndex_ = 0;
    failedStatusReads_ = 0;
    setState(std::move(next));
}

void AuthController::applySession(const json::object &answer, bool keepRecoveryPhrase)
{
    auto client = authClientOrThrow();
    // Read the whole answer first: one that cannot be read leaves neither a token nor a new state.
    SessionAnswer session = parseSessionAnswer(answer);
    client->setSessionToken(session.sessionToken);
    std::optional<QString> phrase = keepRecoveryPhrase ? session.recoveryPhrase : std::nullopt;
    const Account account = session.account;
    setOperationState(SignedInState{session.account, std::move(phrase)});
    // Every sign-in takes the account's language and theme.
    auto settings = ref_.notifier(kit::settingsProvider);
    settings->setLastProfile(account.id);
    settings->setLocale(account.preferredLocale);
    settings->setThemeMode(themeModeFor(account.theme));
}

// Every sign-in posts its form and takes the session the engine answers with.
QCoro::Task<> AuthController::startSession(QString path, json::object body, bool keepRecoveryPhrase)
{
    auto self = shared_from_this(); // the answer may come after the cell let go of this controller
    auto client = authClientOrThrow();
    auto answer = co_await client->postJson(path, json::value(std::move(body)));
    applySession(answer, keepRecoveryPhrase);
}

QCoro::Task<> AuthController::logIn(QString email, QString password)
{
    json::object body{{"email", js(email)}, {"password", js(password)}};
    co_await startSession(QStringLiteral("/auth/login"), std::move(body), false);
}

QCoro::Task<> AuthController::unlockProfile(QString profileId, QString password)
{
    json::object body{{"profile_id", js(profileId)}, {"password", js(password)}};
    co_await startSession(QStringLiteral("/auth/unlock"), std::move(body), false);
}

QCoro::Task<> AuthController::registerAccount(QString displayName, QString email, QString password,
                                              QString confirmPassword, QString locale, bool acceptTerms)
{
    json::object body;
    body["display_name"] = js(displayName);
    body["email"] = js(email);
    body["password"] = js(password);
    body["confirm_password"] = js(confirmPassword);
    body["locale"] = js(locale);
    body["accept_terms"] = acceptTerms;
    co_await startSession(QStringLiteral("/auth/register"), std::move(body), true);
}

QCoro::Task<> AuthController::recoverAccount(QString email, QString recoveryPhrase, QString newPassword,
                                             QString confirmPassword)
{
    json::object body;
    body["email"] = js(email);
    body["recovery_phrase"] = js(recoveryPhrase);
    body["new_password"] = js(newPassword);
    body["confirm_password"] = js(confirmPassword);
    co_await startSession(QStringLiteral("/auth/recover"), std::move(body), false);
}

QCoro::Task<> AuthController::lockProfile()
{
    auto self = shared_from_this();
    co_await endSession(QStringLiteral("/auth/lock"), false);
}

QCoro::Task<> AuthController::logOut()
{
    auto self = shared_from_this();
    co_await endSession(QStringLiteral("/auth/logout"), true);
}

// Lock and sign-out: whatever the engine answers, the state is read again, and a
// failure of the call still reaches the caller afterwards.
QCoro::Task<> AuthController::endSession(QString path, bool dropToken)
{
    auto self = shared_from_this();
    auto client = authClientOrThrow();
    std::exception_ptr failure;
    try {
        co_await client->postJson(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (dropToken)
        client->setSessionToken(std::nullopt);
    supersedeRefreshes();
    co_await refreshAuthStatus();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AuthController::deleteAccount(QString password)
{
    auto self = shared_from_this();
    auto client = authClientOrThrow();
    json::object body{{"password", js(password)}, {"confirmation", "DELETE"}};
    co_await client->postJson(QStringLiteral("/auth/account/delete"), json::value(std::move(body)));
    client->setSessionToken(std::nullopt);
    supersedeRefreshes();
    co_await refreshAuthStatus();
}

QCoro::Task<> AuthController::updateAccount(AccountUpdate update)
{
    auto self = shared_from_this(); // the answer may come after the cell let go of this controller
    auto client = authClientOrThrow();
    json::object body;
    if (update.displayName)
        body["display_name"] = js(*update.displayName);
    if (update.preferredLocale)
        body["preferred_locale"] = js(*update.preferredLocale);
    if (update.theme)
        body["theme"] = js(*update.theme);
    if (update.autoLockMinutes)
        body["auto_lock_minutes"] = std::int64_t(*update.autoLockMinutes);
    auto answer = co_await client->patchJson(QStringLiteral("/auth/me"), std::move(body));
    Account account = parseAccount(answer);
    setOperationState(SignedInState{account, std::nullopt});
    auto settings = ref_.notifier(kit::settingsProvider);
    if (update.preferredLocale)
        settings->setLocale(*update.preferredLocale);
    if (update.theme)
        settings->setThemeMode(themeModeFor(*update.theme));
}

QCoro::Task<> AuthController::changePassword(QString currentPassword, QString newPassword, QString confirmPassword)
{
    auto client = authClientOrThrow();
    json::object body;
    body["current_password"] = js(currentPassword);
    body["new_password"] = js(newPassword);
    body["confirm_password"] = js(confirmPassword);
    co_await client->putJson(QStringLiteral("/auth/password"), json::value(std::move(body)));
}

QCoro::Task<json::object> AuthController::checkPasswordStrength(QString password, QStringList hints)
{
    auto client = authClientOrThrow();
    json::array list;
    for (const auto &h : hints)
        list.push_back(js(h));
    json::object body{{"password", js(password)}, {"hints", std::move(list)}};
    auto answer = co_await client->postJson(QStringLiteral("/auth/password-strength"), json::value(std::move(body)));
    co_return answer;
}

void AuthController::clearPendingRecoveryPhrase()
{
    if (const auto *s = signedIn(state()))
        setOperationState(SignedInState{s->account, std::nullopt});
}

void AuthController::markOnboardingCompleted()
{
    if (const auto *s = signedIn(state())) {
        Account account = s->account;
        account.onboardingCompleted = true;
        setOperationState(SignedInState{std::move(account), std::nullopt});
    }
}

} // namespace tsy::accounts
