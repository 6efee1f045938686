// The list of CVs against the engine double: the empty list, creating a CV (blank or from
// the profile), creating one from a file, deleting with its confirmation, and exporting
// with the bytes fetched before the save dialog.
#include "cv/cv_api.h"
#include "cv/cv_document_card.h"
#include "cv/cv_documents_screen.h"
#include "cv/new_cv_dialog.h"

#include "cv_store.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/segmented_choice.h"

#include "screen_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::cv;
using tsy::testing::ScreenFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

// Drives the page as a user would, clicking its buttons while an engine double answers the
// requests. A test prepares the double with seed() or failNext(), calls open() to sign in and show
// the page, and queues the answer to a dialog or file chooser before the click that raises it.
// Results come asynchronously, so waitUntil() polls for a visible effect before the recorded
// requests are counted. init() and cleanup() give each run, and each row of a table, a CvFixture
// of its own, through which cvs() reaches the stored CVs.
struct CvFixture : ScreenFixture {
    enginedouble::CvDouble &cvs() { return server->data<enginedouble::CvDouble>(); }
};

} // namespace

// The helpers are kept out of the private slots, because QTest runs each of those as a test.
class TestCvDocumentsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<CvFixture> f;

    CvDocumentsScreen *screen() { return f->page<CvDocumentsScreen>(); }
    // Null while no message is shown, so tests wait for it before reading its text.
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(f->window); }
    // Searches anew at each call and gives an empty list while there is no page, so it can be
    // polled. Call it again after the list changes instead of keeping a card's pointer.
    QList<CvDocumentCard *> cards() { return screen() ? screen()->findChildren<CvDocumentCard *>() : QList<CvDocumentCard *>{}; }

    // Seeds and faults meant for the first load must be in place before this call. It returns void
    // because QVERIFY leaves the function with a bare return.
    void open()
    {
        f->signIn();
        QVERIFY(f->show(kit::locations::cvDocuments()));
        QVERIFY(screen());
    }
    // Writes straight into the double's store, not through the page. The ids follow the order of
    // the calls, cv-1 then cv-2, and the tests for deleting and exporting build their paths on
    // that.
    void seed(const char *title)
    {
        f->cvs().create(bj::object{{"title", title}, {"template", "student"}, {"language", "en"}, {"source", "blank"}});
    }
    // The path is given without the API prefix, which is added here. The retry test relies on the
    // fault being spent by the first request that meets it.
    void failNext(const QByteArray &method, const char *path, int status = 500)
    {
        enginedouble::Fault fault;
        fault.status = status;
        fault.code = QStringLiteral("internal_error");
        f->server->setFault(method, QString::fromLatin1(enginedouble::kApiPrefix) + QLatin1String(path), fault);
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = f->dir.filePath(name);
        QFile file(path);
        // qFatal stands in for QVERIFY, whose bare return would not compile in a function that
        // returns a value. The file closes as it goes out of scope, so its bytes are written out
        // before the page reads them.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the test file");
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // Long enough for a message to be still there when a test gets round to reading it.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<CvFixture>();
    }
    void cleanup() { f.reset(); }

    void anEmptyListOffersItsOwnNewButton()
    {
        open();
        QVERIFY(waitUntil([&] { return screen()->findChild<kit::EmptyState *>() != nullptr; }));
        auto *empty = screen()->findChild<kit::EmptyState *>();
        QVERIFY(empty->isVisible());
        auto *button = screen()->findChild<QPushButton *>(QStringLiteral("cvEmptyNew"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("New CV"));
        // Queued before the click, so that the answer is ready when the dialog opens.
        f->answerNextDialog(QDialog::Rejected);
        button->click();
        QVERIFY(waitUntil([&] { return !f->dialogs.answered().isEmpty(); }));
        // Leaves time for a request sent by mistake to arrive; without the pause the count of 0
        // could be read too early.
        QTest::qWait(50);
        QCOMPARE(f->count("POST", QStringLiteral("/cv/documents")), 0);
    }

    void listsCardsInTheEnginesOrder()
    {
        // The titles are seeded against the alphabet, so a page that sorted them would fail.
        seed("Second");
        seed("First");
        open();
        QVERIFY(waitUntil([&] { return cards().size() == 2; }));
        QCOMPARE(cards().at(0)->row()->title(), QStringLiteral("Second"));
        QCOMPARE(cards().at(0)->row()->subtitle(), QStringLiteral("Template: Student"));
        QCOMPARE(cards().at(0)->findChild<QLabel *>(QStringLiteral("cvVersions"))->text(), QStringLiteral("1 version"));
        QCOMPARE(cards().at(0)->findChild<QLabel *>(QStringLiteral("cvLanguageChip"))->text(), QStringLiteral("EN"));
    }

    void createsFromTheDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("fromProfile");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("language");
        // Spaces alone count as no title, so the default in the interface language is used. The
        // CV's own language follows the interface too, and a typed title is trimmed.
        QTest::newRow("spaces, English") << "   " << false << false << "My CV" << "blank" << "en";
        QTest::newRow("empty, French") << "" << true << false << "Mon CV" << "blank" << "fr";
        QTest::newRow("typed, from profile") << " Dev CV " << false << true << "Dev CV" << "profile" << "en";
    }
    void createsFromTheDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, french);
        QFETCH(bool, fromProfile);
        QFETCH(QString, title);
        QFETCH(QString, source);
        QFETCH(QString, language);
        // Must come before open(), so that the page and its dialog are built in French.
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        open();
        f->answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<NewCvDialog *>(d);
            QVERIFY(dialog);
            // Read before anything is changed: this is the template the dialog offers by itself,
            // and the one the request must carry below.
            QCOMPARE(dialog->templateMenu()->currentData().toString(), QStringLiteral("ats_classic"));
            dialog->titleField()->lineEdit()->setText(typed);
            if (fromProfile)
                dialog->sourceChoice()->segment(1)->click();
            dialog->continueButton()->click();
        });
        screen()->newButton()->click();
        // The page opens the new CV once it has been created, so by then the request has been
        // recorded.
        QVERIFY(waitUntil([&] { return screen()->openDocumentId().has_value(); }));
        const auto bodies = f->bodies("POST", QStringLiteral("/cv/documents"));
        QCOMPARE(bodies.size(), std::size_t(1));
        const bj::object &body = bodies.at(0).as_object();
        QCOMPARE(QString::fromStdString(std::string(body.at("title").as_string())), title);
        QCOMPARE(QString::fromStdString(std::string(body.at("template").as_string())), QStringLiteral("ats_classic"));
        QCOMPARE(QString::fromStdString(std::string(body.at("source").as_string())), source);
        QCOMPARE(QString::fromStdString(std::string(body.at("language").as_string())), language);
        // The request never carries the content, even for a CV made from the profile. The identity
        // checked below was put there by the double.
        QVERIFY(!body.contains("data"));
        QCOMPARE(*screen()->openDocumentId(), f->cvs().documents().back().id);
        if (fromProfile)
            QVERIFY(f->cvs().documents().back().data.contains("identity"));
    }

    void importsAFileIntoANewCv_data()
    {
        QTest::addColumn<bool>("noProposal");
        QTest::newRow("proposal read from the file") << false;
        QTest::newRow("no proposal: an empty body") << true;
    }
    void importsAFileIntoANewCv()
    {
        QFETCH(bool, noProposal);
        // Set before the upload, so that the answer to the import brings a null proposal.
        if (noProposal)
            f->cvs().proposalOverride = bj::value(nullptr);
        open();
        f->chooseNextFile(writeFile(QStringLiteral("cv.txt"), "Ada Lovelace\nAnalyst of engines."));
        screen()->importButton()->click();
        // Two requests lie behind this wait: the upload of the file, then the creation of a CV
        // from what was read.
        QVERIFY(waitUntil([&] { return screen()->openDocumentId().has_value(); }));
        const auto uploads = f->received("POST", QStringLiteral("/cv/import-file"));
        QCOMPARE(uploads.size(), 1);
        QVERIFY(uploads.at(0).body.contains("filename=\"cv.txt\""));
        const auto bodies = f->bodies("POST", QStringLiteral("/cv/documents"));
        QCOMPARE(bodies.size(), std::size_t(1));
        const bj::object &body = bodies.at(0).as_object();
        QCOMPARE(body.at("title").as_string(), "Imported CV");
        QCOMPARE(body.at("language").as_string(), "en");
        // With no proposal, data is sent as an empty object, neither null nor left out. That
        // differs from a CV made in the dialog, whose request has no data key.
        if (noProposal)
            QCOMPARE(bj::serialize(body.at("data")), std::string("{}"));
        else
            QCOMPARE(body.at("data").at("identity").at("full_name").as_string(), "Ada Lovelace");
        QVERIFY(waitUntil([&] { return snackbar() != nullptr; }));
        QCOMPARE(snackbar()->text(),
                 QStringLiteral("Content extracted from the file: review and correct each section before using it."));
        QCOMPARE(f->fileRequests().back().nameFilter, QStringLiteral("CV (*.pdf *.docx *.txt)"));
    }

    void aFailedUploadCreatesNoCv()
    {
        open();
        failNext("POST", "/cv/import-file");
        f->chooseNextFile(writeFile(QStringLiteral("cv.txt"), "Ada"));
        screen()->importButton()->click();
        // Waits for a message of the error kind, not just any message, so that the upload is known
        // to have failed before the requests are counted.
        QVERIFY(waitUntil([&] { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }));
        QCOMPARE(f->count("POST", QStringLiteral("/cv/documents")), 0);
        QVERIFY(!screen()->openDocumentId());
    }

    void aCancelledFileDialogSendsNothing()
    {
        open();
        // An empty optional stands for the user closing the file chooser without a choice.
        f->chooseNextFile(std::nullopt);
        screen()->importButton()->click();
        QVERIFY(waitUntil([&] { return !f->fileRequests().empty(); }));
        QTest::qWait(50);
        QCOMPARE(f->count("POST", QStringLiteral("/cv/import-file")), 0);
    }

    void deleteAsksEachTime()
    {
        // The second seed becomes cv-2 and the card at index 1, the one both delete attempts aim
        // at.
        seed("Keep");
        seed("Drop");
        open();
        QVERIFY(waitUntil([&] { return cards().size() == 2; }));
        f->answerNextDialog(QDialog::Rejected);
        cards().at(1)->deleteButton()->click();
        QVERIFY(waitUntil([&] { return f->dialogs.answered().size() == 1; }));
        QTest::qWait(50);
        QCOMPARE(f->count("DELETE", QStringLiteral("/cv/documents/cv-2")), 0);
        // The first refusal must not be remembered: the second click asks again, which makes two
        // dialogs answered but a single DELETE sent.
        f->answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
        cards().at(1)->deleteButton()->click();
        QVERIFY(waitUntil([&] { return cards().size() == 1; }));
        QCOMPARE(f->count("DELETE", QStringLiteral("/cv/documents/cv-2")), 1);
        QCOMPARE(f->dialogs.answered().size(), 2);
        QCOMPARE(cards().at(0)->row()->title(), QStringLiteral("Keep"));
        QVERIFY(waitUntil([&] { return snackbar() != nullptr; }));
        QCOMPARE(snackbar()->text(), QStringLiteral("CV deleted"));
    }

    void exportFetchesFirstAndWritesTheBytes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("pdf") << "pdf" << false;
        QTest::newRow("docx") << "docx" << false;
        QTest::newRow("cancelled") << "pdf" << true;
    }
    void exportFetchesFirstAndWritesTheBytes()
    {
        QFETCH(QString, format);
        QFETCH(bool, cancel);
        // The slash cannot stay in a file name, so the chooser must be offered A-B with the format
        // as its extension.
        seed("A/B");
        open();
        QVERIFY(waitUntil([&] { return cards().size() == 1; }));
        const QString target = f->dir.filePath(QStringLiteral("out.") + format);
        // The explicit optional gives both branches of the conditional a common type.
        f->chooseNextFile(cancel ? std::nullopt : std::optional<QString>(target));
        auto *button = format == QLatin1String("pdf") ? cards().at(0)->pdfButton() : cards().at(0)->docxButton();
        button->click();
        QVERIFY(waitUntil([&] { return !f->fileRequests().empty(); }));
        // The GET had come back before the dialog was asked.
        QCOMPARE(f->count("GET", QStringLiteral("/cv/documents/cv-1/export.") + format), 1);
        QCOMPARE(f->fileRequests().back().suggestedName, QStringLiteral("A-B.") + format);
        QCOMPARE(f->fileRequests().back().title, QStringLiteral("Export CV"));
        // On cancel the bytes have already been fetched, but they must not reach the disk.
        if (cancel) {
            QTest::qWait(50);
            QVERIFY(!QFile::exists(target));
            return;
        }
        // The success message marks the end of the export, so the file is opened only after it.
        QVERIFY(waitUntil([&] { return snackbar() != nullptr; }));
        QCOMPARE(snackbar()->text(), QStringLiteral("CV exported"));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // The double's files carry the second they were made: the same size and kind, not the same bytes.
        QCOMPARE(bytes.size(), f->cvs().exportAs(QStringLiteral("cv-1"), format).bytes->size());
        // A docx is a ZIP archive, which begins with PK.
        QVERIFY(bytes.startsWith(format == QLatin1String("pdf") ? QByteArray("%PDF") : QByteArray("PK")));
    }

    void aFailedListOffersRetry()
    {
        // Armed before open(), so that the very first load of the list fails.
        failNext("GET", "/cv/documents");
        open();
        QVERIFY(waitUntil([&] { return screen()->findChild<kit::ErrorState *>() != nullptr; }));
        // Seeded only after the failure, so the card can appear only if the retry really asks for
        // the list again.
        seed("Back");
        auto *retry = screen()->findChild<kit::ErrorState *>()->findChild<QPushButton *>();
        QVERIFY(retry);
        retry->click();
        QVERIFY(waitUntil([&] { return cards().size() == 1; }));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestCvDocumentsScreen)
#include "tst_cv_documents_screen.moc"
