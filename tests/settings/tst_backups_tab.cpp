// The Backups tab against the engine double: the list as the engine gives it (and its
// refusal as a whole when a value is wrong), the switch, Back up now, Check, Delete and
// the restore with its typed word and password.
#include "settings/backups_tab.h"
#include "settings/maintenance_api.h"
#include "settings/password_confirm_dialog.h"
#include "settings/privacy_api.h"
#include "settings/setting_row.h"

#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"
#include "kit/widgets/toggle_switch.h"
#include "kit/widgets/unreadable_row.h"

#include "maintenance_store.h"
#include "a11y_probe.h"
#include "settings_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tsy;
using namespace tsy::settings;
using tsy::testing::SettingsFixture;
using tsy::testing::waitUntil;
namespace bj = boost::json;

namespace {

// Builds one entry of the backup list in the shape the engine answers with. The result is a plain
// JSON object, so a test can spoil a single field afterwards and leave the rest valid, as
// malformedBackupIsOneUnreadableRow() does.
bj::object backup(const char *id, const char *kind, const char *status, bool available,
                  const char *createdAt = "2026-12-15T16:40:00Z")
{
    // The size is fixed at 1024 * 1024 bytes, which rows() expects to read as "1.0 MB".
    return {{"id", id}, {"kind", kind}, {"created_at", createdAt}, {"size_bytes", 1048576}, {"status", status},
            {"available", available}};
}

} // namespace

// Each test, and each data row of a test, gets its own fixture from init(), so request counts,
// faults and changes to the engine's data never carry over. A test usually sets the engine's data,
// calls open(), acts through the tab's buttons, then compares what is shown with what was
// requested.
class TestBackupsTab : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;

    BackupsTab *tab() { return f->page<BackupsTab>(); }
    // This is the double's live data: a change made here is seen by the tab only when it next
    // reads, so tests set it before open() or before Retry.
    enginedouble::MaintenanceDouble &engine() { return f->server->data<enginedouble::MaintenanceDouble>(); }

    // Signed in, on the Backups tab, until it shows `what`.
    void open(kit::AsyncView::Shown what = kit::AsyncView::Shown::Data)
    {
        // Signing in comes before the page is shown, and tab() is checked for null before the wait
        // below dereferences it.
        f->signIn();
        QVERIFY(f->show(kit::locations::settings(5)));
        QVERIFY(tab());
        QVERIFY(waitUntil([&] { return tab()->view()->shown() == what; }, SettingsFixture::kPatience));
    }
    // Arranges the answer to the password dialog before the click that leads to it. No value
    // rejects the dialog, an empty string confirms without typing, and other text is typed first.
    // In a restore it is queued after confirmNextWith(), because the typed word is asked for
    // before the password.
    void givePasswordNext(std::optional<QString> password)
    {
        // The password is captured by value because the answer runs later, when this function has
        // already returned.
        f->answerNextDialog([password](QDialog *d) {
            auto *dialog = qobject_cast<PasswordConfirmDialog *>(d);
            QVERIFY(dialog);
            if (!password)
                return d->reject();
            if (!password->isEmpty())
                QTest::keyClicks(dialog->findChild<QLineEdit *>(), *password);
            // click() does nothing on a disabled button, so the empty password case also needs the
            // dialog to allow confirming with an empty field.
            dialog->confirmButton()->click();
        });
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<SettingsFixture>();
    }
    // Qt Test calls this after a failed test too, so the next one still starts from nothing.
    void cleanup() { f.reset(); }

    // Known kinds are shown in words and an unknown one as it came. For the status, "ok" reads as
    // intact and "restored" as restored, while other values are quoted inside "not verified
    // (...)". Availability is a separate flag: the corrupted row is still available.
    void rows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("kindShown");
        QTest::addColumn<QString>("statusShown");
        QTest::newRow("manual, checked") << "manual" << "ok" << true << "manual" << "intact";
        QTest::newRow("before restore") << "pre_restore" << "ok" << true << "before restore" << "intact";
        QTest::newRow("automatic, restored") << "scheduled" << "restored" << true << "automatic" << "restored";
        QTest::newRow("an unknown kind as it came") << "weekly_copy" << "ok" << true << "weekly_copy" << "intact";
        QTest::newRow("an error-like status is not intact")
            << "pre_migration" << "corrupted" << true << "before update" << "not verified (corrupted)";
        QTest::newRow("unavailable") << "manual" << "unverified" << false << "manual" << "not verified (unverified)";
    }
    // Title, text, icon and buttons of a row; an unavailable backup can only be deleted.
    void rows()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(bool, available);
        QFETCH(QString, kindShown);
        QFETCH(QString, statusShown);
        // The toUtf8() temporaries live until the end of this statement, which is long enough
        // because the JSON object keeps its own copies of the text.
        engine().backups = {backup("b1", kind.toUtf8().constData(), status.toUtf8().constData(), available)};
        open();
        SettingRow *row = tab()->backupRow(QStringLiteral("b1"));
        QVERIFY(row);
        // The separator is part of the expected ending, so the kind must be the whole last part of
        // the title and not just the tail of a longer word.
        QVERIFY2(row->title().endsWith(QStringLiteral(" · ") + kindShown), qPrintable(row->title()));
        // Only the year is compared, so the date format and the time zone do not matter: 15
        // December falls in 2026 everywhere.
        QVERIFY2(row->title().contains(QStringLiteral("2026")), qPrintable(row->title()));
        QCOMPARE(row->text(), QStringLiteral("1.0 MB · ") + statusShown);
        QCOMPARE(tab()->rowButton("b1", "verify")->isEnabled(), available);
        QCOMPARE(tab()->rowButton("b1", "restore")->isEnabled(), available);
        QVERIFY(tab()->rowButton("b1", "delete")->isEnabled());
        // The icon takes the error colour exactly when the backup is unavailable. A status of
        // "corrupted" on an available backup does not colour it.
        QCOMPARE(row->icon()->color() == kit::currentTheme().scheme.error, !available);
        QCOMPARE(tab()->rowButton("b1", "restore")->accessibleName(), QStringLiteral("Restore"));
    }

    // One backup the engine gives wrongly is one unreadable row; the others are shown.
    void malformedBackupIsOneUnreadableRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a date that does not parse") << "created_at";
        QTest::newRow("a size that is text") << "size_bytes";
    }
    void malformedBackupIsOneUnreadableRow()
    {
        QFETCH(QString, change);
        engine().backups = {backup("good", "manual", "ok", true), backup("bad", "manual", "ok", true)};
        // Only the second entry is spoiled. "yesterday" keeps the right JSON type but is no date,
        // while "1 Mo" is text where a number belongs, so both a parse failure and a type failure
        // are covered.
        engine().backups[1].as_object()[change.toStdString()] = change == QLatin1String("created_at") ? "yesterday" : "1 Mo";
        open();
        QVERIFY(tab()->backupRow(QStringLiteral("good")));
        QVERIFY(!tab()->backupRow(QStringLiteral("bad")));
        // Exactly one, so the bad entry is neither dropped silently nor counted against its
        // neighbour.
        QCOMPARE(tab()->findChildren<kit::UnreadableRow *>().size(), 1);
    }

    // An answer the engine gives wrongly as a whole is refused, with Retry; never a part of it.
    void malformedListShowsTheError()
    {
        // Both entries are well formed here, whatever their ids say; the refusal comes from the
        // settings alone.
        engine().backups = {backup("good", "manual", "ok", true), backup("bad", "manual", "ok", true)};
        engine().settings = {}; // answered as it is: without auto_enabled or directory
        open(kit::AsyncView::Shown::Error);
        QVERIFY(!tab()->backupRow(QStringLiteral("good")));
        auto *error = tab()->view()->content();
        QVERIFY(qobject_cast<kit::ErrorState *>(error));
        // Retry reads again.
        engine().backups = {backup("good", "manual", "ok", true)};
        // With these settings the same answer is accepted, and a null last_scheduled_at is a valid
        // value.
        engine().settings = {{"auto_enabled", false}, {"directory", "/backups"}, {"last_scheduled_at", nullptr}};
        // Counted before the click, so that the comparison below proves Retry made exactly one new
        // read.
        const int reads = f->count("GET", "/backups");
        QPushButton *retry = error->findChild<QPushButton *>();
        f->click(retry);
        QVERIFY(waitUntil([&] { return tab()->view()->shown() == kit::AsyncView::Shown::Data; }, SettingsFixture::kPatience));
        QCOMPARE(f->count("GET", "/backups"), reads + 1);
        QVERIFY(tab()->backupRow(QStringLiteral("good")));
    }

    void emptyListKeepsTheFirstSection()
    {
        engine().backups = {};
        // An empty list still counts as Data for the view; the empty state is a part of the page,
        // next to the switch and the button, and does not replace them.
        open();
        auto *empty = tab()->findChild<kit::EmptyState *>(QStringLiteral("noBackups"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(empty->findChildren<QLabel *>().size() > 0);
        bool said = false;
        for (QLabel *label : empty->findChildren<QLabel *>())
            said = said || label->text() == QStringLiteral("No backups yet.");
        QVERIFY(said);
        QVERIFY(tab()->backUpNowButton()->isVisible());
        // The folder and the switched-on state come from the double's default settings, which this
        // test leaves alone.
        QCOMPARE(tab()->directoryLabel()->text(), QStringLiteral("/home/ada/.local/share/Tessaryn/backups"));
        QVERIFY(tab()->autoBackupSwitch()->isChecked());
    }

    // The switch sends the new value; refused, it shows the old one again and says why.
    void autoBackupSwitch()
    {
        open();
        kit::ToggleSwitch *toggle = tab()->autoBackupSwitch();
        QVERIFY(toggle->isChecked());
        f->click(toggle);
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Changes saved")); }, SettingsFixture::kPatience));
        // One request was sent, and its body holds only the changed field, not the directory or
        // the other settings.
        QCOMPARE(f->bodies("PUT", "/backups/settings"), std::vector<bj::value>{bj::parse(R"({"auto_enabled":false})")});
        // Waits for both sides, since the engine's stored value and the switch on screen must
        // agree before the refused attempt starts.
        QVERIFY(waitUntil([&] { return !engine().settings.at("auto_enabled").as_bool() && !toggle->isChecked(); }, SettingsFixture::kPatience));

        enginedouble::Fault fault;
        fault.status = 503;
        fault.code = QStringLiteral("engine_busy");
        // The fault is set by the full path, while the fixture's count() and bodies() take the
        // path without "/api/v1".
        f->server->setFault("PUT", QStringLiteral("/api/v1/backups/settings"), fault);
        f->click(toggle);
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SettingsFixture::kPatience));
        // The switch went from on to off in the accepted step, so this click asked for on; after
        // the 503 it must be off again.
        QVERIFY(!toggle->isChecked());
    }

    void backUpNowMakesOneAndReadsAgain()
    {
        open();
        const int before = int(tab()->backupRows().size());
        f->click(tab()->backUpNowButton());
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Backup created")); }, SettingsFixture::kPatience));
        QCOMPARE(f->count("POST", "/backups"), 1);
        // The new row is waited for separately from the message, because it appears only once the
        // list has been read again.
        QVERIFY(waitUntil([&] { return int(tab()->backupRows().size()) == before + 1; }, SettingsFixture::kPatience));
    }

    // Delete asks first (no word to type); cancelled it sends nothing.
    void deleteAsksFirst()
    {
        open();
        // No value cancels the question; the empty string used further down confirms it without
        // typing a word.
        f->confirmNextWith(std::nullopt);
        f->click(tab()->rowButton("bk-2", "delete"));
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }, SettingsFixture::kPatience));
        // Keeps the event loop running for a moment, so a request sent by mistake would have been
        // recorded before the count is compared with 0.
        QTest::qWait(100);
        QCOMPARE(f->count("DELETE", "/backups/bk-2"), 0);
        f->confirmNextWith(QString());
        f->click(tab()->rowButton("bk-2", "delete"));
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Backup deleted")); }, SettingsFixture::kPatience));
        QCOMPARE(f->count("DELETE", "/backups/bk-2"), 1);
        QVERIFY(waitUntil([&] { return !tab()->backupRow(QStringLiteral("bk-2")); }, SettingsFixture::kPatience));
    }

    // The check's answer decides: "intact" only when the engine found it so.
    void checkReadsTheEnginesAnswer()
    {
        // Marks bk-2 so that its check fails, while bk-3 is left to pass; the same button then
        // gives both outcomes.
        engine().corruptedBackups.insert(QStringLiteral("bk-2"));
        open();
        f->click(tab()->rowButton("bk-3", "verify"));
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Backup checked: intact")); }, SettingsFixture::kPatience));
        QCOMPARE(f->count("POST", "/backups/bk-3/verify"), 1);

        f->click(tab()->rowButton("bk-2", "verify"));
        QVERIFY(waitUntil([&] {
            return f->snackbarSays(QStringLiteral("Backup not intact: archive: checksum mismatch"), kit::Snackbar::Kind::Error);
        }, SettingsFixture::kPatience));
        // The failed check must also reach the row, whose status turns into the engine's
        // "corrupted" and is shown as not verified.
        QVERIFY(waitUntil([&] {
            return tab()->backupRow(QStringLiteral("bk-2"))->text().endsWith(QStringLiteral("not verified (corrupted)"));
        }, SettingsFixture::kPatience));
    }

    // Cancelling either dialog sends nothing; an empty password is sent as typed, then the
    // sign-in state and every data cell are read again.
    void restore()
    {
        engine().restorePassword = QString(); // the password this restore is made with: none
        open();
        // Another cell with data on screen elsewhere: it must be read again too.
        auto privacy = f->container->listen(privacyReportProvider, [](const auto &) {});
        // The first read must be finished before the restore, so that a count of 2 later can only
        // come from a second read.
        QVERIFY(waitUntil([&] { return f->count("GET", "/privacy") == 1; }, SettingsFixture::kPatience));

        // First attempt: cancelled at the typed word, so the password dialog is never reached.
        f->confirmNextWith(std::nullopt);
        f->click(tab()->rowButton("bk-3", "restore"));
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }, SettingsFixture::kPatience));
        // Second attempt: the word is given but the password dialog is rejected. Both answers are
        // queued before the click, in the order the dialogs open.
        f->confirmNextWith(QStringLiteral("RESTORE"));
        givePasswordNext(std::nullopt);
        f->click(tab()->rowButton("bk-3", "restore"));
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }, SettingsFixture::kPatience));
        QTest::qWait(100);
        QCOMPARE(f->count("POST", "/backups/bk-3/restore"), 0);

        const int statusReads = f->requestsTo(QStringLiteral("/auth/status"));
        const int listReads = f->count("GET", "/backups");
        f->confirmNextWith(QStringLiteral("RESTORE"));
        givePasswordNext(QString());
        f->click(tab()->rowButton("bk-3", "restore"));
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Restore complete")); }, SettingsFixture::kPatience));
        // The list holds a single body although the button was clicked three times, so this also
        // confirms that the cancelled attempts sent nothing.
        QCOMPARE(f->bodies("POST", "/backups/bk-3/restore"),
                 std::vector<bj::value>{bj::parse(R"({"password":"","confirmation":"RESTORE"})")});
        // Checked without waiting: the sign-in state must already have been asked for by the time
        // the success message shows. The reads of the data cells may still follow, so those are
        // waited for.
        QVERIFY(f->requestsTo(QStringLiteral("/auth/status")) > statusReads);
        QVERIFY(waitUntil([&] { return f->count("GET", "/backups") > listReads; }, SettingsFixture::kPatience));
        QVERIFY(waitUntil([&] { return f->count("GET", "/privacy") == 2; }, SettingsFixture::kPatience));
        QVERIFY(waitUntil([&] { return tab()->backupRow(QStringLiteral("bk-3"))->text().endsWith(QStringLiteral("restored")); },
                          SettingsFixture::kPatience));
    }

    // A refused restore is told, and nothing is read again.
    void refusedRestoreIsTold()
    {
        engine().restorePassword = QStringLiteral("right");
        open();
        const int listReads = f->count("GET", "/backups");
        f->confirmNextWith(QStringLiteral("RESTORE"));
        givePasswordNext(QStringLiteral("wrong"));
        f->click(tab()->rowButton("bk-3", "restore"));
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SettingsFixture::kPatience));
        QCOMPARE(f->bodies("POST", "/backups/bk-3/restore"),
                 std::vector<bj::value>{bj::parse(R"({"password":"wrong","confirmation":"RESTORE"})")});
        // The request did reach the engine with the wrong password, but no restore was carried out
        // there.
        QCOMPARE(engine().restores, 0);
        QCOMPARE(f->count("GET", "/backups"), listReads);
    }

    // Ids reach the engine as one path segment; an empty id sends nothing.
    void backupIdIsOnePathSegment()
    {
        // Signs in without opening the tab, because this test calls the API functions directly.
        f->signIn();
        const auto client = f->client();
        // Left unescaped, "?" would start a query and "#" a fragment, so the path would be cut to
        // "bk 9" and the verify part lost.
        const QString id = QStringLiteral("bk 9?x#1");
        // The engine knows no backup with this id and answers with an error, but the request is
        // recorded all the same and can be examined.
        QVERIFY_THROWS_EXCEPTION(engine::ApiException, testing::run(verifyBackup(client, id)));
        const auto &last = f->server->requests().back();
        QCOMPARE(last.path, QStringLiteral("/api/v1/backups/") + id + QStringLiteral("/verify"));
        QVERIFY(last.query.isEmpty());
        const auto before = f->server->requests().size();
        // An empty id is refused before anything is sent, which the unchanged number of requests
        // below confirms.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testing::run(deleteBackup(client, QString())));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testing::run(restoreBackup(client, QString(), QString())));
        QCOMPARE(f->server->requests().size(), before);
    }
    // Every control a keyboard reaches has a name a screen reader says.
    void everyControlHasAName()
    {
        open();
        // The second call only supplies the names of the offending controls for the failure
        // message.
        QVERIFY2(testing::unnamedFocusables(tab()).isEmpty(), qPrintable(testing::unnamedFocusables(tab()).join(", ")));
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The moc include after
// it is required because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestBackupsTab)
#include "tst_backups_tab.moc"
