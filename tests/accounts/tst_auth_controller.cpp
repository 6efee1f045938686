// The sign-in state against the engine double: reading the state, every operation,
// the session token, overlapping operations and the re-read after a failure.
#include "auth_fixture.h"
#include "failed_calls.h"

#include "engine_connection/api_exception.h"
#include "kit/navigation/locations.h"
#include "platform/async/async.h"

#include <QFile>
#include <QtTest>

using namespace tsy;
using namespace tsy::accounts;
using tsy::testing::AuthFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;

namespace json = boost::json;

// Data rows carry these callables through QVariant, so both function types are declared as
// metatypes before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(std::function<void(AuthFixture &)>)
using Operation = std::function<QCoro::Task<>(std::shared_ptr<AuthController>)>;
Q_DECLARE_METATYPE(Operation)

namespace {

// Cuts the description at its first parenthesis, so "SignedOutState(2 profiles)" becomes
// "SignedOutState". A description without one is returned whole. This lets a test compare the sort
// of state without its details.
QString kind(const AuthState &s)
{
    const QString d = describe(s);
    return d.left(d.indexOf(QLatin1Char('(')) < 0 ? d.size() : d.indexOf(QLatin1Char('(')));
}

// Every published state, from the moment it is made on.
struct StateLog {
    // The listener captures this, so a log must stay where it was built and must not be copied or
    // moved while it is subscribed.
    explicit StateLog(AuthFixture &f)
        : sub(f.container->listen(authStateProvider, [this](const AuthState &s) { states.push_back(s); }))
    {
    }
    QStringList kinds() const
    {
        QStringList out;
        for (const auto &s : states)
            out << kind(s);
        return out;
    }
    std::vector<AuthState> states;
    // Declared after states on purpose of order: the vector exists before the subscription can
    // call back, and the subscription ends before the vector is destroyed.
    cells::Subscription sub;
};

// Adds the profile, starts the engine and logs in, so a test that calls this has no need of
// startSettled(). Profiles that must come earlier in the engine's order have to be added before
// the call. Returns the new profile's id.
QString signIn(AuthFixture &f, const QString &email = QStringLiteral("ada@example.org"))
{
    const QString id = f.engine().addProfile(email, QStringLiteral("Ada"), QStringLiteral("correct-password"));
    auto c = f.startSettled();
    run(c->logIn(email, QStringLiteral("correct-password")));
    return id;
}

} // namespace

// Each test builds its own AuthFixture, so no engine, client or state carries over from one test
// or row to the next. run() drives one operation to its end and lets its exception through, while
// waitUntil() is for changes that arrive by themselves, such as a scheduled re-read or an engine
// event.
class TestAuthController : public QObject {
    Q_OBJECT

private slots:
    void readAccount_data();
    void readAccount();
    void readLocalProfileRejectsWrongTypes();
    void readersKeepALeadingMark_data();
    void readersKeepALeadingMark();

    void refresh_data();
    void refresh();
    void lockedDropsTokenEvenWhenListingFails();
    void noClientFailsEveryOperationAtOnce_data();
    void noClientFailsEveryOperationAtOnce();
    void malformedStatusIsUnknownAndReadAgain();

    void signInStoresTokenAndPreferences_data();
    void signInStoresTokenAndPreferences();
    void signInWithoutLanguageSwitchesToFrench();
    void unreadableSessionAnswerStoresNothing();
    void registrationKeepsThePhraseUntilCleared_data();
    void registrationKeepsThePhraseUntilCleared();
    void refreshOfTheSameAccountKeepsThePendingPhrase();
    void pendingPhraseComesBackUntilConfirmed_data();
    void pendingPhraseComesBackUntilConfirmed();
    void phraseAndOnboardingChangesNeedASignedInState_data();
    void phraseAndOnboardingChangesNeedASignedInState();
    void updateAccountAppliesTheme_data();
    void updateAccountAppliesTheme();
    void updateDisplayNameLeavesPreferences();
    void logOutFailureStillDropsTokenAndRefreshes();
    void lockAndDelete();
    void changePasswordKeepsTheSession();
    void repeatedFailuresLockTheAccount();
    void unlockEncodesNothingIntoThePath();

    // These tests depend on order in time: answers are delayed or made to fail, and what counts is
    // which result is published and how many reads were made.
    void earlierRefreshLoses_data();
    void earlierRefreshLoses();
    void concurrentRefreshesMerge();
    void sessionLostDropsTheTokenBeforeRefreshing();
    void lateRefusalOfAnOlderTokenKeepsTheNewSession();
    void refusedStatusReadWaitsForTheRetrySchedule();
    void failedReadIsRetriedWithGrowingDelays();
    void failedAccountReadIsRetriedAndSignsInAgain();
    void engineRestartStartsOverSignedOut();
    void lockAndDeletionEventsRefresh();
};

// ---------------------------------------------------------------------------
void TestAuthController::readAccount_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("autoLock");
    QTest::addColumn<bool>("onboarded");
    // The three required keys without the enclosing braces, so that each row can append its own
    // keys before closing the object.
    const QString base = QStringLiteral(R"("id":"p1","email":"a@b","display_name":"Ada")");
    // Fixes the defaults: with the optional keys absent, the account reads as local, French,
    // system theme, 15 minutes and not onboarded. The next row shows that an explicit null reads
    // the same.
    QTest::newRow("required keys only") << "{" + base + "}" << true << "local" << "fr" << "system" << 15 << false;
    QTest::newRow("nulls are defaults") << "{" + base + R"(,"theme":null,"auto_lock_minutes":null,"onboarding_completed":null})"
                                        << true << "local" << "fr" << "system" << 15 << false;
    QTest::newRow("every key") << "{" + base + R"(,"account_mode":"synced","preferred_locale":"en","theme":"dark","auto_lock_minutes":5,"onboarding_completed":true})"
                               << true << "synced" << "en" << "dark" << 5 << true;
    QTest::newRow("30.0 minutes") << "{" + base + R"(,"auto_lock_minutes":30.0})" << true << "local" << "fr" << "system" << 30 << false;
    // The fraction is cut off and not rounded: 29.9 gives 29, where rounding would give 30.
    QTest::newRow("fraction truncated") << "{" + base + R"(,"auto_lock_minutes":29.9})" << true << "local" << "fr" << "system" << 29 << false;
    // In the invalid rows the remaining columns are fillers. readAccount() returns after the
    // exception check and does not fetch them.
    QTest::newRow("no id") << R"({"email":"a@b","display_name":"Ada"})" << false << "" << "" << "" << 0 << false;
    QTest::newRow("id not a string") << R"({"id":7,"email":"a@b","display_name":"Ada"})" << false << "" << "" << "" << 0 << false;
    QTest::newRow("theme a number") << "{" + base + R"(,"theme":1})" << false << "" << "" << "" << 0 << false;
    QTest::newRow("minutes a text") << "{" + base + R"(,"auto_lock_minutes":"15"})" << false << "" << "" << "" << 0 << false;
    QTest::newRow("onboarding a number") << "{" + base + R"(,"onboarding_completed":1})" << false << "" << "" << "" << 0 << false;
    QTest::newRow("not an object") << "[1]" << false << "" << "" << "" << 0 << false;
    QTest::newRow("largest int") << "{" + base + R"(,"auto_lock_minutes":2147483647})" << true << "local" << "fr" << "system" << 2147483647 << false;
    // The number fits a 64-bit integer but not an int. Narrowed without a range check it would
    // typically wrap to -1294967296, so the reader has to reject it.
    QTest::newRow("minutes beyond int") << "{" + base + R"(,"auto_lock_minutes":3000000000})" << false << "" << "" << "" << 0 << false;
    // This is 2^64 - 1, which the JSON parser holds as an unsigned value. Taken as a signed 64-bit
    // integer it would read -1 and slip through a plain upper-bound check.
    QTest::newRow("minutes beyond int64") << "{" + base + R"(,"auto_lock_minutes":18446744073709551615})" << false << "" << "" << "" << 0 << false;
    QTest::newRow("minutes far below int") << "{" + base + R"(,"auto_lock_minutes":-3000000000})" << false << "" << "" << "" << 0 << false;
    // A valid double far outside int, whose conversion is undefined behaviour in C++. The range
    // therefore has to be checked before the fraction is truncated.
    QTest::newRow("minutes 1e300") << "{" + base + R"(,"auto_lock_minutes":1e300})" << false << "" << "" << "" << 0 << false;
}

void TestAuthController::readAccount()
{
    QFETCH(QString, json);
    QFETCH(bool, valid);
    // The fetched string shares its name with the namespace alias. That compiles because a name
    // before :: is looked up among namespaces and types, not variables.
    const auto value = json::parse(json.toStdString());
    if (!valid) {
        // The accounts:: qualifier is required: inside this method the bare name finds the test
        // method itself, which hides the free function.
        QVERIFY_THROWS_EXCEPTION(MalformedAnswer, accounts::readAccount(value));
        return;
    }
    const Account a = accounts::readAccount(value);
    QCOMPARE(a.id, QStringLiteral("p1"));
    QFETCH(QString, mode);
    QFETCH(QString, locale);
    QFETCH(QString, theme);
    QFETCH(int, autoLock);
    QFETCH(bool, onboarded);
    QCOMPARE(a.accountMode, mode);
    QCOMPARE(a.preferredLocale, locale);
    QCOMPARE(a.theme, theme);
    QCOMPARE(a.autoLockMinutes, autoLock);
    QCOMPARE(a.onboardingCompleted, onboarded);
}

void TestAuthController::readLocalProfileRejectsWrongTypes()
{
    // A null locale is accepted like a missing one, while a number in its place or a missing
    // display name is refused below.
    const auto ok = readLocalProfile(json::parse(R"({"id":"p","display_name":"P","locale":null,"last_login_at":"2024-01-01"})"));
    QCOMPARE(ok.id, QStringLiteral("p"));
    QVERIFY_THROWS_EXCEPTION(MalformedAnswer, readLocalProfile(json::parse(R"({"id":"p","display_name":"P","locale":3})")));
    QVERIFY_THROWS_EXCEPTION(MalformedAnswer, readLocalProfile(json::parse(R"({"id":"p"})")));
}

// A leading U+FEFF is part of the text: an e-mail made of it alone is not empty, and
// "\uFEFF\uFEFF.." stays what it is rather than turning into a dot segment.
void TestAuthController::readersKeepALeadingMark_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("e-mail of one mark") << "account" << R"({"id":"p","email":"\uFEFF","display_name":"A"})" << QStringLiteral("\uFEFF");
    QTest::newRow("display name") << "name" << R"({"id":"p","email":"a@b","display_name":"\uFEFFabc"})" << QStringLiteral("\uFEFFabc");
    QTest::newRow("profile id") << "profile" << R"({"id":"\uFEFF\uFEFF..","display_name":"P"})" << QStringLiteral("\uFEFF\uFEFF..");
    QTest::newRow("locked profile id") << "status" << R"({"state":"locked","profile_id":"\uFEFFp"})" << QStringLiteral("\uFEFFp");
    // With the mark in front, the text is not equal to "locked", so it must come through as a
    // different, unrecognised state.
    QTest::newRow("state") << "status" << R"({"state":"\uFEFFlocked"})" << QStringLiteral("\uFEFFlocked");
    QTest::newRow("listed profile") << "profiles" << R"({"items":[{"id":"\uFEFF","display_name":"P"}]})" << QStringLiteral("\uFEFF");
}

// QString::fromUtf8 skips a leading U+FEFF as a byte order mark, so a reader that converts text by
// that call alone would lose it. The rows cover the account, single profile, status and profile
// list readers.
void TestAuthController::readersKeepALeadingMark()
{
    QFETCH(QString, reader);
    QFETCH(QString, json);
    QFETCH(QString, expected);
    const auto value = json::parse(json.toStdString());
    QString read;
    if (reader == QLatin1String("account"))
        read = accounts::readAccount(value).email;
    else if (reader == QLatin1String("name"))
        read = accounts::readAccount(value).displayName;
    else if (reader == QLatin1String("profile"))
        read = readLocalProfile(value).id;
    else if (reader == QLatin1String("status")) {
        const auto status = accounts::readAuthStatus(value.as_object());
        // One reader serves two rows: a status that is exactly "locked" is judged by its profile
        // id, and the other by the state text itself.
        read = status.state == QLatin1String("locked") ? status.profileId : status.state;
    } else
        read = accounts::readLocalProfiles(value.as_object()).at(0).id;
    QCOMPARE(read, expected);
}

// ---------------------------------------------------------------------------
// The status read: what the engine says, whether the client holds a token.
void TestAuthController::refresh_data()
{
    QTest::addColumn<QString>("engineState"); // "signed_out", "signed_in", "locked:<reason>"
    QTest::addColumn<bool>("clientHasToken");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("meCalled");
    QTest::addColumn<bool>("tokenKept");
    // The two profiles are Bob, added first by refresh(), and Ada, added by signIn().
    QTest::newRow("signed out") << "signed_out" << false << "SignedOutState(2 profiles)" << false << false;
    QTest::newRow("signed in, token held") << "signed_in" << true << "SignedInState(ada@example.org)" << true << true;
    // An open profile at the engine is not enough. Without a token the client cannot act for it,
    // so the state reads signed out and /auth/me is not asked.
    QTest::newRow("signed in, no token (engine restart)") << "signed_in" << false << "SignedOutState(2 profiles)" << false << false;
    // The part after the colon is the reason, and an empty one reads as manual. The %1 stands for
    // the profile's id, which is known only once the row runs. A token held by the client has to
    // be gone after the read.
    QTest::newRow("locked without reason") << "locked:" << true << "LockedState(%1, manual)" << false << false;
    QTest::newRow("locked by inactivity") << "locked:inactivity" << true << "LockedState(%1, inactivity)" << false << false;
    QTest::newRow("locked by expiry") << "locked:expired" << false << "LockedState(%1, expired)" << false << false;
}

void TestAuthController::refresh()
{
    QFETCH(QString, engineState);
    QFETCH(bool, clientHasToken);
    QFETCH(QString, expected);
    QFETCH(bool, meCalled);
    QFETCH(bool, tokenKept);
    AuthFixture f;
    // Bob comes before Ada here, so the order checked at the end is that of the engine's list and
    // not an alphabetical one.
    f.engine().addProfile(QStringLiteral("bob@example.org"), QStringLiteral("Bob"), QStringLiteral("bob-password-12"));
    const QString id = signIn(f);
    // The sign-in is the common start, and the engine is moved on from there. mid(7) drops the
    // seven characters of "locked:", so "locked:inactivity" passes "inactivity" and "locked:"
    // passes an empty reason.
    if (engineState == QLatin1String("signed_out"))
        run(f.auth()->logOut());
    else if (engineState.startsWith(QLatin1String("locked:")))
        f.engine().lockOpenProfile(engineState.mid(7));
    // A token is put in only where none is left. The signed-in row must keep its real one, since
    // the engine would refuse an invented token on /auth/me.
    if (clientHasToken && !f.client()->sessionToken())
        f.client()->setSessionToken(QStringLiteral("some-token"));
    if (!clientHasToken)
        f.client()->setSessionToken(std::nullopt);
    // Forgets the requests made while signing in, so the count of /auth/me reads below belongs to
    // this refresh.
    f.engine().clearRequests();

    run(f.auth()->refreshAuthStatus());

    QCOMPARE(describe(f.state()), expected.contains(QLatin1String("%1")) ? expected.arg(id) : expected);
    QCOMPARE(f.requestsTo(QStringLiteral("/auth/me")) == 1, meCalled);
    QCOMPARE(f.client()->sessionToken().has_value(), tokenKept);
    // signedOut() returns a pointer, null for another sort of state. Holding the state in a local
    // keeps it alive while the pointer is used.
    const AuthState after = f.state();
    if (const auto *s = signedOut(after)) {
        // In the engine's order.
        QCOMPARE(s->profiles.at(0).displayName, QStringLiteral("Bob"));
        QCOMPARE(s->profiles.at(1).displayName, QStringLiteral("Ada"));
    }
}

// Pins an order inside the refresh: the token goes as soon as the lock is known, before the
// profiles are listed. If the listing came first, its failure would leave the stale token on the
// client while the state reads unknown.
void TestAuthController::lockedDropsTokenEvenWhenListingFails()
{
    AuthFixture f;
    signIn(f);
    f.engine().lockOpenProfile(QString());
    f.client()->setSessionToken(QStringLiteral("stale"));
    f.engine().failNextProfiles(1);
    run(f.auth()->refreshAuthStatus());
    QVERIFY(isUnknown(f.state()));
    QVERIFY(!f.client()->sessionToken());
}

void TestAuthController::noClientFailsEveryOperationAtOnce_data()
{
    QTest::addColumn<Operation>("operation");
    using C = std::shared_ptr<AuthController>;
    const QString pw = QStringLiteral("a long enough password");
    // This call yields a value, while Operation returns an empty task. The small coroutine awaits
    // it and drops the result, and its failure still passes through.
    QTest::newRow("fetchLocalProfiles") << Operation([](C c) -> QCoro::Task<> { co_await c->fetchLocalProfiles(); });
    QTest::newRow("logIn") << Operation([pw](C c) { return c->logIn(QStringLiteral("a@b"), pw); });
    QTest::newRow("unlockProfile") << Operation([pw](C c) { return c->unlockProfile(QStringLiteral("p"), pw); });
    QTest::newRow("registerAccount") << Operation([pw](C c) {
        return c->registerAccount(QStringLiteral("Ada"), QStringLiteral("a@b.c"), pw, pw, QStringLiteral("en"), true);
    });
    QTest::newRow("recoverAccount") << Operation([pw](C c) { return c->recoverAccount(QStringLiteral("a@b"), QStringLiteral("w"), pw, pw); });
    QTest::newRow("lockProfile") << Operation([](C c) { return c->lockProfile(); });
    QTest::newRow("logOut") << Operation([](C c) { return c->logOut(); });
    QTest::newRow("deleteAccount") << Operation([pw](C c) { return c->deleteAccount(pw); });
    QTest::newRow("updateAccount") << Operation([](C c) {
        AccountUpdate u;
        u.displayName = QStringLiteral("Ada");
        return c->updateAccount(u);
    });
    QTest::newRow("changePassword") << Operation([pw](C c) { return c->changePassword(QStringLiteral("a"), pw, pw); });
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine frame.
    // The Operation must therefore outlive the run, which the local variable in the test ensures.
    QTest::newRow("checkPasswordStrength") << Operation([pw](C c) -> QCoro::Task<> {
        const QStringList hints(QStringLiteral("Ada"));
        co_await c->checkPasswordStrength(pw, hints);
    });
    // The one operation that never fails: it reads as the unknown state instead.
    QTest::newRow("refreshAuthStatus") << Operation([](C c) { return c->refreshAuthStatus(); });
}

void TestAuthController::noClientFailsEveryOperationAtOnce()
{
    QFETCH(Operation, operation);
    // The row is recognised by its tag, so renaming it in the data table needs the same change
    // here.
    const bool isRefresh = QByteArray(QTest::currentDataTag()) == "refreshAuthStatus";
    AuthFixture f;
    auto c = f.auth(); // the engine is not ready: no client
    QVERIFY(isUnknown(f.state()));
    // Stays empty if nothing is thrown, which tells the refresh's quiet outcome apart from an
    // exception with a code.
    std::optional<QString> code;
    bool emptyExtra = false;
    try {
        run(operation(c));
    } catch (const engine::ApiException &e) {
        code = e.code();
        emptyExtra = e.extra().empty();
    }
    if (isRefresh) {
        QCOMPARE(code, std::optional<QString>());
        // Without a client there is nothing to read from, so no timer is set either.
        QVERIFY(!c->retryScheduled());
    } else {
        // Callers can rely on one code for a missing engine, whichever operation they started,
        // with no further details attached.
        QCOMPARE(code, std::optional<QString>(QStringLiteral("engine_unreachable")));
        QVERIFY(emptyExtra);
    }
    QVERIFY(isUnknown(f.state()));
    // No request reached the server, so the operations fail before anything is sent.
    QCOMPARE(int(f.server->requests().size()), 0);
}

// An answer the controller cannot read is logged and read again later, never raised.
void TestAuthController::malformedStatusIsUnknownAndReadAgain()
{
    AuthFixture f;
    auto c = f.startSettled();
    // The state is known to be readable first, so the unknown state below can come only from the
    // broken answer.
    QVERIFY(signedOut(f.state()));
    // Capturing begins after the start, which keeps messages from the first read out of the count.
    tsy::testing::LogCapture logs;
    f.engine().breakNextStatus();
    run(c->refreshAuthStatus()); // does not throw
    QVERIFY(isUnknown(f.state()));
    QVERIFY(c->retryScheduled());
    // The warning has to name the key that could not be read, and the failure must be logged once,
    // not once for each layer it passes.
    const auto warnings = std::count_if(logs.records().begin(), logs.records().end(), [](const log::Record &r) {
        return r.level == log::Level::Warning && r.message.contains(QLatin1String("profile_id"));
    });
    QCOMPARE(warnings, 1);
    // Nothing in the test asks for this read: the scheduled retry gets a readable answer and
    // restores the signed-out state.
    QVERIFY(waitUntil([&] { return signedOut(f.state()) != nullptr; }));
}

// ---------------------------------------------------------------------------
void TestAuthController::signInStoresTokenAndPreferences_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("accountTheme");
    QTest::newRow("log in") << "logIn" << "dark";
    QTest::newRow("unlock") << "unlock" << "light";
    QTest::newRow("register") << "register" << "system";
    QTest::newRow("recover") << "recover" << "dark";
}

// Every way of signing in hands over the token and writes the account's id, language
// and theme into the preferences file.
void TestAuthController::signInStoresTokenAndPreferences()
{
    QFETCH(QString, operation);
    QFETCH(QString, accountTheme);
    AuthFixture f;
    QString id;
    // Registration creates its own profile, so the other three operations alone need one
    // beforehand.
    if (operation != QLatin1String("register")) {
        id = f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("correct-password"));
        // The double hands out its profiles as const. The cast lets the row set the language and
        // theme of the profile just added, before any operation reads them.
        auto &p = const_cast<enginedouble::AuthDouble::Profile &>(f.engine().profiles().back());
        p.locale = QStringLiteral("en");
        p.theme = accountTheme;
    }
    auto c = f.startSettled();
    // Preferences that differ from the account's, so that each write shows.
    auto settings = f.container->notifier(kit::settingsProvider);
    settings->setLastProfile(QStringLiteral("someone-else"));
    settings->setLocale(QStringLiteral("fr"));
    // The light row starts from dark and the others from light. The dark and system rows would
    // pass too easily if the mode already matched.
    settings->setThemeMode(accountTheme == QLatin1String("light") ? kit::ThemeMode::dark : kit::ThemeMode::light);

    if (operation == QLatin1String("logIn")) {
        run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("correct-password")));
    } else if (operation == QLatin1String("unlock")) {
        run(c->unlockProfile(id, QStringLiteral("correct-password")));
    } else if (operation == QLatin1String("register")) {
        run(c->registerAccount(QStringLiteral("Ada"), QStringLiteral("ada@example.org"), QStringLiteral("a long enough password"),
                               QStringLiteral("a long enough password"), QStringLiteral("en"), true));
        // The id exists only once the engine has answered the registration, so it is read from the
        // newest profile.
        id = f.engine().profiles().back().id;
    } else {
        run(c->recoverAccount(QStringLiteral("ada@example.org"), f.engine().profiles().back().recoveryPhrase,
                              QStringLiteral("a brand new password"), QStringLiteral("a brand new password")));
    }
    const AuthState current = f.state();
    const auto *in = signedIn(current);
    QVERIFY(in);
    QCOMPARE(in->account.id, id);
    // The recovery phrase belongs to a registration. Logging in, unlocking and recovering must not
    // put one into the state.
    QCOMPARE(in->recoveryPhrase.has_value(), operation == QLatin1String("register"));
    // The client's token is compared with the engine's current one, which also rules out a token
    // left over from an earlier session.
    QCOMPARE(f.client()->sessionToken(), std::optional<QString>(f.engine().sessionToken()));
    QCOMPARE(f.settings().lastProfile, std::optional<QString>(id));
    QCOMPARE(f.settings().locale, std::optional<QString>(QStringLiteral("en")));

    // The file is read straight after the operation, without a wait, so the preferences must have
    // been written by the time the sign-in ends.
    QFile file(f.dir.filePath(QStringLiteral("preferences.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto stored = json::parse(file.readAll().toStdString()).as_object();
    QCOMPARE(stored.at("last_profile").as_string(), id.toStdString());
    QCOMPARE(stored.at("locale").as_string(), "en");
    QCOMPARE(stored.at("theme").as_string(), accountTheme.toStdString());

    // The token now goes with every request.
    run(c->refreshAuthStatus());
    QVERIFY(signedIn(f.state()));
    QCOMPARE(f.engine().requestsTo(QStringLiteral("/auth/me")).back().authorization,
             QByteArray("Bearer ") + f.engine().sessionToken().toUtf8());
}

// An account without a language reads as French, the default shown in readAccount_data(). The
// preference starts at "en", so the test shows that this default replaces the user's earlier
// choice at sign-in.
void TestAuthController::signInWithoutLanguageSwitchesToFrench()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("correct-password"));
    const_cast<enginedouble::AuthDouble::Profile &>(f.engine().profiles().back()).locale.clear();
    auto c = f.startSettled();
    c->client(); // keep the controller
    f.container->notifier(kit::settingsProvider)->setLocale(QStringLiteral("en"));
    run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("correct-password")));
    QCOMPARE(f.settings().locale, std::optional<QString>(QStringLiteral("fr")));
}

// The engine accepts the password, but the account in its answer cannot be read. The whole answer
// therefore has to be read before the token, the state or the last profile is touched; otherwise a
// failed sign-in would leave half a session behind.
void TestAuthController::unreadableSessionAnswerStoresNothing()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("correct-password"));
    auto c = f.startSettled();
    const QString before = describe(f.state());
    f.engine().breakNextSessionUser();
    QVERIFY_THROWS_EXCEPTION(MalformedAnswer, run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("correct-password"))));
    QCOMPARE(describe(f.state()), before);
    QVERIFY(!f.client()->sessionToken());
    QVERIFY(!f.settings().lastProfile);
}

// Covers an engine that registers the account without sending a phrase: the sign-in must still
// succeed, with no phrase in the state.
void TestAuthController::registrationKeepsThePhraseUntilCleared_data()
{
    QTest::addColumn<bool>("engineSendsPhrase");
    QTest::newRow("with phrase") << true;
    QTest::newRow("without phrase") << false;
}

void TestAuthController::registrationKeepsThePhraseUntilCleared()
{
    QFETCH(bool, engineSendsPhrase);
    AuthFixture f;
    f.engine().setRegisterSendsPhrase(engineSendsPhrase);
    auto c = f.startSettled();
    run(c->registerAccount(QStringLiteral("Ada"), QStringLiteral("ada@example.org"), QStringLiteral("a long enough password"),
                           QStringLiteral("a long enough password"), QStringLiteral("en"), true));
    const AuthState current = f.state();
    const auto *in = signedIn(current);
    QVERIFY(in);
    QCOMPARE(in->recoveryPhrase.has_value(), engineSendsPhrase);
    if (engineSendsPhrase)
        QCOMPARE(*in->recoveryPhrase, f.engine().profiles().back().recoveryPhrase);
    // Looks at what was sent: the consent travels as a JSON boolean and the language as given to
    // the call.
    const auto body = f.engine().requestsTo(QStringLiteral("/auth/register")).back().json.as_object();
    QVERIFY(body.at("accept_terms").is_bool());
    QCOMPARE(body.at("locale").as_string(), "en");
    // Clearing removes the phrase and nothing else, so the user stays signed in.
    c->clearPendingRecoveryPhrase();
    QVERIFY(signedIn(f.state()));
    QVERIFY(!signedIn(f.state())->recoveryPhrase);
}

// A refresh reads the account again and publishes a new signed-in state. The phrase has to be
// carried over into it, or a refresh while the phrase page is open would take it away before the
// user has noted it.
void TestAuthController::refreshOfTheSameAccountKeepsThePendingPhrase()
{
    AuthFixture f;
    auto c = f.startSettled();
    run(c->registerAccount(QStringLiteral("Ada"), QStringLiteral("ada@example.org"), QStringLiteral("a long enough password"),
                           QStringLiteral("a long enough password"), QStringLiteral("fr"), true));
    const auto phrase = signedIn(f.state())->recoveryPhrase;
    QVERIFY(phrase);
    run(c->refreshAuthStatus());
    QVERIFY(signedIn(f.state()));
    QCOMPARE(signedIn(f.state())->recoveryPhrase, phrase);
}

void TestAuthController::pendingPhraseComesBackUntilConfirmed_data()
{
    // What happens while the phrase page is open, and how the account is signed in again.
    QTest::addColumn<std::function<void(AuthFixture &)>>("interruption");
    const QString email = QStringLiteral("ada@example.org");
    const QString pw = QStringLiteral("a long enough password");
    // A QVERIFY that fails inside one of these lambdas records the failure but leaves only the
    // lambda. The test therefore checks the signed-in state again after each interruption.
    QTest::newRow("locked, then unlocked") << std::function<void(AuthFixture &)>([pw](AuthFixture &f) {
        f.engine().lockOpenProfile(QStringLiteral("inactivity"));
        run(f.auth()->refreshAuthStatus());
        QVERIFY(locked(f.state()));
        run(f.auth()->unlockProfile(f.engine().profiles().back().id, pw));
    });
    QTest::newRow("a failed status read, then the re-read") << std::function<void(AuthFixture &)>([](AuthFixture &f) {
        // One failed read makes the state unknown in between, so the phrase must survive a time in
        // which no account is known at all.
        f.engine().failNextStatus(1);
        run(f.auth()->refreshAuthStatus());
        QVERIFY(isUnknown(f.state()));
        QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }));
    });
    QTest::newRow("engine restart, then log in") << std::function<void(AuthFixture &)>([email, pw](AuthFixture &f) {
        // The restart is published first and readiness second. The client made afterwards holds no
        // token, so the user has to log in again with the password.
        engine::EngineState restarting;
        restarting.state = engine::EngineRunState::restarting;
        f.supervisor().publishState(restarting);
        f.publishReady();
        QVERIFY(waitUntil([&] { return signedOut(f.state()) != nullptr; }));
        run(f.auth()->logIn(email, pw));
    });
    QTest::newRow("signed out, then log in") << std::function<void(AuthFixture &)>([email, pw](AuthFixture &f) {
        run(f.auth()->logOut());
        run(f.auth()->logIn(email, pw));
    });
}

// Runs the same interruption twice. The first time the phrase must come back with the account;
// after it has been cleared, the second run must not revive it from wherever it was kept.
void TestAuthController::pendingPhraseComesBackUntilConfirmed()
{
    QFETCH(std::function<void(AuthFixture &)>, interruption);
    AuthFixture f;
    const QString pw = QStringLiteral("a long enough password");
    auto c = f.startSettled();
    run(c->registerAccount(QStringLiteral("Ada"), QStringLiteral("ada@example.org"), pw, pw, QStringLiteral("en"), true));
    const QString phrase = f.engine().profiles().back().recoveryPhrase;
    QVERIFY(!phrase.isEmpty());

    interruption(f);
    QVERIFY(signedIn(f.state()));
    QCOMPARE(signedIn(f.state())->recoveryPhrase, std::optional<QString>(phrase));

    // Once confirmed, it is gone for good.
    f.auth()->clearPendingRecoveryPhrase();
    // The phrase leaves the state at once, before any new read.
    QVERIFY(!signedIn(f.state())->recoveryPhrase);
    interruption(f);
    QVERIFY(signedIn(f.state()));
    QVERIFY(!signedIn(f.state())->recoveryPhrase);
}

void TestAuthController::phraseAndOnboardingChangesNeedASignedInState_data()
{
    QTest::addColumn<bool>("lockFirst");
    QTest::newRow("locked") << true;
    QTest::newRow("signed out") << false;
}

void TestAuthController::phraseAndOnboardingChangesNeedASignedInState()
{
    QFETCH(bool, lockFirst);
    AuthFixture f;
    signIn(f);
    auto c = f.auth();
    if (lockFirst)
        run(c->lockProfile());
    else
        run(c->logOut());
    // Taken after the lock or sign-out has finished, and the log starts here too, so that change
    // itself is not counted.
    const QString before = describe(f.state());
    StateLog log(f);
    c->clearPendingRecoveryPhrase();
    c->markOnboardingCompleted();
    QCOMPARE(describe(f.state()), before);
    // The comparison of descriptions shows that the state is the same, and the empty log shows
    // that it was not even published again. Listeners are thus not woken for nothing.
    QVERIFY(log.states.empty());
}

void TestAuthController::updateAccountAppliesTheme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("mode");
    QTest::newRow("dark") << "dark" << int(kit::ThemeMode::dark);
    QTest::newRow("light") << "light" << int(kit::ThemeMode::light);
    // A theme the client does not know falls back to the system setting and is not refused.
    QTest::newRow("anything else") << "sepia" << int(kit::ThemeMode::system);
}

void TestAuthController::updateAccountAppliesTheme()
{
    QFETCH(QString, theme);
    QFETCH(int, mode);
    AuthFixture f;
    signIn(f);
    // The starting mode must differ from the expected one. Light serves for dark and system, and
    // the light row switches to dark instead.
    f.container->notifier(kit::settingsProvider)->setThemeMode(kit::ThemeMode::light);
    if (theme == QLatin1String("light"))
        f.container->notifier(kit::settingsProvider)->setThemeMode(kit::ThemeMode::dark);
    AccountUpdate u;
    u.theme = theme;
    u.autoLockMinutes = 30;
    run(f.auth()->updateAccount(u));
    QCOMPARE(int(f.settings().themeMode), mode);
    QCOMPARE(signedIn(f.state())->account.autoLockMinutes, 30);
    // The update goes to the same path as the account read, so the last request there is the one
    // to inspect. Its body has two keys because two fields were set; the untouched display name is
    // left out and not sent as null.
    const auto body = f.engine().requestsTo(QStringLiteral("/auth/me")).back().json.as_object();
    QCOMPARE(int(body.size()), 2);
    QCOMPARE(body.begin()->key(), "theme"); // only the given keys, in their order
    // The minutes must go out as a JSON integer, 30 and not 30.0.
    QVERIFY(body.at("auto_lock_minutes").is_int64());
}

// An update that names neither theme nor language must not write the account's values over the
// preferences. Both are changed after the sign-in, so that such a write would show.
void TestAuthController::updateDisplayNameLeavesPreferences()
{
    AuthFixture f;
    signIn(f);
    f.container->notifier(kit::settingsProvider)->setLocale(QStringLiteral("en"));
    f.container->notifier(kit::settingsProvider)->setThemeMode(kit::ThemeMode::dark);
    AccountUpdate u;
    u.displayName = QStringLiteral("Ada L.");
    run(f.auth()->updateAccount(u));
    QCOMPARE(signedIn(f.state())->account.displayName, QStringLiteral("Ada L."));
    QCOMPARE(f.settings().locale, std::optional<QString>(QStringLiteral("en")));
    QCOMPARE(f.settings().themeMode, kit::ThemeMode::dark);
}

// A failed sign-out still signs the user out on this side: the caller gets the engine's error, but
// the token is dropped and the state is read again. Keeping the token would leave the user in a
// session they asked to end.
void TestAuthController::logOutFailureStillDropsTokenAndRefreshes()
{
    AuthFixture f;
    signIn(f);
    f.client()->setSessionToken(QStringLiteral("not-the-engine-s")); // the engine refuses it
    // A flag is used in place of QVERIFY_THROWS_EXCEPTION because the error's code has to be
    // checked as well as its type.
    bool raised = false;
    try {
        run(f.auth()->logOut());
    } catch (const engine::ApiException &e) {
        raised = e.code() == QLatin1String("invalid_session");
    }
    QVERIFY(raised);
    QVERIFY(!f.client()->sessionToken());
    // The engine still has the profile open, but without a token it reads as signed out.
    QVERIFY(waitUntil([&] { return signedOut(f.state()) != nullptr; }));
}

// Walks one profile through lock, unlock, a refused deletion and a real one. The order matters,
// since a deletion needs an open session and the refused attempt must leave that session usable
// for the next.
void TestAuthController::lockAndDelete()
{
    AuthFixture f;
    const QString id = signIn(f);
    run(f.auth()->lockProfile());
    QCOMPARE(describe(f.state()), QStringLiteral("LockedState(%1, manual)").arg(id));
    QVERIFY(!f.client()->sessionToken());
    run(f.auth()->unlockProfile(id, QStringLiteral("correct-password")));
    QVERIFY(signedIn(f.state()));
    // A refused deletion changes nothing.
    QVERIFY_THROWS_EXCEPTION(engine::ApiException, run(f.auth()->deleteAccount(QStringLiteral("wrong"))));
    QVERIFY(signedIn(f.state()));
    QVERIFY(f.client()->sessionToken());
    run(f.auth()->deleteAccount(QStringLiteral("correct-password")));
    // Ada was the single profile, so the list is empty once she is deleted.
    QCOMPARE(describe(f.state()), QStringLiteral("SignedOutState(0 profiles)"));
    QVERIFY(!f.client()->sessionToken());
    const auto body = f.engine().requestsTo(QStringLiteral("/auth/account/delete")).back().json.as_object();
    // deleteAccount() takes the password alone; the confirmation word the engine expects is added
    // by the controller.
    QCOMPARE(body.at("confirmation").as_string(), "DELETE");
}

void TestAuthController::changePasswordKeepsTheSession()
{
    AuthFixture f;
    signIn(f);
    // Kept for comparison: a changed password must not replace the session's token or sign the
    // user out.
    const auto token = f.client()->sessionToken();
    QVERIFY_THROWS_EXCEPTION(engine::ApiException,
                             run(f.auth()->changePassword(QStringLiteral("wrong"), QStringLiteral("new password 12"), QStringLiteral("new password 12"))));
    run(f.auth()->changePassword(QStringLiteral("correct-password"), QStringLiteral("new password 12"), QStringLiteral("new password 12")));
    QCOMPARE(f.client()->sessionToken(), token);
    QVERIFY(signedIn(f.state()));
    // Locking and unlocking with the new password shows that the engine has taken it, which the
    // unchanged session could not show.
    run(f.auth()->lockProfile());
    run(f.auth()->unlockProfile(f.engine().profiles().back().id, QStringLiteral("new password 12")));
    QVERIFY(signedIn(f.state()));
}

// The lock meant here is the engine refusing further attempts on an account. It reaches the caller
// as an error code with a waiting time, while the controller's state stays signed out and does not
// become LockedState.
void TestAuthController::repeatedFailuresLockTheAccount()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("correct-password"));
    auto c = f.startSettled();
    QString lastCode;
    std::optional<long long> retry;
    // Each failure overwrites the one before, so after the loop the code and the waiting time are
    // those of the last permitted attempt.
    for (int i = 0; i < enginedouble::AuthDouble::kMaxFailedAttempts; ++i) {
        try {
            run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("wrong")));
        } catch (const engine::ApiException &e) {
            lastCode = e.code();
            retry = e.retryAfterSeconds();
        }
    }
    QCOMPARE(lastCode, QStringLiteral("account_locked"));
    QCOMPARE(retry, std::optional<long long>(enginedouble::AuthDouble::kRetryAfterSeconds));
    QVERIFY(signedOut(f.state()));
}

void TestAuthController::unlockEncodesNothingIntoThePath()
{
    // Profile ids travel in bodies; in locations they are percent-encoded.
    QCOMPARE(kit::locations::login(QStringLiteral("a b/c?d&e")), QStringLiteral("/login?profile=a%20b%2Fc%3Fd%26e"));
}

// ---------------------------------------------------------------------------
// Overlaps: a refresh whose status answer is held back began before the operation.
void TestAuthController::earlierRefreshLoses_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("tokenHeld");
    // The operation's name doubles as the row's tag. These four end with a session, so a token
    // must be held; the three rows after them must end without one.
    for (const char *op : {"logIn", "unlock", "register", "recover"})
        QTest::newRow(op) << op << "SignedInState" << true;
    QTest::newRow("lock") << "lock" << "LockedState" << false;
    QTest::newRow("logOut") << "logOut" << "SignedOutState" << false;
    QTest::newRow("delete") << "delete" << "SignedOutState" << false;
}

void TestAuthController::earlierRefreshLoses()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    QFETCH(bool, tokenHeld);
    AuthFixture f;
    const QString id = f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("correct-password"));
    const QString phrase = f.engine().profiles().back().recoveryPhrase;
    auto c = f.startSettled();
    // Locking, logging out and deleting need an open session, so these rows log in before the
    // earlier refresh begins.
    const bool startSignedIn = operation == QLatin1String("lock") || operation == QLatin1String("logOut") || operation == QLatin1String("delete");
    if (startSignedIn)
        run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("correct-password")));

    // The earlier refresh: its status answer is computed now and held back.
    f.engine().delayNextStatus(400);
    bool earlierDone = false;
    tsy::async::spawn(QStringLiteral("earlier refresh"), [c, &earlierDone]() -> QCoro::Task<> {
        co_await c->refreshAuthStatus();
        earlierDone = true;
    });
    // The start has already read the status once, so a count of two shows that the held refresh
    // has reached the engine. Starting the operation sooner would not be an overlap.
    QVERIFY(waitUntil([&] { return f.requestsTo(QStringLiteral("/auth/status")) >= 2; }));
    StateLog log(f);

    const QString pw = QStringLiteral("correct-password");
    // The four sign-ins are run to their end while the status answer is still held. The other
    // three are spawned, so that the test does not block on them, and the waits below see both
    // them and the earlier refresh through.
    if (operation == QLatin1String("logIn"))
        run(c->logIn(QStringLiteral("ada@example.org"), pw));
    else if (operation == QLatin1String("unlock"))
        run(c->unlockProfile(id, pw));
    else if (operation == QLatin1String("register"))
        run(c->registerAccount(QStringLiteral("Bea"), QStringLiteral("bea@example.org"), QStringLiteral("another long password"),
                               QStringLiteral("another long password"), QStringLiteral("fr"), true));
    else if (operation == QLatin1String("recover"))
        run(c->recoverAccount(QStringLiteral("ada@example.org"), phrase, QStringLiteral("a brand new password"), QStringLiteral("a brand new password")));
    else if (operation == QLatin1String("lock"))
        tsy::async::spawn(QStringLiteral("lock"), [c] { return c->lockProfile(); });
    else if (operation == QLatin1String("logOut"))
        tsy::async::spawn(QStringLiteral("log out"), [c] { return c->logOut(); });
    else
        tsy::async::spawn(QStringLiteral("delete"), [c] { return c->deleteAccount(QStringLiteral("correct-password")); });

    QVERIFY(waitUntil([&] { return earlierDone; }));
    QVERIFY(waitUntil([&] { return !log.states.empty() && kind(log.states.back()) == expected; }));
    // A losing read could still publish late, just after the expected state, so the log is left
    // open a little longer.
    QTest::qWait(50);
    // Only the operation's own outcome was ever published: the earlier read lost.
    QCOMPARE(log.kinds(), QStringList{expected});
    QCOMPARE(f.client()->sessionToken().has_value(), tokenHeld);
    if (tokenHeld)
        QCOMPARE(*f.client()->sessionToken(), f.engine().sessionToken());
}

void TestAuthController::concurrentRefreshesMerge()
{
    AuthFixture f;
    auto c = f.startSettled();
    // The start has made reads of its own, so the test compares the difference.
    const int before = c->statusReads();
    // The delay keeps the first read in flight long enough for the other four calls to arrive
    // during it.
    f.engine().delayNextStatus(200);
    int finished = 0;
    for (int i = 0; i < 5; ++i)
        tsy::async::spawn(QStringLiteral("refresh"), [c, &finished]() -> QCoro::Task<> {
            co_await c->refreshAuthStatus();
            ++finished;
        });
    // All five callers must be released, including those that were merged and made no read
    // themselves.
    QVERIFY(waitUntil([&] { return finished == 5; }));
    // The one in flight, plus one queued after it for the four that came later.
    QCOMPARE(c->statusReads() - before, 2);
}

// The client is called directly, not through the controller. The refusal of a token must reach the
// controller by itself, and the token must be gone before the refresh it causes; otherwise that
// refresh would see a token, ask /auth/me, be refused and start over.
void TestAuthController::sessionLostDropsTheTokenBeforeRefreshing()
{
    AuthFixture f;
    signIn(f);
    f.client()->setSessionToken(QStringLiteral("revoked"));
    f.engine().clearRequests();
    QVERIFY_THROWS_EXCEPTION(engine::ApiException, run(f.client()->getJson(QStringLiteral("/auth/me"))));
    QVERIFY(!f.client()->sessionToken());
    QVERIFY(waitUntil([&] { return signedOut(f.state()) != nullptr; }));
    QTest::qWait(100);
    // No loop: the refresh went without the refused token and did not ask /auth/me again.
    QCOMPARE(f.requestsTo(QStringLiteral("/auth/me")), 1);
    QCOMPARE(f.requestsTo(QStringLiteral("/auth/status")), 1);
}

// A 401 that answers a request sent with an earlier session's token arrives after a
// new sign-in: the new session stays.
void TestAuthController::lateRefusalOfAnOlderTokenKeepsTheNewSession()
{
    AuthFixture f;
    f.engine().addProfile(QStringLiteral("ada@example.org"), QStringLiteral("Ada"), QStringLiteral("correct-password"));
    auto c = f.startSettled();
    auto client = f.client();
    // Stands in for the token of a session that ended earlier. The request below is sent with it,
    // and the login then replaces it on the client.
    client->setSessionToken(QStringLiteral("an-older-session"));
    f.server->setDelay("GET", QStringLiteral("/api/v1/auth/me"), std::chrono::milliseconds(300));
    std::optional<QString> lateCode;
    tsy::async::spawn(QStringLiteral("late request"), [client, &lateCode]() -> QCoro::Task<> {
        try {
            co_await client->getJson(QStringLiteral("/auth/me"));
        } catch (const engine::ApiException &e) {
            lateCode = e.code();
        }
    });
    // The server has logged the request but the engine double has not handled it yet, which is
    // exactly the gap in which the new sign-in has to happen. The start was signed out, so no
    // earlier /auth/me request can be mistaken for it.
    QVERIFY(waitUntil([&] { return f.requestsTo(QStringLiteral("/auth/me")) == 0 && !f.server->requests().isEmpty()
                                   && f.server->requests().back().path.endsWith(QLatin1String("/auth/me")); }));
    // Lifts the delay for later requests; the one already held still answers late.
    f.server->setDelay("GET", QStringLiteral("/api/v1/auth/me"), std::chrono::milliseconds(0));
    run(c->logIn(QStringLiteral("ada@example.org"), QStringLiteral("correct-password")));
    const QString current = f.engine().sessionToken();
    // Counted once the login is done, so that a read caused by the late refusal would show as a
    // difference.
    const int reads = c->statusReads();

    QVERIFY(waitUntil([&] { return lateCode.has_value(); }));
    QCOMPARE(*lateCode, QStringLiteral("invalid_session"));
    QCOMPARE(client->sessionToken(), std::optional<QString>(current));
    // Gives follow-up work queued by the refusal a chance to run before the state and the count
    // are checked.
    QCoreApplication::processEvents();
    QVERIFY(signedIn(f.state()));
    QCOMPARE(c->statusReads(), reads);
}

// GET /auth/status itself refused: the refusal does not start read after read; the
// re-read schedule alone reads again.
void TestAuthController::refusedStatusReadWaitsForTheRetrySchedule()
{
    AuthFixture f;
    // The override comes before the controller is first asked for, so its retry schedule is built
    // from it. With ten minutes to wait, a second read within the test cannot come from the
    // schedule.
    f.container->overrideWith(accounts::authRetryDelaysProvider, [](cells::Ref) {
        return std::vector<std::chrono::milliseconds>{std::chrono::minutes(10)};
    });
    tsy::testing::LogCapture logs;
    // Far more refusals than the test should use: if each refusal started another read, they would
    // go on being refused and the count would climb.
    f.engine().refuseNextStatus(1000);
    f.publishReady();
    auto c = f.auth();
    QVERIFY(waitUntil([&] { return c->statusReads() >= 1 && isUnknown(f.state()) && c->retryScheduled(); }));
    // Time for such a chain of reads to show itself. One request, one counted read and one log
    // message must remain.
    QTest::qWait(100);
    QCOMPARE(f.requestsTo(QStringLiteral("/auth/status")), 1);
    QCOMPARE(c->statusReads(), 1);
    QCOMPARE(logs.messages(QStringLiteral("reading the sign-in state failed")).size(), 1);
}

void TestAuthController::failedReadIsRetriedWithGrowingDelays()
{
    AuthFixture f;
    // Five failures and then a success make six reads, with five waits between them.
    f.engine().failNextStatus(5);
    QElapsedTimer clock;
    QList<qint64> arrivals;
    QObject::connect(f.server.get(), &enginedouble::EngineDouble::requestReceived, [&] { arrivals << clock.elapsed(); });
    // The clock runs before the engine is announced, so the first request already has a valid
    // time.
    clock.start();
    f.publishReady();
    auto c = f.auth();
    QVERIFY(waitUntil([&] { return isUnknown(f.state()) && c->retryScheduled(); }));
    QVERIFY(waitUntil([&] { return signedOut(f.state()) != nullptr; }, 5000));
    QCOMPARE(f.requestsTo(QStringLiteral("/auth/status")), 6);
    // A successful read ends the schedule, and no timer is left behind.
    QVERIFY(!c->retryScheduled());
    // The waits grow 30, 60, 120, 240 ms and then stay at the last one.
    const QList<int> waits{30, 60, 120, 240, 240};
    QList<qint64> statusTimes;
    const auto &reqs = f.server->requests();
    // The two lists run in parallel: the listener was connected before the first request, so the
    // arrival at index i belongs to the request at index i. Requests to other paths are skipped.
    for (int i = 0, s = 0; i < reqs.size() && i < arrivals.size(); ++i)
        if (reqs.at(i).path.endsWith(QLatin1String("/auth/status")))
            statusTimes << arrivals.at(i), ++s;
    QCOMPARE(statusTimes.size(), 6);
    // Checks a lower bound only, less 5 ms for timer inaccuracy: the first gap must be at least 25
    // ms and the last at least 235 ms. A slow machine lengthens the gaps and does not fail the
    // test.
    for (int i = 0; i < waits.size(); ++i)
        QVERIFY2(statusTimes.at(i + 1) - statusTimes.at(i) >= waits.at(i) - 5, qPrintable(QString::number(i)));
}

// The session's account read (GET /auth/me) failing: the state reads unknown (no signed-out
// page, no other account), the failure names the read, and the retry signs in again as the
// same account, the session kept.
void TestAuthController::failedAccountReadIsRetriedAndSignsInAgain()
{
    AuthFixture f;
    const QString id = signIn(f);
    auto c = f.auth();
    // The status read itself succeeds and reports an open profile; it is the account read after it
    // that fails, once.
    testing::failOnce(*f.server, QStringLiteral("GET"), QStringLiteral("/auth/me"), testing::Fault::busy);
    run(c->refreshAuthStatus());
    QVERIFY(isUnknown(f.state()));
    QVERIFY(c->retryScheduled());
    QVERIFY(c->lastStatusReadFailure());
    // The failure kept for display has to say which of the two reads went wrong.
    QVERIFY2(c->lastStatusReadFailure()->detail.startsWith(QStringLiteral("GET /auth/me: ")),
             qPrintable(c->lastStatusReadFailure()->detail));
    QVERIFY(waitUntil([&] { return signedIn(f.state()) != nullptr; }, 5000));
    QCOMPARE(signedIn(f.state())->account.id, id);
    // The token must survive the failure, since the retry could not read the account without it
    // and would end signed out.
    QVERIFY(f.client()->sessionToken());
}

void TestAuthController::engineRestartStartsOverSignedOut()
{
    AuthFixture f;
    signIn(f);
    engine::EngineState restarting;
    restarting.state = engine::EngineRunState::restarting;
    f.supervisor().publishState(restarting);
    // Checked without a wait: the old state is given up as soon as the restart is published, not
    // when the engine is back.
    QVERIFY(isUnknown(f.state()));
    f.publishReady();
    // The new client holds no token: the open profile reads as signed out.
    QVERIFY(waitUntil([&] { return signedOut(f.state()) != nullptr; }));
}

void TestAuthController::lockAndDeletionEventsRefresh()
{
    AuthFixture f;
    const QString id = signIn(f);
    // The event stream has to be open first, since an event pushed before the client is connected
    // would not reach it.
    QVERIFY(waitUntil([&] { return enginedouble::eventHub(*f.server).openCount() == 1; }));
    // The engine acts on its own here and in the deletion below. The test calls no refresh, so the
    // new state can come only from the events.
    f.engine().lockOpenProfile(QStringLiteral("inactivity"));
    QVERIFY(waitUntil([&] { return locked(f.state()) != nullptr; }));
    QCOMPARE(describe(f.state()), QStringLiteral("LockedState(%1, inactivity)").arg(id));
    run(f.auth()->unlockProfile(id, QStringLiteral("correct-password")));
    f.engine().deleteOpenProfile();
    QVERIFY(waitUntil([&] { return signedOut(f.state()) != nullptr; }));
    // Other events leave the state alone.
    const int reads = f.auth()->statusReads();
    enginedouble::eventHub(*f.server).push(QStringLiteral("notification"));
    QTest::qWait(100);
    QCOMPARE(f.auth()->statusReads(), reads);
}

QTEST_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
