#include "accounts/auth_state.h"

#include <cmath>

namespace tsy::accounts {

namespace json = boost::json;

namespace {

const json::object &asObject(const json::value &v, const char *what)
{
    if (!v.is_object())
        throw MalformedAnswer(std::string(what) + " is not an object");
    return v.get_object();
}

QString toQString(const json::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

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

} // namespace

std::vector<LocalProfile> profilesOf(const AuthState &state)
{
    if (const auto *s = signedOut(state))
        return s->profiles;
    if (const auto *s = locked(state))
        return s->profiles;
    return {};
}

Account parseAccount(const json::value &value)
{
    const auto &o = asObject(value, "account");
    Account a;
    a.id = requiredString(o, "id");
    a.email = requiredString(o, "email");
    a.displayName = requiredString(o, "display_name");
    a.accountMode = optionalString(o, "account_mode", QStringLiteral("local"));
    a.preferredLocale = optionalString(o, "preferred_locale", QStringLiteral("fr"));
    a.theme = optionalString(o, "theme", QStringLiteral("system"));
    if (const auto *v = o.if_contains("auto_lock_minutes"); v && !v->is_null()) {
        if (v->is_int64())
            a.autoLockMinutes = int(v->get_int64());
        else if (v->is_uint64())
            a.autoLockMinutes = int(v->get_uint64());
        else if (v->is_double() && std::isfinite(v->get_double()))
            a.autoLockMinutes = int(std::trunc(v->get_double()));
        else
            throw MalformedAnswer("\"auto_lock_minutes\" must be a number");
    }
    if (const auto *v = o.if_contains("onboarding_completed"); v && !v->is_null()) {
        if (!v->is_bool())
            throw MalformedAnswer("\"onboarding_completed\" must be a boolean");
        a.onboardingCompleted = v->get_bool();
    }
    return a;
}

LocalProfile parseLocalProfile(const json::value &value)
{
    const auto &o = asObject(value, "profile");
    LocalProfile p;
    p.id = requiredString(o, "id");
    p.displayName = requiredString(o, "display_name");
    // Read only to check their type; the interface does not use them.
    optionalString(o, "locale", {});
    optionalString(o, "last_login_at", {});
    return p;
}

SessionAnswer parseSessionAnswer(const json::value &value)
{
    const auto &o = asObject(value, "session answer");
    SessionAnswer s;
    s.sessionToken = requiredString(o, "session_token");
    const auto *user = o.if_contains("user");
    if (!user)
        throw MalformedAnswer("\"user\" is missing");
    s.account = parseAccount(*user);
    if (const auto *v = o.if_contains("recovery_phrase"); v && !v->is_null()) {
        if (!v->is_string())
            throw MalformedAnswer("\"recovery_phrase\" must be a string");
        s.recoveryPhrase = toQString(v->get_string());
    }
    return s;
}

QString describe(const AuthState &state)
{
    struct V {
        QString operator()(const AuthUnknown &) const { return QStringLiteral("AuthUnknown"); }
        QString operator()(const SignedOutState &s) const
        {
            return QStringLiteral("SignedOutState(%1 profiles)").arg(s.profiles.size());
        }
        QString operator()(const LockedState &s) const
        {
            return QStringLiteral("LockedState(%1, %2)").arg(s.profileId, s.reason);
        }
        QString operator()(const SignedInState &s) const
        {
            return QStringLiteral("SignedInState(%1%2)")
                .arg(s.account.email, s.recoveryPhrase ? QStringLiteral(", phrase pending") : QString());
        }
    };
    return std::visit(V{}, state);
}

} // namespace tsy::accounts
