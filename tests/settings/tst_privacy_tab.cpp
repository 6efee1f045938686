// The Privacy tab against the engine double: the report's sections, the withdrawal of a
// consent, the export and re-import of personal data into real files, and the selective
// erasure with its typed word.
#include "settings/privacy_api.h"
#include "settings/privacy_tab.h"
#include "settings/selective_erasure_section.h"
#include "settings/setting_row.h"

#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"

#include "privacy_store.h"
#include "a11y_probe.h"
#include "settings_fixture.h"
#include "zip_archive.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "testsupport.h"

#include <QTest>

using namespace tsy;
using namespace tsy::settings;
using tsy::testing::SettingsFixture;
using tsy::testing::fileBytes;
using tsy::testing::waitUntil;
namespace bj = boost::json;

namespace {

// The file is closed and flushed when the QFile leaves scope, so the bytes are on disk once this
// returns and a file dialog answer may name the path at once. WriteOnly truncates, so content
// already at that path is replaced rather than added to.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each test works in the same order: change the double's report or set a fault, open() the tab,
// queue the answer for the dialog to come, click, then wait on the request log or on what the tab
// shows. A report must be changed before open(), because open() is what makes the tab read it.
// Checks that follow a click go through waitUntil, since the answer arrives while the event loop
// runs.
class TestPrivacyTab : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsFixture> f;

    // Looked up at each call instead of being kept, so it follows whatever page the fixture shows.
    // It is null until the page exists, which open() checks before the tests use it.
    PrivacyTab *tab() { return f->page<PrivacyTab>(); }
    // A reference into the fixture's server, good only while f lives. What a test writes through
    // it is what the next read of the report answers with.
    enginedouble::PrivacyDouble &privacy() { return f->server->data<enginedouble::PrivacyDouble>(); }

    // Signed in, on the Privacy tab, the report shown.
    void open()
    {
        // Signing in comes first, as the tab is shown for a signed-in user and its report is read
        // from the engine.
        f->signIn();
        QVERIFY(f->show(kit::locations::settings(2)));
        QVERIFY(tab());
        // The page exists before its report has arrived. Waiting for the Data state is what lets
        // the tests read labels, rows and buttons straight after open() without a wait of their
        // own.
        QVERIFY(waitUntil([&] { return tab()->view()->shown() == kit::AsyncView::Shown::Data; }, SettingsFixture::kPatience));
    }
    // The texts of the shown section's labels, in order.
    QStringList labelTexts(QWidget *section)
    {
        // Visibility is asked relative to the section, so a label hidden inside it is left out
        // whatever the state of the window around it. Texts of one character are dropped too: a
        // lone "—" would never be in the list, while "Skills: 0" is.
        QStringList texts;
        for (QLabel *label : section->findChildren<QLabel *>())
            if (label->isVisibleTo(section) && !label->text().isEmpty() && label->text().size() > 1)
                texts << label->text();
        return texts;
    }
    QList<SettingRow *> rowsOf(QWidget *section)
    {
        // Hidden rows are skipped because the tests compare the size of this list and index into
        // it; a row kept but not shown would shift both.
        QList<SettingRow *> rows;
        for (SettingRow *row : section->findChildren<SettingRow *>())
            if (row->isVisibleTo(section))
                rows << row;
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture for each test and each data row, so request counts start afresh and a
        // changed report or a fault left unused does not reach the next one.
        f = std::make_unique<SettingsFixture>();
    }
    void cleanup()
    {
        // Qt Test calls cleanup() after a failed test as well, so the old fixture is gone before
        // init() builds the next.
        f.reset();
    }

    // A report without "stored" or "vault_bytes" counts everything as none.
    void missingCountsShowZeros()
    {
        // The whole report is replaced, not one key of it: only an empty consents list remains, so
        // every count below has to come from a missing value.
        privacy().report = {{"consents", bj::array{}}};
        open();
        const QStringList items = labelTexts(tab()->storedSection());
        // contains() on a string list compares whole texts, so "Saved: 0" must be a label's
        // complete text. The line is also passed as the failure message, which tells which count
        // was wrong.
        for (const char *line : {"Education: 0", "Experience: 0", "Skills: 0", "Searches: 0", "Cached opportunities: 0",
                                 "Saved: 0", "Attached documents: 0", "Generated documents: 0", "Notifications: 0",
                                 "Encrypted documents: 0 B"})
            QVERIFY2(items.contains(QLatin1String(line)), line);
    }

    // The seeded report's counts, those of the profile read inside stored.profile.

    void storedCountsAreRead()
    {
        open();
        // Nothing is changed in the report here, so these numbers are the double's own seed and
        // have to be altered together with it.
        const QStringList items = labelTexts(tab()->storedSection());
        QVERIFY(items.contains(QStringLiteral("Education: 2")));
        QVERIFY(items.contains(QStringLiteral("Skills: 11")));
        QVERIFY(items.contains(QStringLiteral("Cached opportunities: 320")));
        QVERIFY(items.contains(QStringLiteral("Encrypted documents: 3.2 MB")));
        // French writes its space before the colon, its own unit and its decimal comma.
        text::Localization::instance().setLanguage(text::Language::French);
        // The language changes while the tab is open and no new open() follows, so the labels must
        // be written again in place. The lambda collects the labels anew at each try and keeps no
        // pointer to one that may have been replaced.
        QVERIFY(waitUntil([&] { return labelTexts(tab()->storedSection()).contains(QStringLiteral("Formation : 2")); }));
        QVERIFY(labelTexts(tab()->storedSection()).contains(QStringLiteral("Documents chiffrés : 3,2 Mo")));
    }

    void disclosures_data()
    {
        QTest::addColumn<QString>("disclosures"); // JSON list
        // An empty list here means more than no rows: disclosures() then also requires the
        // "noDisclosure" label to be there.
        QTest::addColumn<QStringList>("rows");    // title | text of each disclosure row
        QTest::newRow("none") << "[]" << QStringList{};
        // The size is counted in units of 1024: 2048 bytes / 1024 gives "2.0 KB".
        QTest::newRow("a date that does not parse is shown as it came")
            << R"([{"recipient":"Cloud AI","data_category":"profile","disclosed_at":"last tuesday","byte_count":2048}])"
            << QStringList{"Cloud AI — profile|last tuesday · 2.0 KB"};
        QTest::newRow("nothing but the recipient") << R"([{"recipient":"Mail relay"}])"
                                                   << QStringList{"Mail relay — |— · 0 B"};
    }
    void disclosures()
    {
        QFETCH(QString, disclosures);
        QFETCH(QStringList, rows);
        // Only this key is replaced; the rest of the seeded report stays, so the tab is otherwise
        // filled as usual.
        privacy().report["disclosures"] = bj::parse(disclosures.toStdString());
        open();
        QWidget *section = tab()->disclosuresSection();
        auto *none = section->findChild<QLabel *>(QStringLiteral("noDisclosure"));
        // Checks both directions at once: the label must exist when no row is expected and must be
        // absent when there is one.
        QCOMPARE(none != nullptr, rows.isEmpty());
        if (none)
            QCOMPARE(none->text(), QStringLiteral("No personal data has been sent to a third party."));
        const QList<SettingRow *> shown = rowsOf(section);
        // One more than the disclosures, for the telemetry row: no disclosure gives 1 row, one
        // gives 2. QCOMPARE leaves the test when the sizes differ, so shown[i] and shown.last()
        // below stay in range.
        QCOMPARE(shown.size(), rows.size() + 1);
        // Title and text are joined with "|" to match the single string of the data column, so one
        // comparison covers both halves of a row.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(testing::shownText(shown[i]->title()) + QLatin1Char('|') + testing::shownText(shown[i]->text()), rows[i]);
        // The telemetry line is always the last row.
        QCOMPARE(shown.last()->objectName(), QStringLiteral("noTelemetry"));
        QCOMPARE(shown.last()->title(), QStringLiteral("No telemetry: Tessaryn sends no usage statistics."));
    }

    void consents_data()
    {
        QTest::addColumn<QString>("consent"); // JSON object
        // Whether a Withdraw button is expected. It does not simply follow "granted": the terms
        // and the privacy policy are granted and still have none.
        QTest::addColumn<bool>("withdraw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text"); // with the date as it came when it does not parse
        // The number 1 is taken like true, so the button is there. The purpose is turned into a
        // readable title, and the target and the date are joined with " · ".
        QTest::newRow("granted as 1 counts as granted")
            << R"({"id":"a","purpose":"profile_to_ai","target":"Cloud AI","granted":1,"granted_at":"someday"})" << true
            << "Processing by an AI service" << "Cloud AI · someday";
        QTest::newRow("terms of use keep no Withdraw")
            << R"({"id":"t","purpose":"terms","granted":true})" << false << "Terms of use" << "—";
        QTest::newRow("privacy policy keeps no Withdraw")
            << R"({"id":"p","purpose":"privacy_policy","granted":true})" << false << "Privacy" << "—";
        // With no target the text starts at the grant date, and the withdrawal date is added after
        // it. A consent no longer granted offers no Withdraw.
        QTest::newRow("a withdrawn consent tells when")
            << R"({"id":"s","purpose":"sync","granted":false,"granted_at":"then","revoked_at":"later"})" << false
            << "Synchronisation" << "then · withdrawn on later";
        // Pairs with the first row: 1 is accepted as granted, 2 is not, so a test for any non-zero
        // number would fail here. The purpose has no title of its own and is shown as it came.
        QTest::newRow("granted as 2 is not granted") << R"({"id":"x","purpose":"newsletter","granted":2})" << false
                                                     << "newsletter" << "—";
    }
    void consents()
    {
        QFETCH(QString, consent);
        QFETCH(bool, withdraw);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The seeded consents are replaced by this single one, which is why exactly one row is
        // expected and rows[0] can only be the consent under test.
        privacy().report["consents"] = bj::array{bj::parse(consent.toStdString())};
        open();
        const QList<SettingRow *> rows = rowsOf(tab()->consentsSection());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]->title(), title);
        QCOMPARE(testing::shownText(rows[0]->text()), text);
        // The id is read back from the row's own JSON, so it cannot drift from the consent sent.
        // Every data row therefore needs an "id" string; at() and as_string() throw without one.
        const QString id = QString::fromStdString(std::string(bj::parse(consent.toStdString()).at("id").as_string()));
        QCOMPARE(tab()->withdrawButton(id) != nullptr, withdraw);
    }

    // Withdraw sends the revoke for that consent, then the report is read again.
    void withdrawRevokesAndReadsAgain()
    {
        open();
        // Counted after open(), so the tab's first read is already in the number and the read
        // after the withdrawal makes it reads + 1.
        const int reads = f->count("GET", "/privacy");
        QPushButton *withdraw = tab()->withdrawButton(QStringLiteral("c-ai"));
        QVERIFY(withdraw);
        QTest::mouseClick(withdraw, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("GET", "/privacy") == reads + 1; }, SettingsFixture::kPatience));
        // Needs no wait: the new read is expected only after the revoke, so once that read is in
        // the log the POST must be there too. Comparing with 1 also rules out a revoke sent twice.
        QCOMPARE(f->count("POST", "/privacy/consents/c-ai/revoke"), 1);
        // The request is logged before the tab has shown its answer, so the button's going is
        // waited for separately from the count above.
        QVERIFY(waitUntil([&] { return !tab()->withdrawButton(QStringLiteral("c-ai")); }, SettingsFixture::kPatience));
        // The row is found by its object name, "consent:" and the id. It may be missing for a
        // moment while the rows are renewed, hence the null check, and a hidden row does not
        // count.
        QVERIFY(waitUntil([&] {
            auto *row = tab()->consentsSection()->findChild<SettingRow *>(QStringLiteral("consent:c-ai"));
            return row && row->isVisibleTo(tab()) && row->text().contains(QStringLiteral("withdrawn on "));
        }, SettingsFixture::kPatience));
    }

    // A refused withdrawal is told, the consent stays as shown and nothing is read again.
    void refusedWithdrawalIsTold()
    {
        open();
        enginedouble::Fault fault;
        fault.status = 503;
        fault.code = QStringLiteral("engine_busy");
        // Faults are set on the full route with its {id} placeholder, while count() takes the
        // short path with the real id, as in the test above.
        f->server->setFault("POST", QStringLiteral("/api/v1/privacy/consents/{id}/revoke"), fault);
        const int reads = f->count("GET", "/privacy");
        QTest::mouseClick(tab()->withdrawButton(QStringLiteral("c-ai")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->snackbar() && f->snackbar()->kind() == kit::Snackbar::Kind::Error; }, SettingsFixture::kPatience));
        // Compared once the error is on screen, when the refusal has been handled; a read made on
        // failure would show as one more.
        QCOMPARE(f->count("GET", "/privacy"), reads);
        QVERIFY(tab()->withdrawButton(QStringLiteral("c-ai")));
    }

    // The id reaches the engine as one path segment; an empty id sends nothing and is told.
    void consentIdIsOnePathSegment()
    {
        // A space, "?" and "#" would break an unescaped URL: "?" would start the query and "#" the
        // fragment, cutting the path after "c ai". The second consent has no id at all, which
        // gives the empty one used further down.
        privacy().report["consents"] = bj::array{
            bj::object{{"id", "c ai?x#1"}, {"purpose", "cv_parsing_ai"}, {"granted", true}},
            bj::object{{"purpose", "sync"}, {"granted", true}}};
        open();
        QTest::mouseClick(tab()->withdrawButton(QStringLiteral("c ai?x#1")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->count("POST", "/privacy/consents/c ai?x#1/revoke") == 1; }, SettingsFixture::kPatience));
        QVERIFY(waitUntil([&] { return !tab()->withdrawButton(QStringLiteral("c ai?x#1")); }, SettingsFixture::kPatience));
        // Taken only after the first withdrawal's new read has been shown, so no late request of
        // that one can be mistaken for one sent with the empty id.
        const int afterRead = int(f->server->requests().size());
        QTest::mouseClick(tab()->withdrawButton(QString()), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->snackbar() && f->snackbar()->kind() == kit::Snackbar::Kind::Error; }, SettingsFixture::kPatience));
        // Compares the number of all requests, not those of one path, so a revoke sent to a
        // malformed address would be caught as well.
        QCOMPARE(int(f->server->requests().size()), afterRead);
    }

    // Ticked in order, a kind unticked and ticked again going to the end; success empties
    // the ticks, says so and reads the report again.
    void erasureSendsTheKindsInTheOrderTicked()
    {
        open();
        // This pointer is used again after the report has been read a second time, so the section
        // has to stay the same object across a read.
        SelectiveErasureSection *erasure = tab()->erasureSection();
        QVERIFY(!erasure->eraseButton()->isEnabled());
        // The list goes [notifications], then [notifications, search_history], then
        // [search_history] as the first is unticked, then [search_history, notifications] as it is
        // ticked again.
        for (const char *kind : {"notifications", "search_history", "notifications", "notifications"})
            erasure->kindBox(QLatin1String(kind))->click();
        QCOMPARE(erasure->chosenKinds(), (QStringList{"search_history", "notifications"}));
        QVERIFY(erasure->eraseButton()->isEnabled());
        const int reads = f->count("GET", "/privacy");
        // The answer is queued before the click, because the click is what opens the dialog that
        // uses it.
        f->confirmNextWith(QStringLiteral("ERASE"));
        QTest::mouseClick(erasure->eraseButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Data erased")); }, SettingsFixture::kPatience));
        // The whole list of bodies is compared, so a second request would fail too. Order counts
        // in the "kinds" array but not among the keys of a JSON object.
        QCOMPARE(f->bodies("POST", "/privacy/erase"),
                 std::vector<bj::value>{bj::parse(R"({"kinds":["search_history","notifications"],"confirmation":"ERASE"})")});
        QVERIFY(waitUntil([&] { return f->count("GET", "/privacy") == reads + 1; }, SettingsFixture::kPatience));
        QVERIFY(erasure->chosenKinds().isEmpty());
        // The boxes are checked besides chosenKinds(), since the list could be emptied while a box
        // still showed its tick.
        QVERIFY(!erasure->kindBox(QStringLiteral("notifications"))->isChecked());
        QVERIFY(!erasure->eraseButton()->isEnabled());
        QVERIFY(waitUntil([&] { return labelTexts(tab()->storedSection()).contains(QStringLiteral("Notifications: 0")); },
                          SettingsFixture::kPatience));
    }

    // Cancelling sends nothing; a refusal keeps the ticks and is told.
    void erasureCancelledOrRefused()
    {
        open();
        SelectiveErasureSection *erasure = tab()->erasureSection();
        erasure->kindBox(QStringLiteral("logs"))->click();
        // nullopt stands for a cancelled dialog, as opposed to a typed word.
        f->confirmNextWith(std::nullopt);
        QTest::mouseClick(erasure->eraseButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }, SettingsFixture::kPatience));
        QTest::qWait(100); // time for a request that should not come
        QCOMPARE(f->count("POST", "/privacy/erase"), 0);

        enginedouble::Fault fault;
        fault.status = 500;
        fault.code = QStringLiteral("internal_error");
        f->server->setFault("POST", QStringLiteral("/api/v1/privacy/erase"), fault);
        // "logs" is not ticked again: the click below works only if the cancelled attempt left the
        // tick and the button as they were.
        f->confirmNextWith(QStringLiteral("ERASE"));
        QTest::mouseClick(erasure->eraseButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->snackbar() && f->snackbar()->kind() == kit::Snackbar::Kind::Error; }, SettingsFixture::kPatience));
        QCOMPARE(erasure->chosenKinds(), QStringList{QStringLiteral("logs")});
        QVERIFY(erasure->eraseButton()->isEnabled());
    }

    void importSnackbar_data()
    {
        QTest::addColumn<int>("saved"); // -1: the answer has no "saved"
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("message");
        QTest::newRow("0 en") << 0 << false << "Import complete";
        QTest::newRow("1 en") << 1 << false << "Import complete: 1 tracked opportunity";
        QTest::newRow("5 en") << 5 << false << "Import complete: 5 tracked opportunities";
        QTest::newRow("0 fr") << 0 << true << "Import terminé";
        QTest::newRow("1 fr") << 1 << true << "Import terminé : 1 opportunité suivie";
        QTest::newRow("5 fr") << 5 << true << "Import terminé : 5 opportunités suivies";
        QTest::newRow("no count in the answer") << -1 << false << "Import complete";
    }
    void importSnackbar()
    {
        QFETCH(int, saved);
        QFETCH(bool, french);
        QFETCH(QString, message);
        bj::array items;
        // At least two items are made even for smaller counts, so that 0 and 1 can be cut from the
        // front of the list and the case without a count still sends a file that holds something.
        for (int i = 0; i < std::max(saved, 2); ++i)
            items.push_back(bj::object{{"opportunity_id", i}});
        const QString path = f->dir.filePath(QStringLiteral("my export.json"));
        // For 1, two items are built and the first is written; for 5, all five; for 0, none. With
        // -1 the whole list of two goes in and begin() + saved is never worked out.
        writeFile(path, QByteArray::fromStdString(bj::serialize(bj::object{{"saved", saved < 0 ? items : bj::array(items.begin(), items.begin() + saved)}})));
        privacy().omitSavedCount = saved < 0;
        open();
        // Changed after the tab is shown and before the click, so the message has to follow the
        // language in use when the import ends.
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        f->chooseNextFile(path);
        QTest::mouseClick(tab()->importButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->snackbarSays(message); }, SettingsFixture::kPatience));
        // The engine is given the file's name alone, its space kept, and not the folder it came
        // from.
        QCOMPARE(privacy().lastImportName, QStringLiteral("my export.json"));
        QCOMPARE(f->fileRequests().back().mode, kit::FileDialogRequest::Mode::openExisting);
        QVERIFY(f->fileRequests().back().nameFilter.contains(QStringLiteral("*.json")));
    }

    // Cancelled: nothing asked of the engine; saved: the engine's bytes exactly, a real
    // archive; a failed download: no file, and a file already there left as it was.
    void exportPersonalData()
    {
        open();
        f->chooseNextFile(std::nullopt);
        QTest::mouseClick(tab()->exportButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->fileRequests().size() == 1; }, SettingsFixture::kPatience));
        QCOMPARE(f->fileRequests().back().suggestedName, QStringLiteral("tessaryn-mes-donnees.zip"));
        QCOMPARE(f->fileRequests().back().mode, kit::FileDialogRequest::Mode::save);
        // A pause for a request that should not come: an absence cannot be waited for, and an
        // immediate check would pass even if one were about to be sent.
        QTest::qWait(100);
        QCOMPARE(f->count("POST", "/exports/personal-data"), 0);
        QVERIFY(!f->snackbar());

        const QString path = f->dir.filePath(QStringLiteral("out/mes-donnees.zip"));
        f->chooseNextFile(path);
        QTest::mouseClick(tab()->exportButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Export saved")); }, SettingsFixture::kPatience));
        // Compared byte for byte with what the double sent, so a text-mode write or a cut file
        // would fail. Reading the archive back then shows that those bytes open as a zip with
        // something in it.
        QCOMPARE(fileBytes(path), privacy().lastExport);
        const auto entries = enginedouble::readZip(fileBytes(path));
        QVERIFY(entries && !entries->empty());

        const QString kept = f->dir.filePath(QStringLiteral("kept.zip"));
        writeFile(kept, "earlier export");
        const QString never = f->dir.filePath(QStringLiteral("never.zip"));
        enginedouble::Fault fault;
        fault.status = 500;
        fault.code = QStringLiteral("internal_error");
        // One fault for each of the two targets in the loop; with only one, the second export
        // would succeed and write never.zip.
        fault.count = 2;
        f->server->setFault("POST", QStringLiteral("/api/v1/exports/personal-data"), fault);
        for (const QString &target : {kept, never}) {
            f->chooseNextFile(target);
            QTest::mouseClick(tab()->exportButton(), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return f->snackbar() && f->snackbar()->kind() == kit::Snackbar::Kind::Error; }, SettingsFixture::kPatience));
            // The first round's error must be gone before the second click, or the second wait
            // would be met by the old snackbar. deleteLater() acts only when the event loop runs,
            // so its going is waited for.
            f->snackbar()->deleteLater();
            QVERIFY(waitUntil([&] { return !f->snackbar(); }, SettingsFixture::kPatience));
        }
        QCOMPARE(fileBytes(kept), QByteArray("earlier export"));
        QVERIFY(!QFile::exists(never));
    }
    // Every control a keyboard reaches has a name a screen reader says.
    void everyControlHasAName()
    {
        open();
        // The names of the offending controls are joined into the failure message, so a failed run
        // says which ones to name.
        QVERIFY2(testing::unnamedFocusables(tab()).isEmpty(), qPrintable(testing::unnamedFocusables(tab()).join(", ")));
    }
};

QTEST_MAIN(TestPrivacyTab)
#include "tst_privacy_tab.moc"
