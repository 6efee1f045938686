// The cards of a paired device against the engine double's sync server: the device rows
// and the approval by pairing code, the conflicts and their two choices, the two-factor
// switch and its dialogs, the storage line in both languages, and the account's deletion.
#include "sync/account_security_card.h"
#include "sync/online_account_panel.h"
#include "sync/sync_conflicts_card.h"
#include "sync/sync_devices_card.h"
#include "sync/sync_dialogs.h"
#include "sync/sync_status_cards.h"

#include "engine_connection/api_exception.h"
#include "kit/errors/error_message.h"
#include "kit/format/formatters.h"
#include "kit/forms/form_field.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/toggle_switch.h"
#include "kit/widgets/unreadable_row.h"

#include "double_control.h"
#include "failed_calls.h"
#include "sync_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tsy;
using namespace tsy::sync;
using tsy::testing::SyncFixture;
using tsy::testing::bodyText;
using tsy::testing::waitUntil;
namespace bj = boost::json;

using tsy::testing::catalogueText;

// Each test follows one order: seed the double's state through f->sync(), open the tab so that the
// cards read it, queue the answer to a coming dialog, click, then wait for the request and the
// snackbar. The tab can be built again after an action, so a card or row pointer taken before one
// must not be used after it; f->shown<T>() finds the current card.
class TestSyncCards : public QObject {
    Q_OBJECT

    std::unique_ptr<SyncFixture> f;

    // Signed in, linked and paired, the tab shown with its cards' cells read.
    void openPaired()
    {
        f->linkDevice(true);
        QVERIFY(f->openSyncTab());
        QVERIFY(f->shown<SyncDevicesCard>());
        // The switch is enabled only once the account has been read. Waiting for it means that
        // first read is over, so a test that counts account reads afterwards starts from a settled
        // number.
        QVERIFY(waitUntil([&] { return f->shown<AccountSecurityCard>()->totpSwitch()->isEnabled(); }, SyncFixture::kPatience));
    }
    kit::ListRow *deviceRow(const QString &titleStart)
    {
        // Looks through the rows of the current card on each call and gives nullptr when none
        // matches, so it can be polled while the list loads. The start of the title is enough,
        // because this device's row carries a suffix after its name.
        for (auto *row : f->shown<SyncDevicesCard>()->rows())
            if (row->title().startsWith(titleStart))
                return row;
        return nullptr;
    }
    // The next dialog is a code dialog: `typing` pasted into its field, then confirmed.
    void pasteIntoNextCodeDialog(QString typing, QString *seen = nullptr)
    {
        // Only queues the answer, so it must be called before the click that opens the dialog. The
        // text is captured by value because the lambda runs after this helper has returned; `seen`
        // is a bare pointer, so the caller's string must live until then. The field is read before
        // the confirm click, which may close the dialog.
        f->answerNextDialog([typing, seen](QDialog *d) {
            auto *dialog = qobject_cast<SyncCodeDialog *>(d);
            QVERIFY(dialog);
            QApplication::clipboard()->setText(typing);
            dialog->field()->paste();
            if (seen)
                *seen = dialog->field()->text();
            dialog->confirmButton()->click();
        });
    }
    void waitForAccountReads(int atLeast)
    {
        // Asks for at least this many reads, since a rebuilt tab may read the account more than
        // once. Callers take the count before their action and pass that number plus one.
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/sync/account")) >= atLeast; }, SyncFixture::kPatience));
    }

private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row, so every row starts with a new double,
    // window and profile, and seeds from one row cannot reach the next.
    void init() { f = std::make_unique<SyncFixture>(); }
    void cleanup() { f.reset(); }

    void deviceRows_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("approve");
        QTest::addColumn<bool>("revoke");
        // Approve depends on the pending status alone, while Revoke is left out for this device
        // and for one already revoked. So "pending and current" has Approve without Revoke, and
        // "pending" has both. The number 1 counts as true for `current`.
        QTest::newRow("current as 1") << "{\"id\":\"x\",\"name\":\"Desk\",\"current\":1,\"status\":\"paired\"}" << "Desk (this device)"
                                      << "paired" << false << false;
        QTest::newRow("revoked") << "{\"id\":\"x\",\"name\":\"Old\",\"status\":\"revoked\"}" << "Old" << "revoked" << false << false;
        QTest::newRow("pending") << "{\"id\":\"x\",\"name\":\"Phone\",\"status\":\"pending\"}" << "Phone" << "waiting for approval"
                                 << true << true;
        QTest::newRow("pending and current") << "{\"id\":\"x\",\"name\":\"Here\",\"status\":\"pending\",\"current\":true}"
                                             << "Here (this device)" << "waiting for approval" << true << false;
        // A missing status reads as paired. A missing last_seen_at adds nothing to the subtitle,
        // while an empty one adds the dash, as the next row shows: "paired" against "paired · —".
        QTest::newRow("no status") << "{\"id\":\"x\",\"name\":\"Tab\"}" << "Tab" << "paired" << false << true;
        QTest::newRow("seen empty") << "{\"id\":\"x\",\"name\":\"Blank\",\"last_seen_at\":\"\"}" << "Blank" << "paired · —" << false << true;
        QTest::newRow("name as text") << "{\"id\":\"x\",\"name\":\"<b>Bold</b>\"}" << "<b>Bold</b>" << "paired" << false << true;
    }
    void deviceRows()
    {
        QFETCH(QString, device);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, approve);
        QFETCH(bool, revoke);
        f->linkDevice(true);
        f->sync().devices.push_back(bj::parse(device.toStdString()));
        QVERIFY(f->openSyncTab());
        // Two rows though one device was pushed: the server lists this device itself, first, so
        // the pushed one is the last row.
        QVERIFY(waitUntil([&] { return f->shown<SyncDevicesCard>()->rows().size() == 2; }, SyncFixture::kPatience));
        auto *row = f->shown<SyncDevicesCard>()->rows().back();
        QCOMPARE(row->title(), title);
        QCOMPARE(row->subtitle(), subtitle);
        // What is compared is whether the button exists, not whether it is enabled: an action that
        // does not apply has no button at all.
        QCOMPARE(row->findChild<QPushButton *>(QStringLiteral("approveDevice")) != nullptr, approve);
        QCOMPARE(row->findChild<QAbstractButton *>(QStringLiteral("revokeDevice")) != nullptr, revoke);
        // A QLabel left to detect its format would draw "<b>Bold</b>" as bold text and lose the
        // tags. So a label whose text holds "<" must be plain text; the format of the others does
        // not matter here.
        for (auto *label : row->findChildren<QLabel *>())
            QVERIFY(label->textFormat() == Qt::PlainText || label->text().isEmpty() || !label->text().contains(QLatin1Char('<')));
    }

    // The pairing-code field keeps digits and spaces of a paste; the text goes as it stands.
    void approveSendsTheCodeAsTyped_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("outcome");
        // From "12a3 4b5" the field drops a and b and keeps the space, which gives "123 45". That
        // text is sent with its space, and the double is expected to match it with the pending
        // device's code 12345.
        QTest::newRow("letters dropped") << "12a3 4b5" << "123 45" << "{\"code\":\"123 45\"}" << "Device approved.";
        // An empty field can still be confirmed: the empty code goes to the server, and the
        // refusal comes from there rather than from the dialog.
        QTest::newRow("empty") << "" << "" << "{\"code\":\"\"}" << catalogueText("sync_pairing_code_mismatch");
        QTest::newRow("wrong code") << "999" << "999" << "{\"code\":\"999\"}" << catalogueText("sync_pairing_code_mismatch");
    }
    void approveSendsTheCodeAsTyped()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(QString, body);
        QFETCH(QString, outcome);
        const QString id = f->sync().addPendingDevice(QStringLiteral("Phone"), QStringLiteral("android"), QStringLiteral("12345"));
        openPaired();
        QVERIFY(waitUntil([&] { return deviceRow(QStringLiteral("Phone")) != nullptr; }, SyncFixture::kPatience));
        QString seen;
        pasteIntoNextCodeDialog(pasted, &seen);
        f->click(deviceRow(QStringLiteral("Phone"))->findChild<QPushButton *>(QStringLiteral("approveDevice")));
        const QString path = QStringLiteral("/sync/devices/") + id + QStringLiteral("/approve");
        QVERIFY(waitUntil([&] { return f->count("POST", path) == 1; }, SyncFixture::kPatience));
        // The request has arrived by now, so the dialog's answer has run and `seen` is filled. The
        // field's text and the sent body are compared apart, so a change made between the two
        // would show.
        QCOMPARE(seen, kept);
        QCOMPARE(bodyText(f->bodies("POST", path).front()), body);
        const bool approved = outcome == QLatin1String("Device approved.");
        QVERIFY(waitUntil([&] {
            return f->snackbarSays(outcome, approved ? kit::Snackbar::Kind::Message : kit::Snackbar::Kind::Error);
        }, SyncFixture::kPatience));
        // The row is looked up again on every turn, and may be missing for a moment, because the
        // list is read again after the approval. A pointer kept from before the click could belong
        // to the old list.
        if (approved)
            QVERIFY(waitUntil([&] { return deviceRow(QStringLiteral("Phone")) && deviceRow(QStringLiteral("Phone"))->subtitle() == QLatin1String("paired"); },
                              SyncFixture::kPatience));
    }

    // Conflicts: the values as text, "*" for a missing field, the two choices, and a
    // conflict with a reason that only keeps this device's version.
    void conflicts()
    {
        // Conflict 1 has a field name, a number and an object as its values; conflict 2 carries a
        // reason; conflict 3 has no field name. The checks below go through them in this order, so
        // the card must keep the order of the answer.
        f->sync().conflicts = bj::parse("[             {\"id\":1,\"kind\":\"note\",\"local\":{\"field\":\"body\",\"value\":12},\"remote\":{\"value\":{\"a\":[1]}}},             {\"id\":2,\"kind\":\"profile\",\"local\":{\"value\":\"x\",\"reason\":\"newer schema\"},\"remote\":{\"value\":\"y\"}},             {\"id\":3,\"kind\":\"task\",\"local\":{\"value\":\"mine\"},\"remote\":{\"value\":\"theirs\"}}         ]").as_array();
        openPaired();
        auto *card = f->shown<SyncConflictsCard>();
        QVERIFY(card);
        QList<QFrame *> items;
        // The conflicts come in an answer of their own, which openPaired does not wait for, so the
        // card can still be empty here.
        QVERIFY(waitUntil([&] {
            items = card->findChildren<QFrame *>(QStringLiteral("syncConflict"));
            return items.size() == 3;
        }, SyncFixture::kPatience));
        // The labels' texts go through shownText, which takes out the invisible isolate marks;
        // without it the composed lines would not equal the plain literals below.
        const auto texts = [](QWidget *w) {
            QStringList all;
            for (auto *l : w->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    all << testing::shownText(l->text());
            return all;
        };
        QVERIFY(texts(items[0]).contains(QStringLiteral("note · field “body” changed on two devices")));
        QVERIFY(texts(items[0]).contains(QStringLiteral("12")));
        // Values that are not strings show as compact JSON: 12 as "12" and the object as
        // {"a":[1]}, without spaces.
        QVERIFY(texts(items[0]).contains(QStringLiteral("{\"a\":[1]}")));
        QVERIFY(items[0]->findChild<QPushButton *>(QStringLiteral("takeRemote")));
        QVERIFY(texts(items[1]).contains(QStringLiteral("Item not applied on this device (newer schema).")));
        // With a reason, the line about it takes the place of the two values, so the local "x"
        // must not show, and there is no button to take the other version.
        QVERIFY(!texts(items[1]).contains(QStringLiteral("x")));
        QVERIFY(!items[1]->findChild<QPushButton *>(QStringLiteral("takeRemote")));
        QVERIFY(items[1]->findChild<QPushButton *>(QStringLiteral("keepLocal")));
        QVERIFY(texts(items[2]).contains(QStringLiteral("task · field “*” changed on two devices")));

        f->click(items[2]->findChild<QPushButton *>(QStringLiteral("keepLocal")));
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/sync/conflicts/3/resolve")) == 1; }, SyncFixture::kPatience));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/sync/conflicts/3/resolve")).front()), QStringLiteral("{\"choice\":\"local\"}"));
        // Waits for the resolved conflict to leave the list before the next click. `items` still
        // points at the widgets of the earlier list, so the card and its first conflict, still the
        // one with id 1, are found anew.
        QVERIFY(waitUntil([&] {
            auto *c = f->shown<SyncConflictsCard>();
            return c && c->findChildren<QFrame *>(QStringLiteral("syncConflict")).size() == 2;
        }, SyncFixture::kPatience));
        f->click(f->shown<SyncConflictsCard>()->findChildren<QFrame *>(QStringLiteral("syncConflict"))[0]->findChild<QPushButton *>(
            QStringLiteral("takeRemote")));
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/sync/conflicts/1/resolve")) == 1; }, SyncFixture::kPatience));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/sync/conflicts/1/resolve")).front()), QStringLiteral("{\"choice\":\"remote\"}"));
    }

    // A conflict without an integer id sends nothing and says the generic text.
    void conflictWithoutAnIntegerId()
    {
        // The id is the string "7". It must not be turned into the number 7: the action fails on
        // this side, before any request.
        f->sync().conflicts = bj::parse("[{\"id\":\"7\",\"kind\":\"note\",\"local\":{\"value\":\"a\"},\"remote\":{\"value\":\"b\"}}]").as_array();
        openPaired();
        QPushButton *keep = nullptr;
        // The assignment inside the condition is meant: the lambda keeps the button it found and
        // returns false while there is none.
        QVERIFY(waitUntil([&] { return (keep = f->shown<SyncConflictsCard>()->findChild<QPushButton *>(QStringLiteral("keepLocal"))); },
                          SyncFixture::kPatience));
        f->click(keep);
        QVERIFY(waitUntil([&] { return f->snackbarSays(kit::genericErrorText(text::current()), kit::Snackbar::Kind::Error); },
                          SyncFixture::kPatience));
        // The whole request log is searched for "/resolve", since a path built from a bad id could
        // take any form. The snackbar has been seen by then, so the action is over.
        for (const auto &r : f->server->requests())
            QVERIFY2(!r.path.contains(QLatin1String("/resolve")), qPrintable(r.path));
    }

    // One device or conflict the card cannot read is one unreadable row, in its place, and the
    // other rows stay; only an answer that holds no list at all is the card's error, whose
    // Retry reads again.
    void unreadableItems_data()
    {
        // Each row fills either `item` or `body`. An item joins two readable entries, so the list
        // holds three. A body replaces the whole answer and leaves the two readable entries on the
        // server for the later Retry.
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QString>("item");    // put second of three, when the answer is a list
        QTest::addColumn<QByteArray>("body"); // answered once instead, when not empty
        QTest::newRow("device not an object") << true << R"("not an item")" << QByteArray();
        QTest::newRow("device name a number") << true << R"({"id":"d9","name":5})" << QByteArray();
        QTest::newRow("conflict kind a number") << false << R"({"id":9,"kind":5})" << QByteArray();
        QTest::newRow("conflict not an object") << false << R"(["a"])" << QByteArray();
        // This one is valid JSON, but `items` is an object instead of an array; the next row
        // cannot be parsed at all. Both must end in the same error state.
        QTest::newRow("devices not a list") << true << QString() << QByteArray(R"({"items":{"id":"d9"}})");
        QTest::newRow("conflicts not JSON") << false << QString() << QByteArray("not json");
    }
    void unreadableItems()
    {
        QFETCH(bool, devices);
        QFETCH(QString, item);
        QFETCH(QByteArray, body);
        // Two of each that can be read: this device and the double's one, the double's two conflicts.
        f->sync().devices = bj::parse(R"([{"id":"d1","name":"Phone","status":"pending"}])").as_array();
        f->sync().conflicts = bj::parse(R"([{"id":1,"kind":"note","local":{"value":"a"},"remote":{"value":"b"}},)"
                                        R"({"id":2,"kind":"task","local":{"value":"c"},"remote":{"value":"d"}}])")
                                  .as_array();
        const QString path = devices ? QStringLiteral("/sync/devices") : QStringLiteral("/sync/conflicts");
        if (!item.isEmpty()) {
            bj::array &list = devices ? f->sync().devices : f->sync().conflicts;
            list.insert(devices ? list.begin() : list.begin() + 1, bj::parse(item.toStdString())); // after this device, or the first conflict
        } else {
            // The status stays 200 so that the answer counts as a success whose body cannot be
            // used; an error status would test the refusal of a call instead. Faults are set on
            // the full path with /api/v1, while count() and bodies() take the path without it.
            enginedouble::Fault answer;
            answer.status = 200;
            enginedouble::FaultPlay play;
            play.rawBody = body;
            f->server->setFault("GET", QStringLiteral("/api/v1") + path, answer, play);
        }
        openPaired();
        // The two cards are different classes, so one branch is cast to QWidget * to give the
        // conditional a common type.
        QWidget *card = devices ? static_cast<QWidget *>(f->shown<SyncDevicesCard>()) : f->shown<SyncConflictsCard>();
        QVERIFY(card);
        // Counts only the rows that could be read, so 2 is expected even when a third, unreadable
        // one stands between them. The card is fetched on each call, and the cast brings both
        // counts to one signed type.
        const auto shownRows = [&] {
            return devices ? qsizetype(f->shown<SyncDevicesCard>()->rows().size())
                           : f->shown<SyncConflictsCard>()->findChildren<QFrame *>(QStringLiteral("syncConflict")).size();
        };
        if (body.isEmpty()) {
            // The rows come with the list's layout: the unreadable one shows with them, a
            // list built before it (the first read) going on the next turn.
            const auto shownUnreadable = [&] {
                QList<kit::UnreadableRow *> rows;
                for (auto *row : card->findChildren<kit::UnreadableRow *>())
                    if (row->isVisibleTo(f->window))
                        rows << row;
                return rows;
            };
            QVERIFY2(waitUntil([&] { return shownRows() == 2 && shownUnreadable().size() == 1; }, SyncFixture::kPatience),
                     testing::toldText(f->window));
            const auto unreadable = shownUnreadable();
            QCOMPARE(unreadable.size(), 1);
            QVERIFY(unreadable.front()->isVisibleTo(f->window));
            // Index 1 in the layout is the second of three places: the unreadable entry stays
            // where the answer had it and is not moved to the end.
            QCOMPARE(unreadable.front()->parentWidget()->layout()->indexOf(unreadable.front()), 1);
            QVERIFY(!testing::shownErrorState(card));
            return;
        }
        QVERIFY(waitUntil([&] { return testing::shownErrorState(card) != nullptr; }, SyncFixture::kPatience));
        // The error state stands in place of the list: no readable rows are left beside it, and
        // the bad answer is not shown as a single unreadable row.
        QCOMPARE(shownRows(), 0);
        QVERIFY(card->findChildren<kit::UnreadableRow *>().isEmpty());
        auto *retry = testing::shownErrorState(card)->retryButton();
        QVERIFY(retry && retry->isVisibleTo(f->window));
        f->click(retry);
        // The faulty answer was played once, so Retry gets the server's own list: this device and
        // Phone, or conflicts 1 and 2.
        QVERIFY(waitUntil([&] { return shownRows() == 2; }, SyncFixture::kPatience));
        QVERIFY(!testing::shownErrorState(card));
    }

    // Storage in both languages, with the byte formatter's units.
    void storageLine_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("between");
        QTest::newRow("en") << "en" << "Storage used: " << " of ";
        QTest::newRow("fr") << "fr" << "Espace utilisé : " << " sur ";
    }
    void storageLine()
    {
        QFETCH(QString, language);
        QFETCH(QString, start);
        QFETCH(QString, between);
        openPaired();
        // The language changes after the tab is open, and the line is compared with no wait in
        // between, so the shown card must take the new language at once.
        text::Localization::instance().setLanguage(text::languageFromCode(language));
        const auto l = text::current();
        // The double reports 512 bytes used of 1048576. Both numbers go through the same formatter
        // as the card's, so this checks the words and their order in each language without fixing
        // how a size is written.
        QCOMPARE(f->shown<AccountSecurityCard>()->storageLine()->text(),
                 start + kit::formatByteSize(l, 512) + between + kit::formatByteSize(l, 1048576));
    }

    // Until the account is read the switch waits, disabled; a failed read says so with Retry.
    void securityCardWaitsForTheAccount()
    {
        // openPaired cannot be used here, because it waits for the enabled switch that this test
        // expects to be missing. The delay and the failure are set before the tab opens, as
        // opening it sends the read.
        f->linkDevice(true);
        // Holding the answer back for 600 ms leaves time to look at the card before the account is
        // known: switch disabled, storage line hidden.
        f->server->setDelay("GET", QStringLiteral("/api/v1/sync/account"), std::chrono::milliseconds(600));
        testing::failNext(*f->server, QStringLiteral("GET"), QStringLiteral("/api/v1/sync/account"), 500, QStringLiteral("internal_error"));
        QVERIFY(f->openSyncTab());
        auto *card = f->shown<AccountSecurityCard>();
        QVERIFY(card);
        QVERIFY(!card->totpSwitch()->isEnabled());
        QVERIFY(!card->storageLine()->isVisibleTo(card));
        QVERIFY(waitUntil([&] { return card->errorPanel() != nullptr; }, SyncFixture::kPatience));
        QVERIFY(!card->totpSwitch()->isEnabled());
        // Two-factor is turned on at the server while the card still shows its error. A switch
        // that is checked after Retry can therefore only have learnt it from the new read.
        f->sync().accounts[QStringLiteral("a@b.c")].totpEnabled = true;
        f->server->setDelay("GET", QStringLiteral("/api/v1/sync/account"), std::chrono::milliseconds(0));
        // errorPanel() gives a more general type, so the cast relies on the panel being an
        // ErrorState. The wait above has already ruled out null.
        auto *retry = static_cast<kit::ErrorState *>(card->errorPanel())->retryButton();
        QVERIFY(retry);
        f->click(retry);
        QVERIFY(waitUntil([&] { return card->totpSwitch()->isEnabled(); }, SyncFixture::kPatience));
        QVERIFY(card->totpSwitch()->isChecked());
        QVERIFY(!card->errorPanel());
    }

    // A failed set-up says so and opens no dialog.
    void totpSetupFailure()
    {
        openPaired();
        testing::failNext(*f->server, QStringLiteral("POST"), QStringLiteral("/api/v1/sync/account/totp/setup"), 500,
                          QStringLiteral("internal_error"));
        f->click(f->shown<AccountSecurityCard>()->totpSwitch());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SyncFixture::kPatience));
        // The error is already shown; the extra 100 ms give a dialog that would open late the time
        // to appear. An answered dialog and one still open are both looked for.
        QTest::qWait(100);
        QVERIFY(f->dialogs.answered().isEmpty());
        QVERIFY(!qApp->activeModalWidget());
        // Clicking a switch would normally move it, so this checks that the failed set-up leaves
        // it off.
        QVERIFY(!f->shown<AccountSecurityCard>()->totpSwitch()->isChecked());
    }

    // On: the code trimmed; off: the code as typed; the account is read again after either
    // call, whatever its outcome, and the switch moves only with what that read says.
    void totpOnAndOff_data()
    {
        QTest::addColumn<bool>("rightCode");
        QTest::newRow("right codes") << true;
        QTest::newRow("wrong codes") << false;
    }
    void totpOnAndOff()
    {
        QFETCH(bool, rightCode);
        openPaired();
        auto *card = f->shown<AccountSecurityCard>();
        int reads = f->count("GET", QStringLiteral("/sync/account"));
        QString secret;
        // `secret` is filled by reference when the dialog opens, which works because the waits
        // below keep this function running until then. It is needed again to work out the code the
        // request should hold.
        f->answerNextDialog([&, rightCode](QDialog *d) {
            auto *dialog = qobject_cast<SyncCodeDialog *>(d);
            QVERIFY(dialog && dialog->secretLabel());
            secret = dialog->secretLabel()->text();
            dialog->copyLinkButton()->click();
            const QString code = rightCode ? enginedouble::SyncDouble::totpCodeFor(secret) : QStringLiteral("000000");
            // The spaces around the code are there to be trimmed: " 000000 " in the field must be
            // sent as "000000".
            dialog->field()->setText(QLatin1Char(' ') + code + QLatin1Char(' '));
            dialog->confirmButton()->click();
        });
        f->click(card->totpSwitch());
        // The click alone must not turn the switch on, since the account has not confirmed
        // anything yet.
        QVERIFY(!card->totpSwitch()->isChecked());
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/sync/account/totp/enable")) == 1; }, SyncFixture::kPatience));
        QVERIFY(QApplication::clipboard()->text().startsWith(QLatin1String("otpauth://")));
        const QString sent = bodyText(f->bodies("POST", QStringLiteral("/sync/account/totp/enable")).front());
        QCOMPARE(sent, QStringLiteral("{\"code\":\"%1\"}").arg(rightCode ? enginedouble::SyncDouble::totpCodeFor(secret) : QStringLiteral("000000")));
        // First the new account read, then the enabled switch: the switch could still be enabled
        // from before the action, and its position would then say nothing about the outcome.
        waitForAccountReads(reads + 1);
        QVERIFY(waitUntil([&] { return f->shown<AccountSecurityCard>() && f->shown<AccountSecurityCard>()->totpSwitch()->isEnabled(); },
                          SyncFixture::kPatience));
        card = f->shown<AccountSecurityCard>();
        QCOMPARE(card->totpSwitch()->isChecked(), rightCode);
        if (rightCode)
            QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Two-factor authentication on.")); }, SyncFixture::kPatience));
        else
            QVERIFY(waitUntil([&] { return f->snackbarSays(catalogueText("sync_totp_invalid"), kit::Snackbar::Kind::Error); },
                              SyncFixture::kPatience));
        // A wrong code leaves two-factor off, so there is nothing to turn off in the second half.
        if (!rightCode)
            return;

        reads = f->count("GET", QStringLiteral("/sync/account"));
        f->answerNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<SyncCodeDialog *>(d);
            QVERIFY(dialog);
            // " 1 " is a wrong code with spaces around it. Unlike when turning on, the spaces must
            // reach the server, and the refusal leaves two-factor on, so the switch is still
            // checked after the account is read again.
            dialog->field()->setText(QStringLiteral(" 1 "));
            dialog->confirmButton()->click();
        });
        // The tab is built again after each action: the card of now.
        QVERIFY(waitUntil([&] { return f->shown<AccountSecurityCard>() && f->shown<AccountSecurityCard>()->totpSwitch()->isEnabled(); },
                          SyncFixture::kPatience));
        f->click(f->shown<AccountSecurityCard>()->totpSwitch());
        QVERIFY(f->shown<AccountSecurityCard>()->totpSwitch()->isChecked());
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/sync/account/totp/disable")) == 1; }, SyncFixture::kPatience));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/sync/account/totp/disable")).front()), QStringLiteral("{\"code\":\" 1 \"}"));
        waitForAccountReads(reads + 1);
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SyncFixture::kPatience));
        QVERIFY(f->shown<AccountSecurityCard>()->totpSwitch()->isChecked());
    }

    // The password as typed deletes the account; the panel comes back, local again.
    void deleteTheOnlineAccount()
    {
        // The profile starts as synced, so that finding it "local" at the end shows a change made
        // by the deletion and not the state it began with.
        f->engine().setOpenAccountMode(QStringLiteral("synced"));
        openPaired();
        f->answerNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<SyncCodeDialog *>(d);
            QVERIFY(dialog);
            // The password is asked for in the same dialog class as the codes, so the hidden echo
            // is checked here before anything is typed.
            QCOMPARE(dialog->field()->echoMode(), QLineEdit::Password);
            dialog->field()->setText(QStringLiteral("pw"));
            dialog->confirmButton()->click();
        });
        f->click(f->shown<AccountSecurityCard>()->deleteButton());
        // With the account gone the device is no longer linked, so the tab goes from the cards
        // back to the sign-in panel.
        QVERIFY(waitUntil([&] { return f->shown<OnlineAccountPanel>() != nullptr; }, SyncFixture::kPatience));
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Online account deleted. This device is back to local mode.")); },
                          SyncFixture::kPatience));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/sync/account/delete")).front()), QStringLiteral("{\"password\":\"pw\"}"));
        QCOMPARE(f->engine().openProfile()->accountMode, QStringLiteral("local"));
    }

    // A button pressed while no engine is ready runs its action all the same: the missing
    // engine is that action's failure, told in its snackbar, and nothing reaches the engine.
    void actionWithoutAnEngine_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("sync now") << "syncNow";
        QTest::newRow("check the pairing") << "checkPairing";
        QTest::newRow("link this device") << "syncLink";
    }
    void actionWithoutAnEngine()
    {
        QFETCH(QString, button);
        // The card is built by hand from a status given here, not reached through the Sync tab. No
        // link has to be seeded on the server, and the one button under test stands alone in its
        // holder.
        f->signIn();
        f->openWindow();
        auto *holder = new QWidget(f->window);
        auto *column = new QVBoxLayout(holder);
        SyncStatus status;
        status.linked = true;
        // Only the sync button needs a paired device; the pairing card is for a linked device that
        // still waits for approval.
        status.paired = button == QLatin1String("syncNow");
        status.deviceCode = QStringLiteral("1234 5678");
        QPushButton *pressed = nullptr;
        if (button == QLatin1String("syncNow")) {
            auto *card = new SyncStatusCard(*f->container, status);
            column->addWidget(card);
            pressed = card->syncNowButton();
        } else if (button == QLatin1String("checkPairing")) {
            auto *card = new PairingCard(*f->container, status);
            column->addWidget(card);
            pressed = card->checkButton();
        } else {
            auto *panel = new OnlineAccountPanel(*f->container);
            column->addWidget(panel);
            panel->serverField()->lineEdit()->setText(QStringLiteral("https://sync.example"));
            panel->emailField()->lineEdit()->setText(QStringLiteral("a@b.c"));
            pressed = panel->linkButton();
        }
        holder->resize(900, 700);
        // A child added to a window already shown stays hidden until show() is called, and raise()
        // puts it above the page so that the click lands on it.
        holder->show();
        holder->raise();
        f->engineGone();
        // The count is taken after the engine has gone and just before the click, so requests from
        // signing in are not mistaken for the action's own.
        const auto sent = f->server->requests().size();
        QVERIFY(pressed->isEnabled());
        f->click(pressed);
        // The expected text is made from the error code through the same catalogue, so the check
        // holds whatever the wording or the language.
        const QString missing =
            kit::errorText(text::current(), std::make_exception_ptr(engine::ApiException(QStringLiteral("engine_unreachable"))));
        QVERIFY(waitUntil([&] { return f->snackbarSays(missing, kit::Snackbar::Kind::Error); }, SyncFixture::kPatience));
        QCOMPARE(f->server->requests().size(), sent);
        // The button must be usable again after the failure, so that the user can press it once
        // the engine is back.
        QVERIFY(pressed->isEnabled());
    }
};

QTEST_MAIN(TestSyncCards)
#include "tst_sync_cards.moc"
