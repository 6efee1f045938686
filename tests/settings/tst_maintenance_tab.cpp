// The Maintenance tab against the engine double: the storage report (and its failure
// kept inside its section), the integrity check whose answer is read, the optimisation,
// and the log export into real files.
#include "settings/maintenance_tab.h"

#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/states.h"

#include "maintenance_store.h"
#include "a11y_probe.h"
#include "settings_fixture.h"
#include "zip_archive.h"

#include <QFile>
#include <QPushButton>
#include <QLocale>
#include <QTest>

using namespace tsy;
using namespace tsy::settings;
using tsy::testing::SettingsFixture;
using tsy::testing::fileBytes;
using tsy::testing::waitUntil;
namespace bj = boost::json;

// QtTest runs init() and cleanup() around each test and each data row, so every run starts from a
// new fixture. What the first read must find is put into engine() before open(), because open()
// returns only after that read has been shown; later changes reach the page through a click that
// reads again.
class TestMaintenanceTab : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;

    // Looked up in the fixture at each call, so nothing here outlives the f that cleanup() drops.
    MaintenanceTab *tab() { return f->page<MaintenanceTab>(); }
    // A reference into the running double: a change made through it, such as adding data_dir, is
    // what the next request is answered from.
    enginedouble::MaintenanceDouble &engine() { return f->server->data<enginedouble::MaintenanceDouble>(); }

    // Waits for the storage section to settle in the given state. The default suits a good report;
    // a test that prepares a broken one passes Error, since Data would not come and the wait would
    // run out.
    void open(kit::AsyncView::Shown what = kit::AsyncView::Shown::Data)
    {
        f->signIn();
        QVERIFY(f->show(kit::locations::settings(6)));
        QVERIFY(tab());
        QVERIFY(waitUntil([&] { return tab()->storageView()->shown() == what; }, SettingsFixture::kPatience));
    }
    void dismissSnackbar()
    {
        // Deleted at once instead of waiting for it to fade, so that a later wait for a message
        // can only be met by a new one. With no snackbar shown it does nothing.
        if (auto *shown = f->snackbar())
            delete shown;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<SettingsFixture>();
    }
    void cleanup() { f.reset(); }

    void storageSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("french");
        QTest::newRow("0") << qint64(0) << "0 B" << "0 o";
        QTest::newRow("999") << qint64(999) << "999 B" << "999 o";
        // 1023 is the last size still written in bytes. The French grouping sign is taken from
        // QLocale, so the row follows whatever separator Qt's own locale data holds.
        QTest::newRow("1023, grouped") << qint64(1023) << "1,023 B" << QLocale(QStringLiteral("fr")).toString(1023) + " o";
        // The unit changes at 1024, and from there one decimal is shown: 20480 / 1024 gives 20.0
        // KB.
        QTest::newRow("1024") << qint64(1024) << "1.0 KB" << "1,0 Ko";
        QTest::newRow("20480") << qint64(20480) << "20.0 KB" << "20,0 Ko";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB" << "1,0 Mo";
        QTest::newRow("1073741824") << qint64(1073741824) << "1.0 GB" << "1,0 Go";
    }
    void storageSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QFETCH(QString, french);
        // The vault size is sent as a fraction to show that it is cut, not rounded: 1023.9 must
        // still read 1,023 B and not tip over into 1.0 KB. The folder is expected back unchanged,
        // backslashes included.
        engine().storage = {{"database_bytes", bytes}, {"vault_bytes", double(bytes) + 0.9},
                            {"backups_bytes", bytes}, {"data_dir", "C:\\Users\\ada\\Tessaryn"}};
        open();
        QCOMPARE(tab()->storageValues(), (QStringList{shown, shown, shown, QStringLiteral("C:\\Users\\ada\\Tessaryn")}));
        // The sizes follow a change of language in place.
        text::Localization::instance().setLanguage(text::Language::French);
        // Compared straight after the switch, with no wait, so the texts must be rewritten from
        // the sizes already held and not from a new read.
        QCOMPARE(tab()->storageValues(), (QStringList{french, french, french, QStringLiteral("C:\\Users\\ada\\Tessaryn")}));
        // Put back because the first comparison of the next row expects English.
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // A report without data_dir fails inside its own section, with Retry, which reads it again;
    // the tools still work, and a successful one reads the report again.
    void failedReportStaysInItsSection()
    {
        engine().storage = {{"database_bytes", 1}, {"vault_bytes", 2}, {"backups_bytes", 3}};
        open(kit::AsyncView::Shown::Error);
        // The cast gives null when the section holds something other than an error, which is why
        // the next line tests the pointer before asking for its button.
        auto *error = qobject_cast<kit::ErrorState *>(tab()->storageView()->content());
        QVERIFY(error && error->retryButton());
        QVERIFY(tab()->optimizeButton()->isEnabled());
        engine().storage["data_dir"] = "/data";
        // Counted after the failed read, so that read is part of the base and Retry must add
        // exactly one.
        const int reads = f->count("GET", "/maintenance/storage");
        f->click(error->retryButton());
        QVERIFY(waitUntil([&] { return tab()->storageView()->shown() == kit::AsyncView::Shown::Data; }, SettingsFixture::kPatience));
        QCOMPARE(f->count("GET", "/maintenance/storage"), reads + 1);
        QCOMPARE(tab()->storageValues().last(), QStringLiteral("/data"));
        f->click(tab()->optimizeButton());
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Database optimised")); }, SettingsFixture::kPatience));
        QCOMPARE(engine().optimisations, 1);
        // One read came from Retry and one follows the optimisation, hence reads + 2. It is waited
        // for because it may come after the snackbar.
        QVERIFY(waitUntil([&] { return f->count("GET", "/maintenance/storage") == reads + 2; }, SettingsFixture::kPatience));
        QVERIFY(waitUntil([&] { return tab()->storageView()->shown() == kit::AsyncView::Shown::Data; }, SettingsFixture::kPatience));
    }

    // The integrity check reads the engine's answer: problems are shown as problems.
    void integrityCheckReadsTheAnswer()
    {
        open();
        const int shown = f->count("GET", "/maintenance/storage");
        f->click(tab()->integrityButton());
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("No problems found")); }, SettingsFixture::kPatience));
        QVERIFY(!tab()->problemsNotice()->isVisible());
        // A sound check reads the storage again; that read may land after the snackbar.
        QVERIFY(waitUntil([&] { return f->count("GET", "/maintenance/storage") == shown + 1; }, SettingsFixture::kPatience));
        dismissSnackbar();

        engine().integrityProblems = {bj::object{{"check", "foreign_keys"}, {"detail", "3 orphan rows in saved"}},
                                      bj::object{{"check", "search_index"}, {"detail", "index out of date"}}};
        // Taken only once the read caused by the sound check has been counted; otherwise that late
        // read would look like one made by the failing check.
        const int reads = f->count("GET", "/maintenance/storage");
        f->click(tab()->integrityButton());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SettingsFixture::kPatience));
        QCOMPARE(f->snackbar()->text(), QStringLiteral("The integrity check found problems."));
        QVERIFY(tab()->problemsNotice()->isVisible());
        // Each problem takes one line, written as check, colon, detail, in the order the engine
        // gave them.
        QCOMPARE(tab()->problemsNotice()->text(),
                 QStringLiteral("Problems found:\nforeign_keys: 3 orphan rows in saved\nsearch_index: index out of date"));
        // Unlike a sound check, one that finds problems leaves the storage report alone, so the
        // count has not moved.
        QCOMPARE(f->count("GET", "/maintenance/storage"), reads);

        // An answer that says nothing clear is no clean bill either.
        f->server->route("GET", QStringLiteral("/api/v1/maintenance/integrity"),
                         [](const enginedouble::Request &) { return enginedouble::Response::json(bj::object{}); });
        // The error from the previous check would satisfy errorShown() at once, before the new
        // answer came.
        dismissSnackbar();
        f->click(tab()->integrityButton());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SettingsFixture::kPatience));
        QCOMPARE(tab()->problemsNotice()->text(), QStringLiteral("Problems found:\n—"));
    }

    // Cancelled: nothing asked; saved: the engine's bytes exactly, a real archive; a
    // failed download: no file, and a file already there left as it was.
    void exportLogs()
    {
        open();
        // No path stands for a cancelled file dialog.
        f->chooseNextFile(std::nullopt);
        f->click(tab()->exportLogsButton());
        QVERIFY(waitUntil([&] { return f->fileRequests().size() == 1; }, SettingsFixture::kPatience));
        QCOMPARE(f->fileRequests().back().suggestedName, QStringLiteral("tessaryn-logs.zip"));
        // Leaves time for a request that should not come; a count taken at once would be 0 in
        // either case.
        QTest::qWait(100);
        QCOMPARE(f->count("GET", "/maintenance/logs"), 0);
        QVERIFY(!f->snackbar());

        const QString path = f->dir.filePath(QStringLiteral("support/tessaryn-logs.zip"));
        f->chooseNextFile(path);
        f->click(tab()->exportLogsButton());
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Logs exported")); }, SettingsFixture::kPatience));
        // Compared with the bytes the double served, so a change made on the way to disk shows.
        // Reading the file as a zip afterwards checks that those bytes are an archive with two
        // entries.
        QCOMPARE(fileBytes(path), engine().lastLogs);
        const auto entries = enginedouble::readZip(fileBytes(path));
        QVERIFY(entries && entries->size() == 2);
        dismissSnackbar();

        enginedouble::Fault fault;
        fault.status = 500;
        fault.code = QStringLiteral("internal_error");
        f->server->setFault("GET", QStringLiteral("/api/v1/maintenance/logs"), fault);
        // The file from the successful export serves as the earlier one: the failed download must
        // neither empty nor replace it.
        const QByteArray earlier = fileBytes(path);
        f->chooseNextFile(path);
        f->click(tab()->exportLogsButton());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SettingsFixture::kPatience));
        QCOMPARE(fileBytes(path), earlier);
        dismissSnackbar();

        const QString never = f->dir.filePath(QStringLiteral("never.zip"));
        // Set a second time because a fault is used up by the request it answers. This round uses
        // a path with no file, to see that a failure leaves none behind.
        f->server->setFault("GET", QStringLiteral("/api/v1/maintenance/logs"), fault);
        f->chooseNextFile(never);
        f->click(tab()->exportLogsButton());
        // The error is awaited first, so the file is looked for after the export has ended and not
        // while it is still running.
        QVERIFY(waitUntil([&] { return f->errorShown(); }, SettingsFixture::kPatience));
        QVERIFY(!QFile::exists(never));
    }
    // Every control a keyboard reaches has a name a screen reader says.
    void everyControlHasAName()
    {
        open();
        // The unnamed controls are listed in the failure message, so a failing run tells which
        // ones need a name.
        QVERIFY2(testing::unnamedFocusables(tab()).isEmpty(), qPrintable(testing::unnamedFocusables(tab()).join(", ")));
    }
};

QTEST_MAIN(TestMaintenanceTab)
#include "tst_maintenance_tab.moc"
