// The /sync paths of the double over a SyncDouble kept per double, for the open session,
// and the controls a test drives the server with: the codes it sent, a new device waiting
// for approval, this device's pairing, conflicts, and the status or account answered as is.
#include "answer_json.h"
#include "auth_store.h"
#include "sync_store.h"
#include "session_route.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace tsy::enginedouble {

namespace json = boost::json;

// The code depends on the secret alone and not on the time, so a test can work it out at any
// moment. The first four bytes of the digest make a big-endian number, whose last six decimal
// digits are the code: bytes 00 00 30 39 give 12345, padded to "012345".
QString SyncDouble::totpCodeFor(const QString &secret)
{
    const QByteArray digest = QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
    quint32 n = 0;
    // The cast to quint8 matters where char is signed: a byte above 127 would otherwise be
    // negative and set all the higher bits.
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | quint8(digest.at(i));
    return QStringLiteral("%1").arg(n % 1000000, 6, 10, QLatin1Char('0'));
}

// Null both when the device is not linked and when its address has no account, so callers need one
// test for the two cases. The pointer is into the accounts and ends with the erasing of that
// account.
const SyncDouble::Account *SyncDouble::linkedAccount() const
{
    const auto it = accounts.find(email);
    return linked && it != accounts.end() ? &it->second : nullptr;
}

// The writable form, through which the two-factor routes store the secret and the flag in the
// account.
SyncDouble::Account *SyncDouble::linkedAccount()
{
    const auto it = accounts.find(email);
    return linked && it != accounts.end() ? &it->second : nullptr;
}

json::object SyncDouble::status() const
{
    // A forced answer replaces the whole object; nothing of the real state is mixed in.
    if (statusAnswer)
        return *statusAnswer;
    json::object o{{"linked", linked}, {"paired", paired}, {"pending_changes", pendingChanges},
                   {"conflicts", std::int64_t(conflicts.size())}};
    if (linked) {
        o["email"] = jsonText(email);
        o["server_url"] = jsonText(serverUrl);
    }
    if (lastPullAt)
        o["last_pull_at"] = jsonText(*lastPullAt);
    // The code is shown only between linking and pairing, while there is an approval to wait for.
    if (linked && !paired)
        o["device_code"] = jsonText(deviceCode);
    return o;
}

json::array SyncDouble::deviceItems() const
{
    // This computer is not stored in the device list: its entry is made afresh from the two flags
    // at each call, and comes first. The routes that change a stored device therefore do not find
    // it there, and its "last_seen_at" is the time of the call.
    json::array items;
    if (linked)
        items.push_back(json::object{{"id", "this-device"}, {"name", "This computer"}, {"platform", "linux"},
                                     {"current", true}, {"status", paired ? "paired" : "pending"},
                                     {"last_seen_at", jsonText(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))}});
    for (const auto &d : devices)
        items.push_back(d);
    return items;
}

QString SyncDouble::addPendingDevice(const QString &name, const QString &platform, const QString &code)
{
    // Ids run "device 1", "device 2" and so on. They contain a space, which has to be
    // percent-encoded when the id stands in a request path.
    const QString id = QStringLiteral("device %1").arg(nextDevice_++);
    devices.push_back(json::object{{"id", jsonText(id)}, {"name", jsonText(name)}, {"platform", jsonText(platform)},
                                   {"current", false}, {"status", "pending"}});
    // The code is kept apart from the device object, so the device list does not show it.
    pairingCodes[id] = code;
    return id;
}

bool SyncDouble::Account::passwordIs(const QString &text) const
{
    // Only a restored account has a digest without a plain password; its digest is compared with
    // that of the typed text. An account registered or reset in this run is compared directly.
    if (password.isEmpty() && !passwordDigest.isEmpty())
        return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256) == passwordDigest;
    return password == text;
}

// Everything restore needs after a restart, with passwords as digests only. The forced status and
// account answers are left out, so they end with the process.
json::object SyncDouble::snapshot() const
{
    json::object list;
    for (const auto &[address, a] : accounts) {
        // A digest that came from a file is passed on as it is. The same password gives the same
        // digest either way, so a restart alone does not change the saved text.
        const QByteArray digest =
            a.password.isEmpty() ? a.passwordDigest : QCryptographicHash::hash(a.password.toUtf8(), QCryptographicHash::Sha256);
        list[address.toStdString()] = json::object{{"password_sha256", jsonText(QString::fromLatin1(digest.toHex()))},
                                                   {"verified", a.verified},
                                                   {"email_code", jsonText(a.emailCode)},
                                                   {"reset_code", jsonText(a.resetCode)},
                                                   {"totp_enabled", a.totpEnabled},
                                                   {"totp_secret", jsonText(a.totpSecret)},
                                                   {"bytes_used", a.bytesUsed},
                                                   {"quota_bytes", a.quotaBytes}};
    }
    json::object codes;
    for (const auto &[id, code] : pairingCodes)
        codes[id.toStdString()] = jsonText(code);
    // A missing pull time is written as null, which restore tells apart from a string.
    return json::object{{"accounts", std::move(list)},
                        {"linked", linked},
                        {"paired", paired},
                        {"email", jsonText(email)},
                        {"server_url", jsonText(serverUrl)},
                        {"last_pull_at", lastPullAt ? json::value(jsonText(*lastPullAt)) : json::value(nullptr)},
                        {"pending_changes", pendingChanges},
                        {"device_code", jsonText(deviceCode)},
                        {"devices", devices},
                        {"conflicts", conflicts},
                        {"pairing_codes", std::move(codes)},
                        {"next_device", nextDevice_}};
}

// Reads leniently: a key that is missing or of the wrong type gives a default or leaves the
// present value, and never an error. Accounts are put in by address, replacing one that has the
// same address and keeping the others.
void SyncDouble::restore(const json::object &snapshot)
{
    const auto flag = [](const json::object &o, std::string_view key) {
        const auto *v = o.if_contains(key);
        return v && v->is_bool() && v->get_bool();
    };
    const auto number = [](const json::object &o, std::string_view key, std::int64_t fallback) {
        const auto *v = o.if_contains(key);
        return v && v->is_int64() ? v->get_int64() : fallback;
    };
    const auto key = [](const json::string_view k) { return QString::fromUtf8(k.data(), qsizetype(k.size())); };
    if (const auto *list = snapshot.if_contains("accounts"); list && list->is_object())
        for (const auto &kv : list->get_object()) {
            const auto *o = kv.value().if_object();
            if (!o)
                continue;
            Account a;
            // The plain password stays empty, which is what makes passwordIs compare digests for
            // this account.
            a.passwordDigest = QByteArray::fromHex(textAt(*o, "password_sha256").toLatin1());
            a.verified = flag(*o, "verified");
            a.emailCode = textAt(*o, "email_code");
            a.resetCode = textAt(*o, "reset_code");
            a.totpEnabled = flag(*o, "totp_enabled");
            a.totpSecret = textAt(*o, "totp_secret");
            // The fallback is the value a new account starts with, since nothing has been written
            // to this one yet.
            a.bytesUsed = number(*o, "bytes_used", a.bytesUsed);
            a.quotaBytes = number(*o, "quota_bytes", a.quotaBytes);
            accounts[key(kv.key())] = a;
        }
    linked = flag(snapshot, "linked");
    paired = flag(snapshot, "paired");
    email = textAt(snapshot, "email");
    serverUrl = textAt(snapshot, "server_url");
    const auto *pull = snapshot.if_contains("last_pull_at");
    // Null, a missing key and a wrong type all mean that no pull has happened.
    lastPullAt = pull && pull->is_string() ? std::optional(textAt(snapshot, "last_pull_at")) : std::nullopt;
    pendingChanges = number(snapshot, "pending_changes", 0);
    // An empty code would leave nothing to show while waiting for approval, so the present one is
    // kept instead.
    if (const QString code = textAt(snapshot, "device_code"); !code.isEmpty())
        deviceCode = code;
    if (const auto *v = snapshot.if_contains("devices"); v && v->is_array())
        devices = v->get_array();
    if (const auto *v = snapshot.if_contains("conflicts"); v && v->is_array())
        conflicts = v->get_array();
    if (const auto *v = snapshot.if_contains("pairing_codes"); v && v->is_object())
        for (const auto &kv : v->get_object())
            if (kv.value().is_string())
                pairingCodes[key(kv.key())] = QString::fromUtf8(kv.value().get_string().data(), qsizetype(kv.value().get_string().size()));
    // Must come after the devices are restored, because their number gives the fallback: two
    // devices and no stored counter make the next id "device 3".
    nextDevice_ = int(number(snapshot, "next_device", std::int64_t(devices.size()) + 1));
}

// Forgets this device's side only. The accounts stay, so the device can be linked again with the
// same address and password, and the device counter runs on.
void SyncDouble::unlink()
{
    linked = false;
    paired = false;
    email.clear();
    serverUrl.clear();
    lastPullAt.reset();
    devices.clear();
    conflicts.clear();
}

namespace {

// Lets codes be compared without their separators: "123-456" and "123 456" both give "123456".
QString digitsOf(const QString &code)
{
    QString digits;
    for (const QChar c : code)
        if (c.isDigit())
            digits += c;
    return digits;
}

// The upper bound is exclusive, so values run from 0 to 999999 and are padded to six digits: 42
// gives "000042".
QString freshCode()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

// The address checks the engine makes before it talks to a server.
std::optional<Response> refuseAddress(const json::object &body)
{
    const QString url = textAt(body, "server_url");
    if (url.isEmpty() || url.contains(QLatin1Char(' ')))
        return engineRefusal(422, "sync_url_invalid", "the server address is not an address");
    if (!url.startsWith(QLatin1String("https://")))
        return engineRefusal(422, "sync_url_insecure", "the server address must use HTTPS");
    return std::nullopt;
}

// The shared answer of actions that succeed and have nothing to tell.
Response done() { return Response::noContent(); }

// Registers two groups. The API paths are wrapped by the session helper, which hands their
// handlers the store; the controls at the end are registered without it and reach the store by the
// reference taken here, which must stay valid as long as they can be called.
const RouteSet syncRoutes{"sync", [](EngineDouble &d) {
    const QString api = QString::fromLatin1(kApiPrefix) + QStringLiteral("/sync");
    auto &s = d.data<SyncDouble>();
    // Taken for the routes that link, unlink or delete an account, which must also change the open
    // account's mode.
    auto &auth = d.data<AuthDouble>();
    const auto session = sessionOf<SyncDouble>(d);

    d.route("GET", api + "/status", session([](SyncDouble &s, const Request &) { return Response::json(s.status()); }));
    d.route("POST", api + "/run", session([](SyncDouble &s, const Request &) {
                if (!s.linked)
                    return engineRefusal(409, "sync_not_linked", "this device is not linked");
                // A linked device that is not yet paired still gets a plain success, but neither
                // the pull time nor the count of pending changes moves.
                if (s.paired) {
                    s.lastPullAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
                    s.pendingChanges = 0;
                }
                return done();
            }));
    d.route("POST", api + "/account/unlink", session([&auth](SyncDouble &s, const Request &) {
                s.unlink();
                // The mode follows the link: "synced" is set when linking, and "local" here and
                // when the account is deleted.
                auth.setOpenAccountMode(QStringLiteral("local"));
                return done();
            }));
    d.route("POST", api + "/account/link", session([&auth](SyncDouble &s, const Request &r) {
                const json::object body = bodyOf(r);
                if (auto refusal = refuseAddress(body))
                    return *refusal;
                const QString email = textAt(body, "email");
                const auto it = s.accounts.find(email);
                // An unknown address and a wrong password give the same refusal, so the answer
                // does not tell which addresses have accounts.
                if (it == s.accounts.end() || !it->second.passwordIs(textAt(body, "password")))
                    return engineRefusal(401, "sync_invalid_credentials", "wrong e-mail address or password");
                // Tested after the password, so only someone who knows it learns that the address
                // is unconfirmed.
                if (!it->second.verified)
                    return engineRefusal(403, "sync_email_not_verified", "the address is not confirmed");
                // A body without "totp" gets its own code, by which a client knows to ask for one
                // and send the request again. A key that is there with empty or wrong text counts
                // as a wrong code.
                if (it->second.totpEnabled) {
                    if (!body.contains("totp"))
                        return engineRefusal(401, "sync_totp_required", "a two-factor code is needed");
                    if (textAt(body, "totp") != SyncDouble::totpCodeFor(it->second.totpSecret))
                        return engineRefusal(401, "sync_totp_invalid", "wrong two-factor code");
                }
                s.linked = true;
                // Linking does not pair. Until approval the status carries the device code and a
                // run changes nothing, even when the device was paired before this link.
                s.paired = false;
                s.email = email;
                s.serverUrl = textAt(body, "server_url");
                auth.setOpenAccountMode(QStringLiteral("synced"));
                return done();
            }));
    d.route("POST", api + "/account/register", session([](SyncDouble &s, const Request &r) {
                const json::object body = bodyOf(r);
                if (auto refusal = refuseAddress(body))
                    return *refusal;
                const QString email = textAt(body, "email");
                // Checked before writing, because the assignment below would replace the existing
                // account.
                if (s.accounts.count(email))
                    return engineRefusal(409, "sync_email_taken", "an account has this address");
                SyncDouble::Account account;
                account.password = textAt(body, "password");
                // No mail goes out: the code waits in the account, where the "sync/codes" control
                // reads it. Registering does not link the device.
                account.emailCode = freshCode();
                s.accounts[email] = account;
                return done();
            }));
    d.route("POST", api + "/account/verify", session([](SyncDouble &s, const Request &r) {
                const QString code = textAt(bodyOf(r), "code");
                // The body carries only the code, so every account is searched for it and the
                // first match is confirmed.
                for (auto &[email, account] : s.accounts)
                    if (!code.isEmpty() && account.emailCode == code) {
                        account.verified = true;
                        // Cleared so that the code works once.
                        account.emailCode.clear();
                        return done();
                    }
                return engineRefusal(400, "sync_token_invalid", "the code is wrong or old");
            }));
    d.route("POST", api + "/account/verification", session([](SyncDouble &s, const Request &r) {
                // Answers the same for an unknown, a confirmed and a waiting address. Only the
                // waiting one gets a new code, which replaces the earlier one.
                if (auto it = s.accounts.find(textAt(bodyOf(r), "email")); it != s.accounts.end() && !it->second.verified)
                    it->second.emailCode = freshCode();
                return done();
            }));
    d.route("POST", api + "/account/password-reset/request", session([](SyncDouble &s, const Request &r) {
                // Here too the answer is the same for an unknown address. A second request makes
                // the first code useless.
                if (auto it = s.accounts.find(textAt(bodyOf(r), "email")); it != s.accounts.end())
                    it->second.resetCode = freshCode();
                return done();
            }));
    d.route("POST", api + "/account/password-reset", session([](SyncDouble &s, const Request &r) {
                const json::object body = bodyOf(r);
                const QString code = textAt(body, "code");
                // As with confirming, the code alone finds the account, and an empty one is ruled
                // out because accounts with no reset under way hold an empty code.
                for (auto &[email, account] : s.accounts)
                    if (!code.isEmpty() && account.resetCode == code) {
                        account.password = textAt(body, "password");
                        // Without this, an empty new password would make passwordIs fall back on
                        // the digest, and the old password would still be accepted.
                        account.passwordDigest.clear();
                        account.resetCode.clear();
                        return done();
                    }
                return engineRefusal(400, "sync_token_invalid", "the code is wrong or old");
            }));
    d.route("GET", api + "/devices",
            session([](SyncDouble &s, const Request &) { return Response::json(json::object{{"items", s.deviceItems()}}); }));
    d.route("POST", api + "/devices/{id}/approve", session([](SyncDouble &s, const Request &r) {
                const QString id = r.param(QStringLiteral("id"));
                // The waiting codes decide who can be approved, so a device already approved or
                // revoked answers 404. The iterator is used again for the erase, so nothing in
                // between may remove this entry.
                const auto code = s.pairingCodes.find(id);
                if (code == s.pairingCodes.end())
                    return engineRefusal(404, "not_found", "no device waits with this id");
                // Digits alone are compared, so "123 456" typed for "123-456" matches. A stored
                // code without digits is refused outright; otherwise an empty entry would match
                // it.
                if (digitsOf(textAt(bodyOf(r), "code")) != digitsOf(code->second) || digitsOf(code->second).isEmpty())
                    return engineRefusal(400, "sync_pairing_code_mismatch", "the code does not match");
                for (auto &device : s.devices)
                    if (textAt(device.as_object(), "id") == id)
                        device.as_object()["status"] = "paired";
                // Erased last, since the comparison above needs it; from here on the device no
                // longer waits.
                s.pairingCodes.erase(code);
                return done();
            }));
    d.route("POST", api + "/devices/{id}/revoke", session([](SyncDouble &s, const Request &r) {
                const QString id = r.param(QStringLiteral("id"));
                for (auto &device : s.devices)
                    if (textAt(device.as_object(), "id") == id) {
                        // The device stays in the list with its new status. Its code goes as well,
                        // so it cannot be approved afterwards.
                        device.as_object()["status"] = "revoked";
                        s.pairingCodes.erase(id);
                        return done();
                    }
                return engineRefusal(404, "not_found", "no device has this id");
            }));
    d.route("GET", api + "/conflicts",
            session([](SyncDouble &s, const Request &) { return Response::json(json::object{{"items", s.conflicts}}); }));
    d.route("POST", api + "/conflicts/{id}/resolve", session([](SyncDouble &s, const Request &r) {
                // Both choices have the same effect here: the conflict leaves the list and no
                // content is merged. The choice is checked before the id, so a wrong choice gives
                // 422 even for an unknown conflict.
                const QString choice = textAt(bodyOf(r), "choice");
                if (choice != QLatin1String("local") && choice != QLatin1String("remote"))
                    return engineRefusal(422, "validation_error", "the choice is \"local\" or \"remote\"");
                bool ok = false;
                const std::int64_t id = r.param(QStringLiteral("id")).toLongLong(&ok);
                // An id that is no number leaves ok false, so the loop does not start and the
                // answer is 404. Conflicts whose own "id" is not an integer are passed over.
                for (auto it = s.conflicts.begin(); ok && it != s.conflicts.end(); ++it)
                    if (const auto *v = it->as_object().if_contains("id"); v && v->is_int64() && v->as_int64() == id) {
                        s.conflicts.erase(it);
                        return done();
                    }
                return engineRefusal(404, "not_found", "no conflict has this id");
            }));
    d.route("GET", api + "/account", session([](SyncDouble &s, const Request &) {
                // Comes before the link test, so a forced account is answered even when the device
                // is not linked.
                if (s.accountAnswer)
                    return Response::json(*s.accountAnswer);
                const auto *account = s.linkedAccount();
                if (!account)
                    return engineRefusal(409, "sync_not_linked", "this device is not linked");
                return Response::json(json::object{{"totp_enabled", account->totpEnabled},
                                                   {"bytes_used", account->bytesUsed},
                                                   {"quota_bytes", account->quotaBytes}});
            }));
    d.route("POST", api + "/account/totp/setup", session([](SyncDouble &s, const Request &) {
                auto *account = s.linkedAccount();
                if (!account)
                    return engineRefusal(409, "sync_not_linked", "this device is not linked");
                // Each call makes a new secret, and codes of the former one stop working. The
                // enabled flag is not touched: it changes only once a code of this secret has been
                // given to the enable route.
                account->totpSecret = QStringLiteral("JBSWY3DP") + freshCode();
                // Both values go in with one call, which fills the places in a single pass; with
                // two calls in a row, a "%2" inside the address would be replaced as well.
                const QString uri = QStringLiteral("otpauth://totp/Sync:%1?secret=%2").arg(s.email, account->totpSecret);
                return Response::json(json::object{{"secret", jsonText(account->totpSecret)}, {"uri", jsonText(uri)}});
            }));
    // Enabling and disabling ask for the same proof, a current code, and differ only in the value
    // stored. The flag is captured by value because the handler outlives the loop.
    for (const bool enable : {true, false})
        d.route("POST", api + (enable ? "/account/totp/enable" : "/account/totp/disable"),
                session([enable](SyncDouble &s, const Request &r) {
                    auto *account = s.linkedAccount();
                    if (!account)
                        return engineRefusal(409, "sync_not_linked", "this device is not linked");
                    // The secret is tested first because totpCodeFor gives a code for empty text
                    // too, which would let two-factor be enabled without a setup. Spaces around
                    // the typed code are ignored. The key is "code" here but "totp" when linking.
                    if (account->totpSecret.isEmpty()
                        || textAt(bodyOf(r), "code").trimmed() != SyncDouble::totpCodeFor(account->totpSecret))
                        return engineRefusal(401, "sync_totp_invalid", "wrong two-factor code");
                    account->totpEnabled = enable;
                    return done();
                }));
    d.route("POST", api + "/account/delete", session([&auth](SyncDouble &s, const Request &r) {
                const auto *account = s.linkedAccount();
                if (!account)
                    return engineRefusal(409, "sync_not_linked", "this device is not linked");
                if (!account->passwordIs(textAt(bodyOf(r), "password")))
                    return engineRefusal(401, "sync_invalid_credentials", "wrong password");
                // The order matters: unlink clears the address that this erase needs. After the
                // erase the account pointer must not be used.
                s.accounts.erase(s.email);
                s.unlink();
                auth.setOpenAccountMode(QStringLiteral("local"));
                return done();
            }));

    // {"email"}: {"email_code", "reset_code", "totp_code"}, what the server sent or an app shows.
    d.control(QStringLiteral("sync/codes"), [&s](const Request &r) {
        const auto it = s.accounts.find(textAt(bodyOf(r), "email"));
        if (it == s.accounts.end())
            return engineRefusal(404, "not_found", "no account has this address");
        const auto &a = it->second;
        // Without a secret the two-factor code is empty text, and not the code that would be
        // computed from an empty secret.
        return Response::json(json::object{{"email_code", jsonText(a.emailCode)}, {"reset_code", jsonText(a.resetCode)},
                                           {"totp_code", jsonText(a.totpSecret.isEmpty() ? QString() : SyncDouble::totpCodeFor(a.totpSecret))}});
    });
    // {"name", "platform", "code"}: a new device waits for approval with that code; {"id"}.
    d.control(QStringLiteral("sync/pending-device"), [&s](const Request &r) {
        const json::object body = bodyOf(r);
        // The code is kept as given, separators included; approval strips them when it compares.
        const QString id = s.addPendingDevice(textAt(body, "name"), textAt(body, "platform"), textAt(body, "code"));
        return Response::json(json::object{{"id", jsonText(id)}});
    });
    // {"email"}: this device linked to that account (made when needed) and paired, as a road
    // that is about what comes after the sync tab starts.
    d.control(QStringLiteral("sync/link"), [&s](const Request &r) {
        const QString email = textAt(bodyOf(r), "email");
        // Finds the account or makes an empty one, so the control works on a fresh double as well
        // as on a restored one.
        auto &account = s.accounts[email];
        account.verified = true;
        // Only an account with neither a plain password nor a digest gets this one, so a
        // registered or restored account keeps its own.
        if (account.password.isEmpty() && account.passwordDigest.isEmpty())
            account.password = QStringLiteral("pw");
        // Sets the state directly, without the address, password and two-factor checks of the link
        // route and without waiting for approval.
        s.linked = s.paired = true;
        s.email = email;
        s.serverUrl = QStringLiteral("https://sync.example");
        return Response::json(json::object{{"paired", true}});
    });
    // This device approved from another one: it is paired from now on.
    d.control(QStringLiteral("sync/pair"), [&s](const Request &) {
        // Only a linked device can become paired; otherwise the flag stays false, and the answer
        // says so.
        s.paired = s.linked;
        return Response::json(json::object{{"paired", s.paired}});
    });
    // {"items": [...]}: the conflicts, as they are.
    d.control(QStringLiteral("sync/conflicts"), [&s](const Request &r) {
        const json::object body = bodyOf(r);
        const auto *items = body.if_contains("items");
        // Replaces the whole list; a body without an "items" array empties it. An item needs an
        // integer "id" to be resolved later.
        s.conflicts = items && items->is_array() ? items->as_array() : json::array{};
        return done();
    });
    // {"status": {...}} or {"account": {...}}: answered as they are; an empty body answers
    // the server's own state again.
    d.control(QStringLiteral("sync/answer"), [&s](const Request &r) {
        const json::object body = bodyOf(r);
        const auto *status = body.if_contains("status");
        const auto *account = body.if_contains("account");
        // Both are set at every call, so naming only "status" also ends a forced account, and the
        // other way round. To force both, send them in one body.
        s.statusAnswer = status && status->is_object() ? std::optional(status->as_object()) : std::nullopt;
        s.accountAnswer = account && account->is_object() ? std::optional(account->as_object()) : std::nullopt;
        return done();
    });
    // {"pending_changes"}: local changes waiting to be sent.
    d.control(QStringLiteral("sync/pending"), [&s](const Request &r) {
        const json::object body = bodyOf(r);
        // A missing or non-integer value leaves the count as it is. A run on a paired device sets
        // it back to 0.
        if (const auto *n = body.if_contains("pending_changes"); n && n->is_int64())
            s.pendingChanges = n->as_int64();
        return done();
    });
}};

} // namespace
} // namespace tsy::enginedouble
