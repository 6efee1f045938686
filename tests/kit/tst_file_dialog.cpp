// The file dialog as a user meets it: Qt's own widget dialog (no answer given in its
// place), a path typed into its name field and its button pressed, through the screens
// that save and open files; where each kind of file starts; the kind of a request; and
// the file name made from a title.
#include "drafts_fixture.h"
#include "saved_fixture.h"
#include "saved_lists_double.h"

#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "tracking/documents_card.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using tsy::testing::DraftsFixture;
using tsy::testing::SavedFixture;
using tsy::testing::TrackingFixture;

namespace {

// Where a dialog starts when no folder was used yet for its kind.
QString firstStartFolder()
{
    // writableLocation() may return an empty string or name a folder that was not created. In both
    // cases the home folder is expected, in line with the last two rows of startFolder_data().
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Resolves symbolic links, so that two spellings of the same folder compare equal. A path that
// does not exist gives an empty string, so the folder has to be there when it is compared.
QString canonical(const QString &folder) { return QFileInfo(folder).canonicalFilePath(); }

// A file that cannot be opened reads as empty, so a comparison with non-empty expected bytes fails
// instead of stopping the test here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the dialog showed when it opened.
struct Seen {
    QString folder;
    QString typedName;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
};
// The callback keeps a reference to the given Seen, which must therefore outlive the dialog. It
// has to run before the path is typed, or typedName would hold the test's path and not the
// proposed name.
std::function<void(QFileDialog *)> record(Seen &seen)
{
    return [&seen](QFileDialog *dialog) {
        seen.folder = canonical(dialog->directory().absolutePath());
        // "fileNameEdit" is the object name of the name field in Qt's widget dialog. A native
        // dialog has no such child and the null result would be dereferenced, so tests that pass
        // record() first call useRealFileDialog().
        seen.typedName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        seen.mode = dialog->acceptMode();
    };
}

// No file dialog is left once its answer was read.
bool fileDialogsFreed(QWidget *window)
{
    // findChildren() searches the whole tree below the window, so a dialog parented to an inner
    // widget counts as well. The check is polled because the dialog may still be there when its
    // answer has just been read.
    return testing::waitUntil([window] { return window->findChildren<QFileDialog *>().isEmpty(); }, 10000);
}

} // namespace

class TestFileDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set once for the whole process, before a test function builds its fixture, so that times
        // do not follow the zone of the machine.
        qputenv("TZ", "Europe/Paris");
        shell::AppFrame::setAnimationsEnabled(false);
    }

    // Saving the calendar: the dialog proposes "tessaryn.ics", the typed path gets the
    // engine's file, and the next .ics dialog starts in that folder; Cancel there sends nothing.
    void calendarSavedThroughTheDialog()
    {
        SavedFixture f;
        f.useRealFileDialog();
        QVERIFY(f.showSaved(2));
        // The folder has to exist before the path is typed, since the export is written into it
        // and the second dialog is expected to start there.
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("exports")));
        const QString path = f.dir.filePath(QStringLiteral("exports/my calendar.ics"));
        Seen first;
        // The answer is queued before the click, because the click is what leads to the dialog.
        f.answerNextFileDialog(path, record(first));
        f.calendar()->exportButton()->click();
        // Waiting for the snackbar lets the dialog, the engine's answer and the write finish. The
        // checks on first and on the file's bytes depend on that.
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Export saved"), 10000);
        QCOMPARE(first.mode, QFileDialog::AcceptSave);
        QCOMPARE(first.typedName, QStringLiteral("tessaryn.ics"));
        QCOMPARE(first.folder, canonical(firstStartFolder()));
        // The expected bytes are built from the fixture's own tracking and search state, so the
        // file is compared with what the engine double gives for the same data. They are optional,
        // hence the check before they are dereferenced.
        const auto answer = enginedouble::calendarIcsAnswer(f.tracking(), f.search());
        QVERIFY(answer.bytes);
        QCOMPARE(readAll(path), *answer.bytes);
        QVERIFY(fileDialogsFreed(f.window));

        Seen second;
        // std::nullopt stands for Cancel. The callback still runs, so the start folder can be read
        // from a dialog that is dismissed.
        f.answerNextFileDialog(std::nullopt, record(second));
        f.calendar()->exportButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
        QVERIFY(fileDialogsFreed(f.window));
        QCOMPARE(second.folder, canonical(f.dir.filePath(QStringLiteral("exports"))));
        // A request that should not come cannot be waited for, so a wrong one gets 100 ms to show
        // up. The count of 1 below is the request of the first export.
        QTest::qWait(100);
        QCOMPARE(f.count("GET", QStringLiteral("/applications/calendar.ics")), 1);
        QVERIFY(f.calendar()->exportButton()->isEnabled());
    }

    // Attaching a file: the file chosen in the open dialog reaches the engine.
    void fileAttachedThroughTheDialog()
    {
        TrackingFixture f;
        f.useRealFileDialog();
        auto *view = f.showSheet(QStringLiteral("saved-1"));
        QVERIFY(view);
        const QString path = f.dir.filePath(QStringLiteral("offer letter.pdf"));
        {
            // The inner scope closes the file, which flushes its bytes to disk before the attach
            // button makes the application read it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 the offer");
        }
        Seen seen;
        f.answerNextFileDialog(path, record(seen));
        // Two answers are queued before the click: the path for the file dialog, then the label
        // for the prompt that follows it.
        f.answerNextPrompt(QStringLiteral("Offer"));
        view->documentsCard()->attachButton()->click();
        const QString documents = QStringLiteral("/saved/saved-1/documents");
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", documents), 1, 10000);
        QCOMPARE(seen.mode, QFileDialog::AcceptOpen);
        QCOMPARE(seen.folder, canonical(firstStartFolder()));
        const auto request = f.received("POST", documents).first();
        // The file name has to reach the multipart body with its space intact, and the file's
        // content unchanged.
        QVERIFY(request.body.contains("filename=\"offer letter.pdf\""));
        QVERIFY(request.body.contains("%PDF-1.4 the offer"));
        QVERIFY(fileDialogsFreed(f.window));
    }

    // Cancelling the open dialog asks nothing more (no label prompt) and sends nothing.
    void attachCancelledAtTheDialog()
    {
        TrackingFixture f;
        f.useRealFileDialog();
        auto *view = f.showSheet(QStringLiteral("saved-1"));
        QVERIFY(view);
        f.answerNextFileDialog(std::nullopt);
        view->documentsCard()->attachButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.pending(), 0, 10000);
        QVERIFY(fileDialogsFreed(f.window));
        QTest::qWait(100);
        // The list holds the dialogs that took an answer, in order. A label prompt shown after
        // Cancel would add a second entry.
        QCOMPARE(f.dialogs.answered(), QStringList{QStringLiteral("QFileDialog")});
        QCOMPARE(f.count("POST", QStringLiteral("/saved/saved-1/documents")), 0);
    }

    // A draft is proposed under its title, made fit for a file name.
    void draftExportedUnderItsTitle()
    {
        DraftsFixture f;
        f.useRealFileDialog();
        const QString id = f.makeDraft(QStringLiteral("saved-1"));
        // The title carries three characters that are refused in file names. ":", "/" and "?" each
        // become "-", which gives "Cover letter- Analyst H-F-" before the extension is added.
        f.drafts().setDocumentKeys(id, boost::json::object{{"title", "Cover letter: Analyst H/F?"}});
        QVERIFY(f.showSheet(QStringLiteral("saved-1")));
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        // The typed name differs from the proposed one on purpose: the proposal is checked through
        // seen.typedName, and the bytes at the path that was typed instead.
        const QString path = f.dir.filePath(QStringLiteral("letter.docx"));
        Seen seen;
        f.answerNextFileDialog(path, record(seen));
        editor->exportButton(QStringLiteral("docx"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.editorSnackbar(), QStringLiteral("Export saved"), 10000);
        QCOMPARE(seen.typedName, QStringLiteral("Cover letter- Analyst H-F-.docx"));
        QCOMPARE(readAll(path), f.drafts().lastExport());
    }

    // Each kind of file starts in the folder last saved in for it; another kind does not.
    void startFolderKeptPerKind()
    {
        TrackingFixture f;
        f.useRealFileDialog();
        QVERIFY(f.show(kit::locations::saved()));
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("sheets")));
        // Calls the dialog provider directly, without a screen, and runs the task until the dialog
        // is answered. An answer must be queued before each call. The request has no name filter,
        // so its kind comes from the extension of the suggested name.
        const auto ask = [&f](QString suggested) {
            kit::FileDialogRequest request;
            request.mode = kit::FileDialogRequest::Mode::save;
            request.suggestedName = suggested;
            return testing::run(f.container->read(kit::fileDialogProvider)(f.window, request));
        };
        f.answerNextFileDialog(f.dir.filePath(QStringLiteral("sheets/a.csv")));
        QCOMPARE(ask(QStringLiteral("results.csv")), std::optional<QString>(f.dir.filePath(QStringLiteral("sheets/a.csv"))));
        // writeFileAtomically() gives a false value on success and an error otherwise. This write
        // is what makes "sheets" the folder remembered for .csv files; choosing the path is not
        // enough.
        QVERIFY(!kit::writeFileAtomically(f.dir.filePath(QStringLiteral("sheets/a.csv")), "id;title\n"));
        Seen ics;
        Seen csv;
        f.answerNextFileDialog(std::nullopt, record(ics));
        QCOMPARE(ask(QStringLiteral("tessaryn.ics")), std::optional<QString>());
        f.answerNextFileDialog(std::nullopt, record(csv));
        // The upper-case extension belongs to the same kind as "results.csv", so this dialog has
        // to start in "sheets".
        QCOMPARE(ask(QStringLiteral("other.CSV")), std::optional<QString>());
        QCOMPARE(ics.folder, canonical(firstStartFolder()));
        QCOMPARE(csv.folder, canonical(f.dir.filePath(QStringLiteral("sheets"))));
        // A remembered folder that is gone: the first folder again.
        QVERIFY(QDir(f.dir.filePath(QStringLiteral("sheets"))).removeRecursively());
        // record() overwrites the three fields of csv, so the folder compared below comes from
        // this dialog and not from the previous one.
        f.answerNextFileDialog(std::nullopt, record(csv));
        QCOMPARE(ask(QStringLiteral("again.csv")), std::optional<QString>());
        QCOMPARE(csv.folder, canonical(firstStartFolder()));
    }

    // A save dialog's folder is offered again only once the chosen file was written there:
    // a write that failed (a folder in the way of the file) or none at all (the export
    // never came) leaves the folder used before.
    void saveFolderKeptOnceWritten_data()
    {
        // nextFolder is where the third .csv dialog has to start. "sheets" was written to first,
        // so it stays the answer unless the write into "other" succeeds.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("nextFolder");
        QTest::newRow("written") << "written" << "other";
        QTest::newRow("a folder in the way") << "folder" << "sheets";
        QTest::newRow("never written") << "none" << "sheets";
    }
    void saveFolderKeptOnceWritten()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, nextFolder);
        TrackingFixture f;
        f.useRealFileDialog();
        QVERIFY(f.show(kit::locations::saved()));
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("sheets")));
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("other")));
        const auto ask = [&f](QString suggested) {
            kit::FileDialogRequest request;
            request.mode = kit::FileDialogRequest::Mode::save;
            request.suggestedName = suggested;
            return testing::run(f.container->read(kit::fileDialogProvider)(f.window, request));
        };
        const QString first = f.dir.filePath(QStringLiteral("sheets/a.csv"));
        f.answerNextFileDialog(first);
        QCOMPARE(ask(QStringLiteral("results.csv")), std::optional<QString>(first));
        // Sets the starting point for the three rows: "sheets" is remembered because this write
        // succeeded.
        QVERIFY(!kit::writeFileAtomically(first, "id;title\n"));

        const QString second = f.dir.filePath(QStringLiteral("other/b.csv"));
        f.answerNextFileDialog(second);
        QCOMPARE(ask(QStringLiteral("results.csv")), std::optional<QString>(second));
        // The "none" outcome takes neither branch: the path was chosen and nothing was written to
        // it.
        if (outcome == QLatin1String("written")) {
            QVERIFY(!kit::writeFileAtomically(second, "id;title\n"));
        } else if (outcome == QLatin1String("folder")) {
            // Creates a folder named b.csv, which a file cannot replace, so the write has to
            // report an error.
            QVERIFY(QDir().mkpath(second));
            QVERIFY(kit::writeFileAtomically(second, "id;title\n"));
        }
        Seen next;
        f.answerNextFileDialog(std::nullopt, record(next));
        QCOMPARE(ask(QStringLiteral("again.csv")), std::optional<QString>());
        QCOMPARE(next.folder, canonical(f.dir.filePath(nextFolder)));
        // Another kind never waited for that write.
        Seen ics;
        f.answerNextFileDialog(std::nullopt, record(ics));
        QCOMPARE(ask(QStringLiteral("tessaryn.ics")), std::optional<QString>());
        QCOMPARE(ics.folder, canonical(firstStartFolder()));
    }

    // The order of preference is the recent folder, then the documents folder, then home. The
    // first two count only if they exist and are folders; "gone" and "missing" are deliberately
    // not created.
    void startFolder_data()
    {
        QTest::addColumn<QString>("recent");    // relative to the temporary folder; "-" for none
        QTest::addColumn<QString>("documents"); // the same; "" for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("the recent folder") << "recent" << "documents" << "recent";
        QTest::newRow("no recent folder") << "-" << "documents" << "documents";
        QTest::newRow("a recent folder gone") << "gone" << "documents" << "documents";
        QTest::newRow("a recent file, not a folder") << "file.txt" << "documents" << "documents";
        QTest::newRow("no documents folder") << "-" << "missing" << "home";
        QTest::newRow("no documents location") << "-" << "" << "home";
    }
    void startFolder()
    {
        QFETCH(QString, recent);
        QFETCH(QString, documents);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("recent"));
        QDir(dir.path()).mkpath(QStringLiteral("documents"));
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        QFile file(dir.filePath(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty name has to stay empty. filePath("") would name the temporary folder itself,
        // which exists, and the "no documents location" row would then test something else.
        const auto at = [&dir](const QString &relative) { return relative.isEmpty() ? QString() : dir.filePath(relative); };
        const std::optional<QString> remembered = recent == QLatin1String("-") ? std::nullopt : std::optional<QString>(at(recent));
        QCOMPARE(kit::startFolder(remembered, at(documents), at(QStringLiteral("home"))), at(expected));
    }

    void fileKind_data()
    {
        QTest::addColumn<QString>("suggestedName");
        QTest::addColumn<QString>("nameFilter");
        QTest::addColumn<QString>("kind");
        QTest::newRow("a suggested name") << "tessaryn-resultats.csv" << "" << "csv";
        QTest::newRow("upper case") << "Report.PDF" << "" << "pdf";
        QTest::newRow("the name before the filter") << "cv.pdf" << "PDF (*.pdf)" << "pdf";
        QTest::newRow("a filter") << "" << "Tessaryn (*.tsybak)" << "tsybak";
        // Extensions are gathered from the filters, lower-cased, sorted and joined with spaces:
        // txt, PNG and pdf give "pdf png txt". The order in which a filter lists them therefore
        // does not change the kind.
        QTest::newRow("a filter of several, in any order") << "" << "Files (*.txt *.PNG);;PDF (*.pdf)" << "pdf png txt";
        QTest::newRow("any file") << "" << "" << "";
        QTest::newRow("a name without extension") << "README" << "" << "";
    }
    void fileKind()
    {
        QFETCH(QString, suggestedName);
        QFETCH(QString, nameFilter);
        QFETCH(QString, kind);
        kit::FileDialogRequest request;
        request.nameFilter = nameFilter;
        request.suggestedName = suggestedName;
        QCOMPARE(kit::fileKindOf(request), kind);
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("name");
        QTest::newRow("as it is") << QString::fromUtf8("Lettre de motivation — Analyste") << QString::fromUtf8("Lettre de motivation — Analyste");
        QTest::newRow("separators") << "CV a/b\\c" << "CV a-b-c";
        QTest::newRow("refused characters") << "a:b*c?d\"e<f>g|h" << "a-b-c-d-e-f-g-h";
        // A control character counts as a space and a run of them as one: the tab gives one space,
        // the two newlines one, the three spaces one. The final \x01 is trimmed off.
        QTest::newRow("controls and runs of spaces") << "a\tb\n\nc   d\x01" << "a b c d";
        QTest::newRow("leading and trailing dots and spaces") << " ..hidden. . " << "hidden";
        // Once dots and spaces are trimmed nothing is left, so the fallback passed as second
        // argument is used.
        QTest::newRow("nothing left") << " ... " << "document";
        QTest::newRow("empty") << "" << "document";
        QTest::newRow("a reserved name") << "con" << "con_";
        // The underscore goes before the dot, not at the end, because Windows treats a device name
        // followed by an extension as the device too.
        QTest::newRow("a reserved name with a dot") << "LPT1.old" << "LPT1_.old";
        QTest::newRow("a name that only starts like one") << "Console" << "Console";
        QTest::newRow("too long") << QString(130, QLatin1Char('x')) << QString(120, QLatin1Char('x'));
        // The emoji takes two UTF-16 units, the 120th and 121st. Cutting at 120 would leave half a
        // pair, so the whole character goes and 119 units remain.
        QTest::newRow("too long, a pair not split") << QString(119, QLatin1Char('x')) + QString::fromUtf8("😀 end")
                                                   << QString(119, QLatin1Char('x'));
    }
    void safeFileName()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, name);
        QCOMPARE(kit::safeFileName(wanted, QStringLiteral("document")), name);
    }
};

// Builds a QApplication before the slots run, which the widgets of these tests need.
QTEST_MAIN(TestFileDialog)
#include "tst_file_dialog.moc"
