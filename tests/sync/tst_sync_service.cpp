// The sync calls against the engine double's sync server over real loopback: the bodies
// they send, the readers of what the engine answers, its refusals, and what runSyncAction
// refreshes after an action, or does not after a failure.
#include "sync/sync_action.h"
#include "sync/sync_api.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"

#include "double_control.h"
#include "settings_fixture.h"
#include "sync_store.h"
#include "testsupport.h"

#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::sync;
using tsy::testing::SettingsFixture;
using tsy::testing::run;
using tsy::testing::waitUntil;
namespace bj = boost::json;

// Calls the sync functions directly and compares the requests the server double recorded, the
// state it holds and the values that come back. Each test row gets a new signed-in fixture and
// client from init(), so no row depends on another. Tests prepare the server through server(),
// addAccount() and linkAndPair(), drive a coroutine to its end with run(), and turn an expected
// refusal into its code with refusalOf(). The reader tests need no request and feed JSON straight
// to the readers, while the last test opens a window, since runSyncAction works for a screen.
Q_DECLARE_METATYPE(tsy::sync::SyncStatus)
Q_DECLARE_METATYPE(tsy::sync::SyncConflict)
Q_DECLARE_METATYPE(tsy::sync::SyncDevice)

namespace {

// Has to be https: the refusals test shows that a plain http address is turned down with
// sync_url_insecure.
const QString kServer = QStringLiteral("https://sync.example");
const QString kAccount = QStringLiteral("a@b.c");

// The code of the failed task, or "" when it did not fail as an ApiException.
QString refusalOf(QCoro::Task<> task)
{
    // Only an ApiException is turned into a code. Any other exception passes through and fails the
    // test, so a programming error can't be mistaken for a refusal. A call that succeeds gives "",
    // which matches none of the expected codes.
    try {
        run(std::move(task));
    } catch (const engine::ApiException &e) {
        return e.code();
    }
    return {};
}

} // namespace

class TestSyncService : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;
    // Comes from the fixture's container, so cleanup() lets go of it before the fixture.
    std::shared_ptr<engine::EngineClient> client;

    // A reference to the live data of the double: what a test writes here is what the next request
    // meets.
    enginedouble::SyncDouble &server() { return f->server->data<enginedouble::SyncDouble>(); }
    // An account on the server with its address confirmed.
    void addAccount(const QString &email, const QString &password)
    {
        enginedouble::SyncDouble::Account account;
        account.password = password;
        // Without this a link would be refused with sync_email_not_verified, as
        // accountFromCreationToUnlink() shows.
        account.verified = true;
        // Replaces an account already kept under this address, along with its two-factor settings.
        server().accounts[email] = account;
    }
    // This device linked to kAccount and paired.
    void linkAndPair()
    {
        addAccount(kAccount, QStringLiteral("pw"));
        // A real link call, so the server holds the link just as it would after the user's own. It
        // sends no two-factor code, so it needs an account without one.
        run(linkOnlineAccount(client, {kServer, kAccount, QStringLiteral("pw"), {}}));
        // Set directly on the double, which spares the tests the exchange of a pairing code with a
        // second device.
        server().paired = true;
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each data row too, so requests counted and accounts made in one row never
        // show in the next.
        f = std::make_unique<SettingsFixture>();
        f->signIn();
        client = engine::requireEngineClientForScreen(*f->container);
    }
    void cleanup()
    {
        // Released first, so that the client doesn't outlive the container it was taken from.
        client.reset();
        f.reset();
    }

    // The address and the e-mail go trimmed, the password exactly as typed, and the
    // two-factor code trimmed and only when something is left of it.
    void linkSendsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("totp");
        // The whole body as text, so the order of the keys counts, and so does the absence of
        // "totp": three spaces trim to nothing and the key is left out, while " 123456 " arrives
        // as "123456".
        QTest::addColumn<QString>("expected");
        QTest::newRow("no code") << QString() << R"({"server_url":"https://s.example","email":"a@b.c","password":" pw "})";
        QTest::newRow("spaces only") << QStringLiteral("   ")
                                     << R"({"server_url":"https://s.example","email":"a@b.c","password":" pw "})";
        QTest::newRow("a code") << QStringLiteral(" 123456 ")
                                << R"({"server_url":"https://s.example","email":"a@b.c","password":" pw ","totp":"123456"})";
    }
    void linkSendsWhatWasTyped()
    {
        QFETCH(QString, totp);
        QFETCH(QString, expected);
        // No account is added here, so the link may well be refused. The code is dropped on
        // purpose: the body is recorded whatever the answer.
        refusalOf(linkOnlineAccount(
            client,
            {QStringLiteral("  https://s.example "), QStringLiteral(" a@b.c "), QStringLiteral(" pw "), totp}));
        const auto bodies = f->bodies("POST", QStringLiteral("/sync/account/link"));
        // Checked before front() is used, which has no meaning on an empty list, and proof that
        // the link was sent just once.
        QCOMPARE(bodies.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(bj::serialize(bodies.front())), expected);
    }

    // Create, confirm with the code sent by e-mail, link: the device is linked, waits for
    // its pairing with its code shown, and the sign-in state says "synced" until the unlink.
    void accountFromCreationToUnlink()
    {
        run(registerOnlineAccount(client, kServer, kAccount, QStringLiteral("secret pw")));
        // The right password is not enough while the address is unconfirmed; the same link
        // succeeds after the next call.
        QCOMPARE(refusalOf(linkOnlineAccount(client, {kServer, kAccount, QStringLiteral("secret pw"), {}})),
                 QStringLiteral("sync_email_not_verified"));
        // The code is read from the double in place of an e-mail, and the spaces put around it
        // must not stop the confirmation.
        run(verifyOnlineEmail(client, kServer, QLatin1Char(' ') + server().accounts[kAccount].emailCode + QLatin1Char(' ')));
        run(linkOnlineAccount(client, {kServer, kAccount, QStringLiteral("secret pw"), {}}));

        SyncStatus status = run(fetchSyncStatus(client));
        QVERIFY(status.linked);
        // Linking and pairing are separate steps: the device is linked now, but still needs the
        // approval for which its code is shown.
        QVERIFY(!status.paired);
        QCOMPARE(status.email, kAccount);
        QCOMPARE(status.serverUrl, kServer);
        QCOMPARE(status.deviceCode, server().deviceCode);
        // Read from the engine's open profile, not from the sync status, since linking has to
        // change the sign-in state as well.
        QCOMPARE(f->engine().openProfile()->accountMode, QStringLiteral("synced"));

        run(unlinkDevice(client));
        status = run(fetchSyncStatus(client));
        QVERIFY(!status.linked);
        QCOMPARE(f->engine().openProfile()->accountMode, QStringLiteral("local"));
    }

    // The engine's refusals reach the caller with their codes.
    void refusals_data()
    {
        // A keyword for the chain of comparisons in refusals(). The word "totp" in it also
        // switches two-factor codes on for the account, so new names must use it with care.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password") << "link wrong" << "sync_invalid_credentials";
        QTest::newRow("taken address") << "register taken" << "sync_email_taken";
        QTest::newRow("plain http") << "register http" << "sync_url_insecure";
        QTest::newRow("wrong e-mail code") << "verify wrong" << "sync_token_invalid";
        QTest::newRow("two-factor missing") << "link no totp" << "sync_totp_required";
        QTest::newRow("two-factor wrong") << "link wrong totp" << "sync_totp_invalid";
        QTest::newRow("pairing code") << "approve wrong" << "sync_pairing_code_mismatch";
        QTest::newRow("wrong password to delete") << "delete wrong" << "sync_invalid_credentials";
    }
    void refusals()
    {
        QFETCH(QString, call);
        QFETCH(QString, code);
        addAccount(kAccount, QStringLiteral("pw"));
        auto &account = server().accounts[kAccount];
        // Set before the call is made, because a QCoro task starts to run as soon as it is
        // created. "link no totp" turns the codes on here, "approve wrong" leaves them off.
        account.totpEnabled = call.contains(QLatin1String("totp"));
        account.totpSecret = QStringLiteral("SECRET");
        // A finished task for the branches to replace. A name that none of them knows leaves it in
        // place, the refusal is then "" and the row fails.
        QCoro::Task<> task = [&]() -> QCoro::Task<> { co_return; }();
        if (call == QLatin1String("link wrong"))
            task = linkOnlineAccount(client, {kServer, kAccount, QStringLiteral("nope"), {}});
        else if (call == QLatin1String("register taken"))
            task = registerOnlineAccount(client, kServer, kAccount, QStringLiteral("x"));
        else if (call == QLatin1String("register http"))
            task = registerOnlineAccount(client, QStringLiteral("http://sync.example"), QStringLiteral("n@b.c"), QStringLiteral("x"));
        else if (call == QLatin1String("verify wrong"))
            task = verifyOnlineEmail(client, kServer, QStringLiteral("000000x"));
        else if (call == QLatin1String("link no totp"))
            task = linkOnlineAccount(client, {kServer, kAccount, QStringLiteral("pw"), {}});
        else if (call == QLatin1String("link wrong totp"))
            task = linkOnlineAccount(client, {kServer, kAccount, QStringLiteral("pw"), QStringLiteral("1")});
        else if (call == QLatin1String("approve wrong")) {
            // Writes the account afresh and links without a two-factor code, which works because
            // these rows don't ask for one.
            linkAndPair();
            // The two codes have the same length and spacing and differ in the last digit alone,
            // so the mismatch can't come from the way they are written.
            const QString id = server().addPendingDevice(QStringLiteral("Phone"), QStringLiteral("android"), QStringLiteral("111 222"));
            task = approveDevice(client, id, QStringLiteral("111 223"));
        } else if (call == QLatin1String("delete wrong")) {
            linkAndPair();
            // The right password but for a space at its end: the refusal shows that it is not
            // trimmed on its way.
            task = deleteOnlineAccount(client, QStringLiteral("pw "));
        }
        QCOMPARE(refusalOf(std::move(task)), code);
    }

    // A device id goes into the path as one encoded segment, the code as typed; a right
    // code pairs the device.
    void approveEncodesTheDeviceId()
    {
        linkAndPair();
        // Unencoded, the question mark would start the query and cut the path off after "a". The
        // double records the path decoded, so the checks below look for the plain id.
        server().devices.push_back(bj::object{{"id", "a?b c"}, {"name", "Phone"}, {"status", "pending"}});
        server().pairingCodes[QStringLiteral("a?b c")] = QStringLiteral("12345");
        // The server expects 12345. The space typed in the code goes out unchanged, as the body
        // below shows, and the server still accepts it.
        run(approveDevice(client, QStringLiteral("a?b c"), QStringLiteral("123 45")));
        QCOMPARE(f->count("POST", QStringLiteral("/sync/devices/a?b c/approve")), 1);
        QCOMPARE(QString::fromStdString(bj::serialize(f->bodies("POST", QStringLiteral("/sync/devices/a?b c/approve")).front())),
                 QStringLiteral(R"({"code":"123 45"})"));
        const auto reads = run(fetchSyncDevices(client));
        const auto devices = kit::readRecords(reads);
        // Equal sizes show that no record was dropped as unreadable on the way.
        QCOMPARE(devices.size(), reads.size());
        // This device, listed first by the link, and the phone added above.
        QCOMPARE(devices.size(), std::size_t(2));
        QVERIFY(devices.front().current);
        QCOMPARE(devices.back().status, QStringLiteral("paired"));
    }

    // A conflict without an integer id sends nothing; with one, the choice goes to its path.
    void resolveNeedsAnIntegerId()
    {
        linkAndPair();
        server().conflicts.push_back(bj::object{{"id", 7}, {"kind", "note"}});
        bool failed = false;
        try {
            // No id at all, which is what readSyncConflict gives for an id that is text or a
            // fraction.
            run(resolveConflict(client, std::nullopt, QStringLiteral("local")));
        } catch (const engine::ApiException &) {
        } catch (const std::exception &) {
            // Only an error that is not an ApiException counts. A refusal by the engine would mean
            // that a request had gone out, so it is caught before this and leaves the flag false.
            failed = true;
        }
        QVERIFY(failed);
        // The exception alone doesn't prove that nothing was sent, so the recorded requests are
        // searched as well. This must come before the valid call below, which does use such a
        // path.
        for (const auto &r : f->server->requests())
            QVERIFY2(!r.path.contains(QLatin1String("/resolve")), qPrintable(r.path));
        run(resolveConflict(client, 7, QStringLiteral("remote")));
        QCOMPARE(QString::fromStdString(bj::serialize(f->bodies("POST", QStringLiteral("/sync/conflicts/7/resolve")).front())),
                 QStringLiteral(R"({"choice":"remote"})"));
        // A resolved conflict leaves the server's list, so the single one added above is gone.
        QVERIFY(run(fetchSyncConflicts(client)).empty());
    }

    // Two-factor codes: the setup hands out a secret, the code it gives turns them on, and
    // the account says so; a link then needs the code.
    void twoFactorCodes()
    {
        linkAndPair();
        const TotpSetup setup = run(createTotpSetup(client));
        QVERIFY(!setup.secret.isEmpty());
        QVERIFY(setup.uri.startsWith(QLatin1String("otpauth://")));
        // A wrong code is tried first, and the account is read afterwards to show that the attempt
        // didn't switch the codes on.
        QCOMPARE(refusalOf(enableTotp(client, QStringLiteral("000"))), QStringLiteral("sync_totp_invalid"));
        QVERIFY(!run(fetchOnlineAccount(client)).totpEnabled);
        // Computed from the secret just handed out, so this works only if the setup gave the
        // secret the server checks against.
        run(enableTotp(client, enginedouble::SyncDouble::totpCodeFor(setup.secret)));
        const OnlineAccount account = run(fetchOnlineAccount(client));
        QVERIFY(account.totpEnabled);
        QCOMPARE(account.bytesUsed, 512);
        QCOMPARE(account.quotaBytes, 1048576);
        // The password is enough for the deletion although two-factor codes are now on.
        run(deleteOnlineAccount(client, QStringLiteral("pw")));
        QVERIFY(!run(fetchSyncStatus(client)).linked);
        // Unlinking alone would leave the account on the server; deletion has to remove it there
        // too.
        QVERIFY(server().accounts.empty());
    }

    void readStatus_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<SyncStatus>("expected");
        // Missing keys are no error: they leave the default values, so the counts are 0 and the
        // flags false.
        QTest::newRow("empty") << "{}" << SyncStatus{};
        // The expected values are given by position: linked, paired, email, server address, last
        // pull, pending changes, conflicts, device code. A change in the order of the fields has
        // to be followed here.
        QTest::newRow("flags as 1") << R"({"linked":1,"paired":1,"pending_changes":7,"conflicts":2})"
                                    << SyncStatus{true, true, {}, {}, {}, 7, 2, {}};
        // Just true and 1 set a flag. A 2 is read as false, not as "anything but zero".
        QTest::newRow("flags as 2 are not set") << R"({"linked":2,"paired":0})" << SyncStatus{};
        QTest::newRow("everything")
            << R"({"linked":true,"paired":false,"email":"a@b.c","server_url":"https://s","last_pull_at":"2026-01-02T03:04:05Z","device_code":"1 2"})"
            << SyncStatus{true, false, "a@b.c", "https://s", QStringLiteral("2026-01-02T03:04:05Z"), 0, 0, "1 2"};
    }
    void readStatus()
    {
        QFETCH(QString, json);
        QFETCH(SyncStatus, expected);
        // Throws when the text is not a JSON object, so each row has to hold one. QCOMPARE needs
        // the type's own equality operator.
        QCOMPARE(readSyncStatus(bj::parse(json.toStdString()).as_object()), expected);
    }

    void readConflict_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<SyncConflict>("expected");
        // Here the positions are id, kind, field, local value, remote value and reason.
        QTest::newRow("empty") << "{}" << SyncConflict{};
        // Values of other types are kept as their JSON text: 12 becomes "12" and an object its
        // compact form.
        QTest::newRow("number and object values")
            << R"({"id":3,"kind":"note","local":{"field":"body","value":12},"remote":{"value":{"a":[1]}}})"
            << SyncConflict{3, "note", "body", "12", R"({"a":[1]})", {}};
        // A null value is left unset and does not become the text "null". Without a "field" key
        // the field reads as "*".
        QTest::newRow("null value and a reason")
            << R"({"id":4,"local":{"value":null,"reason":"schema"},"remote":{"value":"x"}})"
            << SyncConflict{4, {}, "*", {}, "x", QStringLiteral("schema")};
        // The text "5" is not converted to a number. The conflict is still read, but without an id
        // it can't be resolved.
        QTest::newRow("id not an integer") << R"({"id":"5","kind":"k"})" << SyncConflict{std::nullopt, "k", "*", {}, {}, {}};
        // Not rounded to 5 either, which would send the choice to some other conflict.
        QTest::newRow("id a fraction") << R"({"id":5.5})" << SyncConflict{};
    }
    void readConflict()
    {
        QFETCH(QString, json);
        QFETCH(SyncConflict, expected);
        QCOMPARE(readSyncConflict(bj::parse(json.toStdString()).as_object()), expected);
    }

    void readDevice_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<SyncDevice>("expected");
        QTest::newRow("empty") << "{}" << SyncDevice{};
        // Qt holds a null QString equal to an empty one, so the empty date in the JSON matches.
        QTest::newRow("current as 1, seen")
            << R"({"id":"d1","name":"Box","platform":"linux","current":1,"status":"pending","last_seen_at":""})"
            << SyncDevice{"d1", "Box", "linux", true, "pending", QString()};
    }
    void readDevice()
    {
        QFETCH(QString, json);
        QFETCH(SyncDevice, expected);
        QCOMPARE(readSyncDevice(bj::parse(json.toStdString()).as_object()), expected);
    }

    // After a successful action the status and the sign-in state are read again even when
    // the screen that ran it is gone; after a failed one nothing is read again.
    void syncActionRefreshes_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("screenStays");
        QTest::newRow("success, screen gone") << false << false;
        QTest::newRow("success, screen shown") << false << true;
        // The screen stays in this row, because the error has to have a place to be shown.
        QTest::newRow("failure") << true << true;
    }
    void syncActionRefreshes()
    {
        QFETCH(bool, fails);
        QFETCH(bool, screenStays);
        linkAndPair();
        // The failure and the delay are set with the full path under /api/v1, whereas count() and
        // bodies() take it without that prefix.
        if (fails)
            tsy::testing::failNext(*f->server, QStringLiteral("POST"), QStringLiteral("/api/v1/sync/account/unlink"), 500,
                                   QStringLiteral("internal_error"));
        // Holds the answer back for 200 ms, so that the screen can be deleted while the call is
        // still under way.
        f->server->setDelay("POST", QStringLiteral("/api/v1/sync/account/unlink"), std::chrono::milliseconds(200));
        f->openWindow();
        auto *screen = new QWidget(f->window);
        screen->show();
        // Counted after the window is open, so reads made by opening it are not taken for the
        // refresh.
        const int statusReads = f->count("GET", QStringLiteral("/sync/status"));
        const int authReads = f->count("GET", QStringLiteral("/auth/status"));
        // The result tells that the action was started, not how it ended. The lambda captures
        // nothing and takes the client by value, so the coroutine owns what it needs after it is
        // suspended.
        QVERIFY(runSyncAction(screen, *f->container, {.what = QStringLiteral("unlink"), .message = [] { return QStringLiteral("Unlinked."); }},
                              [](std::shared_ptr<engine::EngineClient> engineClient) -> QCoro::Task<> { co_await unlinkDevice(engineClient); }));
        // Deleted at once, without deleteLater(), so that it is really gone when the answer comes.
        if (!screenStays)
            delete screen;
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/sync/account/unlink")) == 1; }, SettingsFixture::kPatience));
        if (fails) {
            QVERIFY(waitUntil([&] { return f->errorShown(); }, SettingsFixture::kPatience));
            // Gives a wrongly started refresh time to reach the server; comparing the counts at
            // once could miss it.
            QTest::qWait(100);
            QCOMPARE(f->count("GET", QStringLiteral("/sync/status")), statusReads);
            QCOMPARE(f->count("GET", QStringLiteral("/auth/status")), authReads);
            return;
        }
        // Asks for more reads than before, not exactly one more, since other parts of the window
        // may read the state too.
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/auth/status")) > authReads; }, SettingsFixture::kPatience));
        // Asked for just before the sign-in state, the status read may reach the double just after it.
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/sync/status")) > statusReads; }, SettingsFixture::kPatience));
        // The message needs its screen: with the screen gone none may appear. This is checked
        // after the refresh has been seen, when the action has its success behind it.
        if (screenStays)
            QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Unlinked.")); }, SettingsFixture::kPatience));
        else
            QVERIFY(!f->snackbar());
    }
};

QTEST_MAIN(TestSyncService)
#include "tst_sync_service.moc"
