/*
 * Answers the /auth requests of the engine double from profiles held in memory. handle() decodes
 * the body, picks a handler by method and path and records the request after the handler has run;
 * control() and the seeding methods change the same state from the test side. The open profile id,
 * the locked flag and the session token describe the session together: openSession() sets them,
 * and checkSession() tests them before a session handler touches the open profile. Counters armed
 * by a test replace the next status, profile list or unlock answers. Snapshots and backups share
 * one JSON form, written by profileJson() and read by profileFrom().
 */
#include "auth_store.h"
#include "answer_json.h"
#include "multipart.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

// exportBackup() writes this before the JSON and importProfile() demands it and cuts it off. It
// must stay an array, not a pointer, because the cut takes its length from sizeof.
constexpr char kBackupMagic[] = "TSYBAK-DOUBLE-1\n";

// A missing key and a value of another type both give an empty string: {"email": 5} reads like no
// e-mail at all. Callers that must tell these cases from a real "" ask hasString() first.
QString str(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    if (!v || !v->is_string())
        return {};
    const auto &s = v->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Separates "sent as empty" from "not sent": in updateMe() a "preferred_locale" of "" clears the
// language, while leaving the key out keeps it.
bool hasString(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string();
}

// The words of a recovery phrase, compared regardless of the white space between them.
QStringList phraseWords(const QString &phrase)
{
    // simplified() trims the ends and folds each run of white space into one space, so "  amber
    // basin " gives amber and basin. Upper and lower case stay different.
    return phrase.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// newPhrase() takes twelve of these without repetition, so the list needs at least twelve entries,
// all different and without spaces.
const QStringList &wordList()
{
    static const QStringList words = {
        QStringLiteral("amber"),  QStringLiteral("basin"),  QStringLiteral("cedar"),  QStringLiteral("delta"),
        QStringLiteral("ember"),  QStringLiteral("fjord"),  QStringLiteral("granite"), QStringLiteral("harbor"),
        QStringLiteral("island"), QStringLiteral("juniper"), QStringLiteral("kettle"), QStringLiteral("lantern"),
        QStringLiteral("meadow"), QStringLiteral("nectar"), QStringLiteral("orchid"), QStringLiteral("pebble"),
        QStringLiteral("quartz"), QStringLiteral("river"),  QStringLiteral("saffron"), QStringLiteral("timber"),
        QStringLiteral("umber"),  QStringLiteral("velvet"), QStringLiteral("willow"), QStringLiteral("yarrow"),
        QStringLiteral("zephyr"), QStringLiteral("anchor"), QStringLiteral("bramble"), QStringLiteral("canyon"),
        QStringLiteral("dune"),   QStringLiteral("falcon"), QStringLiteral("glacier"), QStringLiteral("heron"),
    };
    return words;
}

// Passwords the double treats as known from breaches, whatever their length.
bool isCompromised(const QString &password)
{
    // Entries must be in lower case, since the password is lowered before the lookup. The whole
    // text has to match: "Password1234" is found, "password12345" is not.
    static const QStringList known = {
        QStringLiteral("password1234"), QStringLiteral("motdepasse123"), QStringLiteral("azertyuiop123"),
        QStringLiteral("correct horse battery staple"),
    };
    return known.contains(password.toLower());
}

} // namespace

namespace {

// Gives the SHA-256 of the salt bytes followed by the UTF-8 text, as 64 hex characters. Changing
// the order, the encoding or the hex form would stop digests already held in snapshots and backups
// from matching.
QByteArray digest(const QByteArray &salt, const QString &text)
{
    return QCryptographicHash::hash(salt + text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// A profile as a backup and the profiles file hold it: everything but the session and the
// count of failed attempts, the secrets as their digests.
json::object profileJson(const AuthDouble::Profile &p)
{
    // The key names must stay in step with profileFrom(). The recovery phrase itself is left out
    // too; only its digest travels.
    return json::object{{"id", jsonText(p.id)},
                        {"email", jsonText(p.email)},
                        {"display_name", jsonText(p.displayName)},
                        {"salt", std::string(p.salt.constData(), std::size_t(p.salt.size()))},
                        {"password_digest", std::string(p.passwordDigest.constData(), std::size_t(p.passwordDigest.size()))},
                        {"phrase_digest", std::string(p.phraseDigest.constData(), std::size_t(p.phraseDigest.size()))},
                        {"locale", jsonText(p.locale)},
                        {"theme", jsonText(p.theme)},
                        {"account_mode", jsonText(p.accountMode)},
                        {"auto_lock_minutes", p.autoLockMinutes},
                        {"onboarding_completed", p.onboardingCompleted},
                        {"last_login_at", jsonText(p.lastLoginAt)}};
}

// Inverse of profileJson(). Theme, account mode, auto-lock and onboarding keep the defaults of
// Profile when their key is missing or has the wrong type; the other fields become empty. The
// failed attempts start again at 0.
AuthDouble::Profile profileFrom(const json::object &o)
{
    AuthDouble::Profile p;
    p.id = str(o, "id");
    p.email = str(o, "email");
    p.displayName = str(o, "display_name");
    p.salt = str(o, "salt").toUtf8();
    p.passwordDigest = str(o, "password_digest").toUtf8();
    p.phraseDigest = str(o, "phrase_digest").toUtf8();
    // Read without a hasString() test, so a missing key gives an empty locale, meaning no language
    // of its own, and not the "fr" default of Profile.
    p.locale = str(o, "locale");
    if (hasString(o, "theme"))
        p.theme = str(o, "theme");
    if (hasString(o, "account_mode"))
        p.accountMode = str(o, "account_mode");
    // Only a JSON integer counts: 5 is taken, while 5.0 is parsed as a double and leaves the
    // default.
    if (const auto *v = o.if_contains("auto_lock_minutes"); v && v->is_int64())
        p.autoLockMinutes = int(v->get_int64());
    if (const auto *v = o.if_contains("onboarding_completed"); v && v->is_bool())
        p.onboardingCompleted = v->get_bool();
    p.lastLoginAt = str(o, "last_login_at");
    return p;
}

} // namespace

// A profile without a salt, for example one read from JSON lacking that key, accepts no password.
bool AuthDouble::Profile::passwordIs(const QString &password) const { return !salt.isEmpty() && digest(salt, password) == passwordDigest; }

void AuthDouble::Profile::setPassword(const QString &password)
{
    // One salt serves both the password and the phrase digest, so it is made once and then kept. A
    // fresh salt at each password change would leave phraseDigest computed with the old one, and
    // the recovery phrase would stop working.
    if (salt.isEmpty())
        salt = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    passwordDigest = digest(salt, password);
}

bool AuthDouble::Profile::phraseIs(const QString &phrase) const
{
    // Joins the words with single spaces, the same normal form setRecoveryPhrase() hashes; both
    // sides must keep it. A profile that lacks the salt or the phrase digest accepts no phrase.
    return !salt.isEmpty() && !phraseDigest.isEmpty() && digest(salt, phraseWords(phrase).join(QLatin1Char(' '))) == phraseDigest;
}

void AuthDouble::Profile::setRecoveryPhrase(const QString &phrase)
{
    if (salt.isEmpty())
        salt = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // The text is kept as given for the registration answer, while the digest is taken from the
    // normalised words.
    recoveryPhrase = phrase;
    phraseDigest = digest(salt, phraseWords(phrase).join(QLatin1Char(' ')));
}

AuthAnswer authError(int status, const char *code, const QString &detail, json::object extra)
{
    json::object body;
    body["code"] = code;
    body["status"] = status;
    if (!detail.isEmpty())
        body["detail"] = jsonText(detail);
    // Copied after the fixed fields, so an extra key of the same name would replace the one in the
    // body. The status of the answer itself still comes from the argument.
    for (auto &kv : extra)
        body[kv.key()] = kv.value();
    return AuthAnswer{status, std::move(body), {}, 0};
}

AuthDouble::AuthDouble() = default;

// The slash in the prefix test keeps a path such as "/authors" out.
bool AuthDouble::handles(const QString &path) { return path == QLatin1String("/auth") || path.startsWith(QLatin1String("/auth/")); }

// Matches the exact path and gives copies, oldest first, which stay valid after clearRequests().
std::vector<ReceivedAuthRequest> AuthDouble::requestsTo(const QString &path) const
{
    std::vector<ReceivedAuthRequest> out;
    for (const auto &r : requests_)
        if (r.path == path)
            out.push_back(r);
    return out;
}

AuthAnswer AuthDouble::handle(const AuthRequest &request)
{
    ReceivedAuthRequest record{request.method, request.path, nullptr, {}, request.authorization};
    json::object body;
    // Multipart bodies are left for importProfile() to split. An empty body is no error: the
    // handlers then see an empty object and refuse the fields they miss.
    if (!request.body.isEmpty() && !request.contentType.startsWith("multipart/")) {
        boost::system::error_code ec;
        record.json = json::parse(std::string_view(request.body.constData(), std::size_t(request.body.size())), ec);
        // This answer leaves before the request is recorded, so requests() does not show it.
        if (ec)
            return authError(400, "validation_failed", QStringLiteral("body is not JSON"));
        // JSON that is not an object, such as [1], is recorded as sent, but the handlers see an
        // empty object.
        if (record.json.is_object())
            body = record.json.get_object();
    }

    const QString &p = request.path;
    const QByteArray &m = request.method;
    AuthAnswer answer;
    // Handled apart from the others because it also writes the form field names into the record.
    if (p == QLatin1String("/auth/profiles/import") && m == "POST") {
        answer = importProfile(request, record);
    } else {
        // A known path with the wrong method falls through to the same 404 as an unknown path.
        if (m == "GET" && p == QLatin1String("/auth/status"))
            answer = status();
        else if (m == "GET" && p == QLatin1String("/auth/profiles"))
            answer = listProfiles();
        else if (m == "POST" && p == QLatin1String("/auth/login"))
            answer = login(body);
        else if (m == "POST" && p == QLatin1String("/auth/unlock"))
            answer = unlock(body);
        else if (m == "POST" && p == QLatin1String("/auth/register"))
            answer = registerAccount(body);
        else if (m == "POST" && p == QLatin1String("/auth/recover"))
            answer = recover(body);
        else if (m == "POST" && p == QLatin1String("/auth/lock"))
            answer = lock(request);
        else if (m == "POST" && p == QLatin1String("/auth/logout"))
            answer = logout(request);
        else if (m == "POST" && p == QLatin1String("/auth/account/delete"))
            answer = deleteAccount(request, body);
        else if (m == "GET" && p == QLatin1String("/auth/me"))
            answer = me(request);
        else if (m == "PATCH" && p == QLatin1String("/auth/me"))
            answer = updateMe(request, body);
        else if (m == "PUT" && p == QLatin1String("/auth/password"))
            answer = changePassword(request, body);
        else if (m == "POST" && p == QLatin1String("/auth/password-strength"))
            answer = strength(body);
        else
            answer = authError(404, "not_found", QStringLiteral("no such path"));
    }
    // Stored only now, so that the form fields importProfile() noted are part of it. Requests
    // answered with 404 or another refusal are stored too.
    requests_.push_back(std::move(record));
    return answer;
}

// ---------------------------------------------------------------------------
AuthAnswer AuthDouble::status()
{
    // The armed faults are tried in a fixed order and each call uses up one of them. With
    // failNextStatus(2) and refuseNextStatus(1), the answers are 503, 503, 401 and then the real
    // state. A faulty answer takes nothing from the queued delays.
    if (failStatus_ > 0) {
        --failStatus_;
        return authError(503, "engine_busy", QStringLiteral("try again"));
    }
    if (refuseStatus_ > 0) {
        --refuseStatus_;
        return authError(401, "not_authenticated", QStringLiteral("not signed in"));
    }
    // A single shot: the exchange clears the flag as it reads it.
    if (std::exchange(breakStatus_, false))
        return AuthAnswer{200, json::object{{"state", "locked"}}, {}, 0};
    // The negative delay tells the server to keep the request open for ever.
    if (holdStatus_ > 0) {
        --holdStatus_;
        return AuthAnswer{200, json::object{}, {}, -1};
    }
    if (garbleStatus_ > 0) {
        --garbleStatus_;
        return AuthAnswer{200, json::array{"signed_out"}, {}, 0};
    }
    json::object o;
    // openProfile_ is looked at first, because a locked profile is still the open one.
    if (!openProfile_) {
        o["state"] = "signed_out";
    } else if (locked_) {
        o["state"] = "locked";
        o["profile_id"] = jsonText(*openProfile_);
        // A manual lock carries no reason. Only a lock made through lockOpenProfile() with a
        // reason other than "manual" is explained to the client.
        if (lockReason_ != QLatin1String("manual"))
            o["reason"] = jsonText(lockReason_);
    } else {
        o["state"] = "signed_in";
        o["profile_id"] = jsonText(*openProfile_);
    }
    AuthAnswer a{200, std::move(o), {}, 0};
    // Delays are used first in, first out, one per real answer. After 100 and 0 are queued, the
    // first answer waits 100 ms and the second goes at once; the 0 still takes up a place.
    if (!statusDelays_.empty()) {
        a.delayMs = statusDelays_.front();
        statusDelays_.erase(statusDelays_.begin());
    }
    return a;
}

AuthAnswer AuthDouble::listProfiles()
{
    // Works like the faults of status(): failures are used up before broken lists, one per call.
    // No session is needed to read the list.
    if (failProfiles_ > 0) {
        --failProfiles_;
        return authError(503, "engine_busy", QStringLiteral("try again"));
    }
    if (breakProfiles_ > 0) {
        --breakProfiles_;
        return AuthAnswer{200, json::object{{"items", "none"}}, {}, 0};
    }
    json::array items;
    for (const auto &p : profiles_) {
        json::object item;
        item["id"] = jsonText(p.id);
        item["display_name"] = jsonText(p.displayName);
        // An account without a language appears as null here, whereas userJson() leaves the key
        // out.
        item["locale"] = p.locale.isEmpty() ? json::value(nullptr) : json::value(jsonText(p.locale));
        if (p.lastLoginAt.isEmpty())
            item["last_login_at"] = nullptr;
        else
            item["last_login_at"] = jsonText(p.lastLoginAt);
        items.push_back(std::move(item));
    }
    return AuthAnswer{200, json::object{{"items", std::move(items)}}, {}, 0};
}

// Answers 429 once failedAttempts has reached kMaxFailedAttempts. The retry time is a constant
// told to the client; no clock is read here, and the count returns to 0 only in recover() and
// openSession().
std::optional<AuthAnswer> AuthDouble::rateLimited(const Profile &profile) const
{
    if (profile.failedAttempts < kMaxFailedAttempts)
        return std::nullopt;
    json::object extra;
    extra["retry_after_seconds"] = kRetryAfterSeconds;
    return authError(429, "account_locked", QStringLiteral("too many failed attempts"), std::move(extra));
}

AuthAnswer AuthDouble::refusePassword(Profile &profile)
{
    // Counted before the limit is tested, so the wrong password that reaches the limit already
    // gets the 429: attempts one to four give 401, the fifth gives 429.
    ++profile.failedAttempts;
    if (auto limited = rateLimited(profile))
        return *limited;
    return authError(401, "invalid_credentials", QStringLiteral("wrong e-mail or password"));
}

AuthAnswer AuthDouble::login(const json::object &body)
{
    // An unknown e-mail gets the very answer of a wrong password, so the client cannot tell which
    // of the two was wrong.
    Profile *p = profileByEmail(str(body, "email"));
    if (!p)
        return authError(401, "invalid_credentials", QStringLiteral("wrong e-mail or password"));
    // Tested before the password, so a limited profile refuses even the right one.
    if (auto limited = rateLimited(*p))
        return *limited;
    if (!p->passwordIs(str(body, "password")))
        return refusePassword(*p);
    return openSession(*p, false);
}

AuthAnswer AuthDouble::unlock(const json::object &body)
{
    // An armed failure comes before the profile is looked up, so it leaves the count of failed
    // attempts alone.
    if (failUnlock_ > 0) {
        --failUnlock_;
        return authError(503, "engine_busy", QStringLiteral("try again"));
    }
    // Works like login() but finds the profile by its id. The lock state is not consulted: any
    // known profile can be opened this way, and it then replaces the one that was open.
    Profile *p = profileById(str(body, "profile_id"));
    if (!p)
        return authError(404, "profile_not_found", QStringLiteral("no such profile"));
    if (auto limited = rateLimited(*p))
        return *limited;
    if (!p->passwordIs(str(body, "password")))
        return refusePassword(*p);
    return openSession(*p, false);
}

// The checks run in a fixed order and the first that fails names the error: with the terms not
// accepted and a short password, the client hears "terms_not_accepted". Nothing is stored until
// all have passed.
AuthAnswer AuthDouble::registerAccount(const json::object &body)
{
    const QString name = str(body, "display_name");
    const QString email = str(body, "email");
    const QString password = str(body, "password");
    if (name.trimmed().isEmpty() || !email.contains(QLatin1Char('@')))
        return authError(422, "validation_failed", QStringLiteral("display name and e-mail are required"));
    // Only the JSON boolean true counts as acceptance; the string "true" or the number 1 is
    // refused.
    const auto *terms = body.if_contains("accept_terms");
    if (!terms || !terms->is_bool() || !terms->get_bool())
        return authError(422, "terms_not_accepted", QStringLiteral("the terms must be accepted"));
    // size() counts UTF-16 units, so 11 are refused and 12 pass. recover() and changePassword()
    // apply the same limit.
    if (password.size() < 12)
        return authError(422, "password_policy", QStringLiteral("at least 12 characters"));
    if (password != str(body, "confirm_password"))
        return authError(422, "password_mismatch", QStringLiteral("passwords differ"));
    if (profileByEmail(email))
        return authError(409, "email_taken", QStringLiteral("a profile uses this e-mail"));
    const QString id = addProfile(email, name, password);
    // Taken after addProfile() has appended to the vector, because growing it can move the
    // profiles and leave older references dangling.
    Profile &p = *profileById(id);
    if (hasString(body, "locale"))
        p.locale = str(body, "locale");
    // Replaces the phrase addProfile() has set; openSession() then sends this one to the client.
    p.setRecoveryPhrase(newPhrase());
    return openSession(p, true);
}

AuthAnswer AuthDouble::recover(const json::object &body)
{
    // rateLimited() is not asked here, so recovery is the way back in for a profile with too many
    // wrong passwords. The phrase stays valid afterwards, since setPassword() keeps the salt.
    Profile *p = profileByEmail(str(body, "email"));
    if (!p || !p->phraseIs(str(body, "recovery_phrase")))
        return authError(401, "invalid_recovery", QStringLiteral("e-mail or recovery phrase is wrong"));
    const QString password = str(body, "new_password");
    if (password.size() < 12)
        return authError(422, "password_policy", QStringLiteral("at least 12 characters"));
    if (password != str(body, "confirm_password"))
        return authError(422, "password_mismatch", QStringLiteral("passwords differ"));
    p->setPassword(password);
    p->failedAttempts = 0;
    return openSession(*p, false);
}

AuthAnswer AuthDouble::lock(const AuthRequest &request)
{
    if (auto refusal = checkSession(request))
        return *refusal;
    // The profile stays open and only its token goes, so the client needs a new session from
    // unlock() or another sign-in. Unlike lockOpenProfile(), this pushes no event.
    locked_ = true;
    lockReason_ = QStringLiteral("manual");
    session_.clear();
    return AuthAnswer{200, json::object{{"state", "locked"}}, {}, 0};
}

AuthAnswer AuthDouble::logout(const AuthRequest &request)
{
    if (auto refusal = checkSession(request))
        return *refusal;
    changeOpenProfile(std::nullopt);
    locked_ = false;
    session_.clear();
    return AuthAnswer{200, json::object{{"state", "signed_out"}}, {}, 0};
}

AuthAnswer AuthDouble::deleteAccount(const AuthRequest &request, const json::object &body)
{
    if (auto refusal = checkSession(request))
        return *refusal;
    // checkSession() has shown that a profile is open, so openProfile_ holds a value here.
    Profile *p = profileById(*openProfile_);
    if (str(body, "confirmation") != QLatin1String("DELETE"))
        return authError(422, "validation_failed", QStringLiteral("confirmation must be DELETE"));
    if (!p->passwordIs(str(body, "password")))
        return authError(401, "invalid_credentials", QStringLiteral("wrong password"));
    // Copied because erasing destroys or overwrites the profile that p points to, while the
    // comparison still needs the id.
    const QString id = p->id;
    std::erase_if(profiles_, [&](const Profile &q) { return q.id == id; });
    // The true tells the listener that the profile was deleted, not just signed out. locked_ needs
    // no reset, as checkSession() refuses a locked profile.
    changeOpenProfile(std::nullopt, true);
    session_.clear();
    return AuthAnswer{200, json::object{{"deleted", true}}, {}, 0};
}

AuthAnswer AuthDouble::me(const AuthRequest &request)
{
    if (auto refusal = checkSession(request))
        return *refusal;
    return AuthAnswer{200, userJson(*profileById(*openProfile_)), {}, 0};
}

AuthAnswer AuthDouble::updateMe(const AuthRequest &request, const json::object &body)
{
    if (auto refusal = checkSession(request))
        return *refusal;
    // A partial update: a field that is missing or of the wrong type keeps its value, and the
    // answer carries the whole account as it now stands.
    Profile &p = *profileById(*openProfile_);
    if (hasString(body, "display_name"))
        p.displayName = str(body, "display_name");
    if (hasString(body, "preferred_locale"))
        p.locale = str(body, "preferred_locale");
    if (hasString(body, "theme"))
        p.theme = str(body, "theme");
    if (const auto *v = body.if_contains("auto_lock_minutes"); v && v->is_int64())
        p.autoLockMinutes = int(v->get_int64());
    return AuthAnswer{200, userJson(p), {}, 0};
}

AuthAnswer AuthDouble::changePassword(const AuthRequest &request, const json::object &body)
{
    if (auto refusal = checkSession(request))
        return *refusal;
    Profile &p = *profileById(*openProfile_);
    // Does not go through refusePassword(), so a wrong current password leaves the count of failed
    // attempts as it was.
    if (!p.passwordIs(str(body, "current_password")))
        return authError(401, "invalid_credentials", QStringLiteral("wrong password"));
    const QString next = str(body, "new_password");
    if (next.size() < 12)
        return authError(422, "password_policy", QStringLiteral("at least 12 characters"));
    if (next != str(body, "confirm_password"))
        return authError(422, "password_mismatch", QStringLiteral("passwords differ"));
    // The session token is untouched, so the client stays signed in with it.
    p.setPassword(next);
    return AuthAnswer{200, json::object{{"changed", true}}, {}, 0};
}

AuthAnswer AuthDouble::strength(const json::object &body)
{
    const QString password = str(body, "password");
    json::array problems;
    // The score starts from the length alone: under 8 gives 0, 8 to 11 give 1, 12 to 15 give 2, 16
    // to 19 give 3, and 20 or more give 4. A compromised password is listed as a problem without
    // losing points: "password1234" scores 2.
    int score = password.size() < 8 ? 0 : password.size() < 12 ? 1 : password.size() < 16 ? 2 : password.size() < 20 ? 3 : 4;
    if (password.size() < 12)
        problems.push_back("too_short");
    if (isCompromised(password))
        problems.push_back("compromised");
    if (const auto *hints = body.if_contains("hints"); hints && hints->is_array()) {
        for (const auto &h : hints->get_array()) {
            if (!h.is_string())
                continue;
            const QString hint = QString::fromUtf8(h.get_string().data(), qsizetype(h.get_string().size()));
            // Hints under three characters are ignored, as they would match by chance. The first
            // match ends the loop, so several hints cost one point and add one problem:
            // "amber-river-2041" has 16 characters and scores 3, but 2 with the hint "Amber".
            if (hint.size() >= 3 && password.contains(hint, Qt::CaseInsensitive)) {
                problems.push_back("contains_personal_info");
                score = std::max(0, score - 1);
                break;
            }
        }
    }
    AuthAnswer a{200, json::object{{"score", score}, {"problems", std::move(problems)}}, {}, 0};
    // Looked up by the exact password text, so a test can slow one answer down and let a later one
    // overtake it.
    a.delayMs = strengthDelays_.value(password, 0);
    return a;
}

AuthAnswer AuthDouble::importProfile(const AuthRequest &request, ReceivedAuthRequest &record)
{
    const auto parts = parseMultipart(request.contentType, request.body);
    QString password;
    QByteArray file;
    bool hasFile = false;
    // All field names are noted before any check, so the record is complete even when the import
    // is refused. If a name occurs twice, the last part wins.
    for (const auto &part : parts) {
        record.formFields << part.name;
        if (part.name == QLatin1String("password"))
            password = QString::fromUtf8(part.data);
        else if (part.name == QLatin1String("file")) {
            file = part.data;
            hasFile = true;
        }
    }
    if (!hasFile || !file.startsWith(kBackupMagic))
        return authError(422, "profile_corrupted", QStringLiteral("not a Tessaryn backup"));
    boost::system::error_code ec;
    // sizeof also counts the closing zero byte: 17 for the 16 characters of the mark, hence the
    // minus one.
    const QByteArray payload = file.mid(qsizetype(sizeof(kBackupMagic) - 1));
    const auto parsed = json::parse(std::string_view(payload.constData(), std::size_t(payload.size())), ec);
    if (ec || !parsed.is_object())
        return authError(422, "profile_corrupted", QStringLiteral("the backup cannot be read"));
    const Profile p = profileFrom(parsed.get_object());
    // Checked against the digest inside the backup. The profile is not in the store yet, so no
    // failed attempt is counted.
    if (!p.passwordIs(password))
        return authError(401, "invalid_credentials", QStringLiteral("wrong password for this backup"));
    // Either clash is enough, since lookups by id and by e-mail return the first match and would
    // hide the second profile.
    if (profileById(p.id) || profileByEmail(p.email))
        return authError(409, "email_taken", QStringLiteral("this profile already exists here"));
    // The profile keeps its id from the backup. No session is opened; the user still has to sign
    // in.
    profiles_.push_back(p);
    return AuthAnswer{200, json::object{{"id", jsonText(p.id)}, {"display_name", jsonText(p.displayName)}}, {}, 0};
}

// ---------------------------------------------------------------------------
AuthAnswer AuthDouble::openSession(Profile &profile, bool withPhrase)
{
    // Common end of login, unlock, registration and recovery. The reference points into profiles_
    // and is used until the answer is built, so a listener called from here must not add or remove
    // profiles.
    profile.failedAttempts = 0;
    profile.lastLoginAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // The listener runs inside this call, while the lock flag and token still hold their former
    // values. Reopening the same profile, as after a lock, does not call it.
    changeOpenProfile(profile.id);
    locked_ = false;
    lockReason_.clear();
    // Each opening makes a new token, and only the latest is kept, so an earlier one is refused
    // from now on.
    session_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    json::object o;
    o["session_token"] = jsonText(session_);
    o["user"] = userJson(profile);
    // Replaces the account with an object whose id is a number instead of a string, and only for
    // this one answer.
    if (std::exchange(breakUser_, false))
        o["user"] = json::object{{"id", 42}};
    if (withPhrase && registerSendsPhrase_)
        o["recovery_phrase"] = jsonText(profile.recoveryPhrase);
    return AuthAnswer{200, std::move(o), {}, 0};
}

std::optional<AuthAnswer> AuthDouble::checkSession(const AuthRequest &request) const
{
    // The order decides which 401 the client sees. A lock also clears the token, so the locked
    // test must come before the comparison for the client to hear "session_locked" and not
    // "invalid_session".
    if (!openProfile_)
        return authError(401, "not_authenticated", QStringLiteral("no profile is open"));
    if (locked_)
        return authError(401, "session_locked", QStringLiteral("the profile is locked"));
    // The header must match byte for byte, including the capital B and the single space.
    const QByteArray expected = "Bearer " + session_.toUtf8();
    if (request.authorization.isEmpty())
        return authError(401, "not_authenticated", QStringLiteral("no session token"));
    if (request.authorization != expected)
        return authError(401, "invalid_session", QStringLiteral("unknown session token"));
    return std::nullopt;
}

// The pointer leads into profiles_ and is good only until a profile is added or removed or
// restore() runs.
AuthDouble::Profile *AuthDouble::profileById(const QString &id)
{
    for (auto &p : profiles_)
        if (p.id == id)
            return &p;
    return nullptr;
}

AuthDouble::Profile *AuthDouble::profileByEmail(const QString &email)
{
    // Letter case is ignored, so registration refuses an address that differs from a stored one
    // only in case.
    for (auto &p : profiles_)
        if (p.email.compare(email, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// The account as the client sees it, without salt, digests or recovery phrase.
json::object AuthDouble::userJson(const Profile &p) const
{
    json::object o;
    o["id"] = jsonText(p.id);
    o["email"] = jsonText(p.email);
    o["display_name"] = jsonText(p.displayName);
    o["account_mode"] = jsonText(p.accountMode);
    if (!p.locale.isEmpty())
        o["preferred_locale"] = jsonText(p.locale);
    o["theme"] = jsonText(p.theme);
    o["auto_lock_minutes"] = p.autoLockMinutes;
    o["onboarding_completed"] = p.onboardingCompleted;
    return o;
}

QString AuthDouble::newPhrase() const
{
    // Twelve different words, in a random order.
    QStringList words = wordList();
    // Shuffles the copy from the end: position i swaps with a random position from 0 to i, as
    // bounded(i + 1) excludes its upper end. No word is duplicated, so the first twelve all
    // differ.
    for (qsizetype i = words.size() - 1; i > 0; --i)
        words.swapItemsAt(i, qsizetype(QRandomGenerator::global()->bounded(int(i + 1))));
    return words.mid(0, 12).join(QLatin1Char(' '));
}

QString AuthDouble::addProfile(const QString &email, const QString &displayName, const QString &password, const QString &id)
{
    Profile p;
    // The counter moves on only when an id is made here. A given id is used as it is, without a
    // search for a duplicate, so the caller must choose a free one.
    p.id = id.isEmpty() ? QStringLiteral("profile-%1").arg(nextId_++) : id;
    p.email = email;
    p.displayName = displayName;
    p.setPassword(password);
    p.setRecoveryPhrase(newPhrase());
    profiles_.push_back(p);
    return p.id;
}

bool AuthDouble::lockOpenProfile(const QString &reason)
{
    // Needs no session token, as it stands for the engine acting by itself. Locking again while
    // locked replaces the reason and pushes the event once more.
    if (!openProfile_)
        return false;
    locked_ = true;
    lockReason_ = reason.isEmpty() ? QStringLiteral("manual") : reason;
    session_.clear();
    push(QStringLiteral("auth.locked"), json::object{{"profile_id", jsonText(*openProfile_)}, {"reason", jsonText(lockReason_)}});
    return true;
}

bool AuthDouble::deleteOpenProfile()
{
    if (!openProfile_)
        return false;
    // A copy, because changeOpenProfile() empties openProfile_ and the event below still needs the
    // id.
    const QString id = *openProfile_;
    std::erase_if(profiles_, [&](const Profile &q) { return q.id == id; });
    changeOpenProfile(std::nullopt, true);
    // Unlike deleteAccount(), this may run on a locked profile, so the flag has to be cleared
    // here.
    locked_ = false;
    session_.clear();
    push(QStringLiteral("auth.account_deleted"), json::object{{"profile_id", jsonText(id)}});
    return true;
}

// An unknown id gives an empty array. A real backup is never empty, as it starts with the mark,
// and control() relies on that for its 404.
QByteArray AuthDouble::exportBackup(const QString &profileId) const
{
    for (const auto &p : profiles_) {
        if (p.id != profileId)
            continue;
        return QByteArray(kBackupMagic) + QByteArray::fromStdString(json::serialize(profileJson(p)));
    }
    return {};
}

void AuthDouble::setOpenAccountMode(const QString &mode)
{
    for (auto &p : profiles_)
        if (openProfile_ && p.id == *openProfile_)
            p.accountMode = mode;
}

void AuthDouble::markOpenOnboardingCompleted()
{
    for (auto &p : profiles_)
        if (openProfile_ && p.id == *openProfile_)
            p.onboardingCompleted = true;
}

void AuthDouble::changeOpenProfile(std::optional<QString> next, bool deleted)
{
    // The new value is in place before the listener is told, so openProfileId() already gives it
    // inside the callback. Setting the same id again tells nobody.
    std::optional<QString> before = std::exchange(openProfile_, std::move(next));
    if (openListener_ && before != openProfile_)
        openListener_(before, openProfile_, deleted);
}

void AuthDouble::setLocaleOf(const QString &id, const QString &locale)
{
    if (Profile *p = profileById(id))
        p->locale = locale;
}

const AuthDouble::Profile *AuthDouble::openProfile() const
{
    // The result is also null when the open id matches no profile in the list, so callers must
    // test it even with a profile open.
    if (!openProfile_)
        return nullptr;
    for (const auto &p : profiles_)
        if (p.id == *openProfile_)
            return &p;
    return nullptr;
}

json::object AuthDouble::snapshot() const
{
    json::array profiles;
    for (const auto &p : profiles_)
        profiles.push_back(profileJson(p));
    // The counter is saved so that, after a restart, the id of a deleted profile is not handed out
    // again.
    return json::object{{"profiles", std::move(profiles)}, {"next_id", nextId_}};
}

void AuthDouble::restore(const json::object &snapshot)
{
    // Without a "profiles" list the present profiles stay; an empty list removes them all. Entries
    // without a string id are skipped, as nothing could find them by id.
    if (const auto *list = snapshot.if_contains("profiles"); list && list->is_array()) {
        profiles_.clear();
        for (const auto &v : list->get_array())
            if (v.is_object() && hasString(v.get_object(), "id"))
                profiles_.push_back(profileFrom(v.get_object()));
    }
    // The counter never goes back: at 4, a stored 2 leaves 4 and a stored 9 gives 9.
    if (const auto *next = snapshot.if_contains("next_id"); next && next->is_int64())
        nextId_ = std::max(nextId_, int(next->get_int64()));
}

void AuthDouble::push(const QString &type, const json::object &payload)
{
    // Without a sink the event is dropped; the change of state has already happened.
    if (eventSink_)
        eventSink_(type, payload);
}

// Test-side actions, none of which asks for a session. A plain AuthAnswer{} means 200 with an
// empty object.
AuthAnswer AuthDouble::control(const QString &action, const json::object &body)
{
    if (action == QLatin1String("lock")) {
        const QString reason = str(body, "reason");
        if (!lockOpenProfile(reason))
            return authError(409, "not_open", QStringLiteral("no profile is open"));
        return AuthAnswer{};
    }
    if (action == QLatin1String("delete")) {
        if (!deleteOpenProfile())
            return authError(409, "not_open", QStringLiteral("no profile is open"));
        return AuthAnswer{};
    }
    if (action == QLatin1String("delay-status")) {
        const auto *ms = body.if_contains("ms");
        // A missing or non-integer "ms" queues a delay of 0, which still uses up one place in the
        // queue.
        delayNextStatus(ms && ms->is_int64() ? int(ms->get_int64()) : 0);
        return AuthAnswer{};
    }
    if (action == QLatin1String("add-profile")) {
        const QString id = addProfile(str(body, "email"), str(body, "display_name"), str(body, "password"), str(body, "id"));
        return AuthAnswer{200, json::object{{"id", jsonText(id)}}, {}, 0};
    }
    if (action == QLatin1String("export")) {
        const QByteArray bytes = exportBackup(str(body, "profile_id"));
        if (bytes.isEmpty())
            return authError(404, "profile_not_found", QStringLiteral("no such profile"));
        AuthAnswer a;
        // Setting bytes makes the answer a binary one; the JSON part keeps its default and is not
        // what gets sent.
        a.bytes = bytes;
        return a;
    }
    return authError(404, "not_found", QStringLiteral("no such control action"));
}

} // namespace tsy::enginedouble
