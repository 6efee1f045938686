/*
 * Turns engine answers into plain account records and sends the sign-in requests that produce
 * them. Each call in `api` builds its JSON body or form fields if it needs any, awaits the client,
 * and hands an answer it needs to a reader or picks the value out itself. The four calls that open
 * a session share `postSession`, so they read their answers alike. Readers throw on a missing or
 * mistyped required key, while the password strength reader falls back to defaults. No state is
 * kept between calls.
 */
#include "accounts/accounts_api.h"

#include "kit/format/json_readers.h"

#include "engine_connection/engine_client.h"
#include "platform/text/text.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tsy::accounts {

namespace json = boost::json;

namespace {

// Returns a reference into `v`, so `v` must outlive the result. `what` only names the value in the
// error message.
const json::object &asObject(const json::value &v, const char *what)
{
    if (!v.is_object())
        throw MalformedAnswer(std::string(what) + " is not an object");
    return v.get_object();
}

QString toQString(const json::string &s) { return text::fromUtf8Text(s); }

// Absent, null and mistyped values all fail with the same message; an empty string is accepted.
QString requiredString(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    if (!v || !v->is_string())
        throw MalformedAnswer(std::string("\"") + key + "\" must be a string");
    return toQString(v->get_string());
}

// Absent or null gives the fallback; another type than a string is an error.
QString optionalString(const json::object &o, const char *key, const QString &fallback)
{
    const auto *v = o.if_contains(key);
    if (!v || v->is_null())
        return fallback;
    if (!v->is_string())
        throw MalformedAnswer(std::string("\"") + key + "\" must be a string");
    return toQString(v->get_string());
}

// Any JSON number truncated toward zero; one that does not fit an int is malformed
// (converting it would be undefined behaviour).
int truncatedInt(const json::value &v, const char *key)
{
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    const auto outOfRange = [key] { return MalformedAnswer(std::string("\"") + key + "\" is out of range"); };
    // Boost.JSON keeps a number as one of three kinds, and each is checked against the int range
    // before its cast. Integers up to the int64 maximum are parsed as int64, so parsed text
    // reaches the uint64 branch only with larger ones.
    if (v.is_int64()) {
        const std::int64_t n = v.get_int64();
        if (n < lo || n > hi)
            throw outOfRange();
        return int(n);
    }
    if (v.is_uint64()) {
        if (v.get_uint64() > std::uint64_t(hi))
            throw outOfRange();
        return int(v.get_uint64());
    }
    // NaN and infinity skip this branch and end in the "must be a number" error.
    if (v.is_double() && std::isfinite(v.get_double())) {
        // Truncating before the range check lets a fraction just past the limit through:
        // 2147483647.9 becomes 2147483647 and fits, while 2147483648.0 is refused. Likewise 15.9
        // gives 15 and -0.5 gives 0.
        const double t = std::trunc(v.get_double());
        if (t < double(lo) || t > double(hi))
            throw outOfRange();
        return int(t);
    }
    throw MalformedAnswer(std::string("\"") + key + "\" must be a number");
}

// Builds an object from key and value pairs; a key given twice keeps its last value.
json::value object(std::initializer_list<std::pair<const char *, json::value>> fields)
{
    json::object o;
    for (const auto &[k, v] : fields)
        o[k] = v;
    return o;
}

} // namespace

// ---------------------------------------------------------------------------
// Readers

Account readAccount(const json::value &value)
{
    const auto &o = asObject(value, "account");
    Account a;
    a.id = requiredString(o, "id");
    a.email = requiredString(o, "email");
    a.displayName = requiredString(o, "display_name");
    // The fallbacks here repeat the defaults declared in `Account`; change both together, or an
    // account read from an answer will differ from a default one.
    a.accountMode = optionalString(o, "account_mode", QStringLiteral("local"));
    a.preferredLocale = optionalString(o, "preferred_locale", QStringLiteral("fr"));
    a.theme = optionalString(o, "theme", QStringLiteral("system"));
    // Absent or null leaves the record's default of 15 minutes; a present value goes through
    // `truncatedInt`, so 12.7 is read as 12.
    if (const auto *v = o.if_contains("auto_lock_minutes"); v && !v->is_null())
        a.autoLockMinutes = truncatedInt(*v, "auto_lock_minutes");
    if (const auto *v = o.if_contains("onboarding_completed"); v && !v->is_null()) {
        if (!v->is_bool())
            throw MalformedAnswer("\"onboarding_completed\" must be a boolean");
        a.onboardingCompleted = v->get_bool();
    }
    return a;
}

LocalProfile readLocalProfile(const json::value &value)
{
    const auto &o = asObject(value, "profile");
    LocalProfile p;
    p.id = requiredString(o, "id");
    p.displayName = requiredString(o, "display_name");
    // Read only to check their type; the interface does not use them.
    optionalString(o, "locale", {});
    // The result is dropped on purpose: absent or null passes, but a number here still makes the
    // whole profile malformed.
    optionalString(o, "last_login_at", {});
    return p;
}

// One malformed item throws and discards the profiles already read, so the caller gets the full
// list or none. An empty list is valid and gives an empty vector.
std::vector<LocalProfile> readLocalProfiles(const json::object &answer)
{
    const auto *items = answer.if_contains("items");
    if (!items || !items->is_array())
        throw MalformedAnswer("\"items\" must be a list");
    std::vector<LocalProfile> profiles;
    for (const auto &item : items->get_array())
        profiles.push_back(readLocalProfile(item));
    return profiles;
}

SessionAnswer readSessionAnswer(const json::value &value)
{
    const auto &o = asObject(value, "session answer");
    SessionAnswer s;
    s.sessionToken = requiredString(o, "session_token");
    // Only absence is caught here; a null `user` gets past this test and is refused by
    // `readAccount` as not an object.
    const auto *user = o.if_contains("user");
    if (!user)
        throw MalformedAnswer("\"user\" is missing");
    s.account = readAccount(*user);
    // Absent or null leaves the phrase unset, whereas an empty string is kept as a present value.
    if (const auto *v = o.if_contains("recovery_phrase"); v && !v->is_null()) {
        if (!v->is_string())
            throw MalformedAnswer("\"recovery_phrase\" must be a string");
        s.recoveryPhrase = toQString(v->get_string());
    }
    return s;
}

AuthStatus readAuthStatus(const json::object &o)
{
    AuthStatus s;
    // A state the interface does not know is the engine's to say; no state at all (or an
    // answer that was not an object) says nothing, and must not read as signed out.
    s.state = requiredString(o, "state");
    // Only a locked state must name its profile. In other states these two keys are not looked at,
    // and the record keeps an empty id and the reason "manual".
    if (s.state == QLatin1String("locked")) {
        s.profileId = requiredString(o, "profile_id");
        s.reason = optionalString(o, "reason", QStringLiteral("manual"));
    }
    return s;
}

PasswordStrength readPasswordStrength(const json::value &value)
{
    // Starts from score 0 and no problems, which is also what an answer that is not an object
    // yields.
    PasswordStrength strength;
    if (!value.is_object())
        return strength;
    const auto &o = value.get_object();
    if (const auto *s = o.if_contains("score"); s && s->is_number()) {
        // With an error code, `to_number` reports a failed conversion there instead of throwing,
        // and the score then becomes 0. Otherwise 3.7 gives 3, -5 gives -1 and 1e12 gives 1000,
        // all of which fit an int.
        std::error_code ec;
        const double v = s->to_number<double>(ec);
        // Far outside the five levels either way: clamp before converting.
        strength.score = ec || !std::isfinite(v) ? 0 : int(std::clamp(std::trunc(v), -1.0, 1000.0));
    }
    if (const auto *p = o.if_contains("problems"); p && p->is_array())
        for (const auto &item : p->get_array())
            if (item.is_string())
                strength.problems << toQString(item.get_string());
    return strength;
}

// ---------------------------------------------------------------------------
// Engine calls

namespace api {

// The client is taken by value, so the coroutine's frame keeps it alive while the request is
// pending.
QCoro::Task<AuthStatus> fetchAuthStatus(Client client)
{
    auto answer = co_await client->getJson(QStringLiteral("/auth/status"));
    co_return readAuthStatus(answer);
}

QCoro::Task<Account> fetchAccount(Client client)
{
    auto answer = co_await client->getJson(QStringLiteral("/auth/me"));
    co_return readAccount(answer);
}

QCoro::Task<std::vector<LocalProfile>> fetchLocalProfiles(Client client)
{
    auto answer = co_await client->getJson(QStringLiteral("/auth/profiles"));
    co_return readLocalProfiles(answer);
}

namespace {
// Path and body are held by value in this coroutine's frame, so they stay valid across the wait
// even after the function that built them has returned.
QCoro::Task<SessionAnswer> postSession(Client client, QString path, json::value body)
{
    auto answer = co_await client->postJson(path, std::move(body));
    co_return readSessionAnswer(answer);
}
} // namespace

// Not a coroutine itself: it builds the body during the call and returns the task of
// `postSession`. The body holds its own JSON values, so nothing in the task refers back to these
// parameters.
QCoro::Task<SessionAnswer> logIn(Client client, QString email, QString password)
{
    return postSession(std::move(client), QStringLiteral("/auth/login"),
                       object({{"email", kit::jsonString(email)}, {"password", kit::jsonString(password)}}));
}

QCoro::Task<SessionAnswer> unlockProfile(Client client, QString profileId, QString password)
{
    return postSession(std::move(client), QStringLiteral("/auth/unlock"),
                       object({{"profile_id", kit::jsonString(profileId)}, {"password", kit::jsonString(password)}}));
}

// The terms flag is sent as a JSON boolean, the other fields as strings.
QCoro::Task<SessionAnswer> registerAccount(Client client, Registration form)
{
    return postSession(std::move(client), QStringLiteral("/auth/register"),
                       object({{"display_name", kit::jsonString(form.displayName)},
                               {"email", kit::jsonString(form.email)},
                               {"password", kit::jsonString(form.password)},
                               {"confirm_password", kit::jsonString(form.confirmPassword)},
                               {"locale", kit::jsonString(form.locale)},
                               {"accept_terms", form.acceptTerms}}));
}

QCoro::Task<SessionAnswer> recoverAccount(Client client, QString email, QString recoveryPhrase, QString newPassword,
                                          QString confirmPassword)
{
    return postSession(std::move(client), QStringLiteral("/auth/recover"),
                       object({{"email", kit::jsonString(email)},
                               {"recovery_phrase", kit::jsonString(recoveryPhrase)},
                               {"new_password", kit::jsonString(newPassword)},
                               {"confirm_password", kit::jsonString(confirmPassword)}}));
}

// The answer's content is ignored; finishing without an exception is the only sign of success.
QCoro::Task<> lockProfile(Client client) { co_await client->postJson(QStringLiteral("/auth/lock")); }

QCoro::Task<> logOut(Client client) { co_await client->postJson(QStringLiteral("/auth/logout")); }

// Besides the password, the body carries the fixed confirmation word "DELETE".
QCoro::Task<> deleteAccount(Client client, QString password)
{
    // Built before the co_await: g++ 12 mishandles an initializer list inside one.
    json::value body = object({{"password", kit::jsonString(password)}, {"confirmation", "DELETE"}});
    co_await client->postJson(QStringLiteral("/auth/account/delete"), std::move(body));
}

QCoro::Task<Account> updateAccount(Client client, AccountUpdate update)
{
    json::object body;
    // Each test asks whether a value was given, not whether it is empty or zero: an empty name or
    // 0 minutes is still sent. An update with only the theme "dark" sends {"theme": "dark"}, and
    // one with nothing set sends an empty object.
    if (update.displayName)
        body["display_name"] = kit::jsonString(*update.displayName);
    if (update.preferredLocale)
        body["preferred_locale"] = kit::jsonString(*update.preferredLocale);
    if (update.theme)
        body["theme"] = kit::jsonString(*update.theme);
    if (update.autoLockMinutes)
        body["auto_lock_minutes"] = std::int64_t(*update.autoLockMinutes);
    auto answer = co_await client->patchJson(QStringLiteral("/auth/me"), std::move(body));
    // Returns the account as the engine answers it, not a merge of the update into an older
    // record.
    co_return readAccount(answer);
}

QCoro::Task<> changePassword(Client client, QString currentPassword, QString newPassword, QString confirmPassword)
{
    // Completed before the co_await for the same compiler reason as in `deleteAccount`; keep it a
    // separate statement.
    json::value body = object({{"current_password", kit::jsonString(currentPassword)},
                               {"new_password", kit::jsonString(newPassword)},
                               {"confirm_password", kit::jsonString(confirmPassword)}});
    co_await client->putJson(QStringLiteral("/auth/password"), std::move(body));
}

QCoro::Task<PasswordStrength> checkPasswordStrength(Client client, QString password, QStringList hints)
{
    // Hints keep their order and duplicates; an empty list is sent as an empty array, not left
    // out.
    json::array list;
    for (const auto &h : hints)
        list.push_back(kit::jsonString(h));
    json::value body = object({{"password", kit::jsonString(password)}, {"hints", std::move(list)}});
    auto answer = co_await client->postJson(QStringLiteral("/auth/password-strength"), std::move(body));
    co_return readPasswordStrength(answer);
}

QCoro::Task<QString> importProfile(Client client, QByteArray backup, QString fileName, QString password)
{
    engine::FormFields fields;
    // The password travels as a form field beside the uploaded file, not in a JSON body.
    fields.emplace_back(QStringLiteral("password"), password);
    auto answer = co_await client->uploadFile(QStringLiteral("/auth/profiles/import"), backup, fileName, std::move(fields));
    // Only the id is needed, so the answer is not read as a full profile and may lack a display
    // name.
    const auto *id = answer.if_contains("id");
    if (!id || !id->is_string())
        throw MalformedAnswer("the import answer has no profile id");
    co_return toQString(id->get_string());
}

} // namespace api

} // namespace tsy::accounts
