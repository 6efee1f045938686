// Each engine call of the CV screens made to fail once, in French: a read shows its tab's
// error panel with Retry (which then reads again), a write says the catalogue's text in a
// snackbar and leaves the editor, the list and the typed text as they were.
#include "cv/cv_document_card.h"
#include "cv/cv_documents_screen.h"
#include "cv/cv_editor.h"
#include "cv/cv_versions_tab.h"
#include "cv/new_cv_dialog.h"
#include "cv/tailor_cv_tab.h"

#include "cv_store.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"

#include "failed_calls.h"
#include "screen_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::cv;
using tsy::testing::Fault;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

// What a row does to make its call.
enum class Step { previewTab, qualityTab, versionsTab, tailorTab, compare, tailor, exportFromEditor, restore, create,
                  // The order is part of the logic: steps up to tailorTab are tab reads, steps up
                  // to restore run in the editor, and the rest run in the list. The tab index is
                  // also computed from the distance to previewTab, so a new step must go inside
                  // its own group.
                  remove, exportFromCard };

} // namespace

// Lets Step travel through the test's data table and back out in QFETCH. The macro has to stand at
// global scope, hence after the unnamed namespace closes.
Q_DECLARE_METATYPE(Step)

class TestCvFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ScreenFixture> f;

    CvDocumentsScreen *screen() { return f->page<CvDocumentsScreen>(); }
    // Null while the list is showing; openEditor() and backToList() use that to tell which of the
    // two views they start from.
    CvEditor *editor() { return screen() ? screen()->editor() : nullptr; }
    QList<CvDocumentCard *> cards() { return screen() ? screen()->findChildren<CvDocumentCard *>() : QList<CvDocumentCard *>{}; }
    // Looked up afresh on each call and null until the editor's content exists. The callers use
    // the result unchecked, so openEditor() must have succeeded first.
    QLineEdit *city()
    {
        auto *field = editor() && editor()->editContent()
                          ? editor()->editContent()->findChild<kit::TextField *>(QStringLiteral("cvIdentity_city"))
                          : nullptr;
        return field ? field->lineEdit() : nullptr;
    }
    // Null when the version has no card or its card lacks the named button. Version 1 has its
    // compare and restore buttons only because initTestCase() saves a second version.
    QPushButton *versionButton(QWidget *tab, int version, const QString &name)
    {
        auto *card = tab->findChild<QWidget *>(QStringLiteral("cvVersion_%1").arg(version));
        return card ? card->findChild<QPushButton *>(name) : nullptr;
    }
    // The editor's tab shown, with what it read.
    QWidget *shownTab(int index)
    {
        // Waits until the tab's read has ended in data and gives null on a timeout. Callers arm
        // their fault after this returns, so that the fault hits the action and not the tab's own
        // read.
        editor()->tabs()->selectTab(index);
        QWidget *page = editor()->tabs()->currentPage();
        auto *view = page ? page->findChild<kit::AsyncView *>() : nullptr;
        if (!view || !waitUntil([&] { return view->shown() == kit::AsyncView::Shown::Data; }))
            return nullptr;
        return page;
    }
    bool openEditor()
    {
        // The rows share one fixture, so the editor may still be open from the row before.
        if (editor())
            return true;
        if (!waitUntil([&] { return !cards().isEmpty(); }))
            return false;
        // The card's first icon button is the one that opens the editor; another icon button
        // placed before it would break this.
        cards().at(0)->findChildren<kit::IconButton *>().at(0)->click();
        return waitUntil([&] { return editor() && editor()->editContent(); });
    }
    bool backToList()
    {
        if (!editor())
            return true;
        editor()->findChild<QPushButton *>(QStringLiteral("cvBack"))->click();
        // One card is expected because initTestCase() creates a single document and no row may add
        // or remove one.
        return waitUntil([&] { return !editor() && cards().size() == 1; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Long enough for a message to stay up while a row checks it; init() removes it before the
        // next row.
        kit::Snackbar::setDuration(60s);
        // Short here so that the edit below is saved at once; it is raised again as soon as that
        // save is done.
        CvEditor::setAutosaveDelay(60ms);
        f = std::make_unique<testing::ScreenFixture>();
        f->server->data<enginedouble::CvDouble>().create(
            bj::object{{"title", "Dev CV"}, {"template", "student"}, {"language", "en"}, {"data", bj::object{}}});
        f->signIn();
        text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f->show(kit::locations::cvDocuments()));
        QVERIFY(openEditor());
        // A second version, so that the first one offers comparing and restoring.
        city()->setFocus();
        QTest::keyClicks(city(), QStringLiteral("Lyon"));
        // The state alone could still be the one from before the typing, so the PUT is counted
        // too: the four letters of "Lyon" must end in exactly one save.
        QVERIFY(waitUntil([&] { return editor()->saveState() == CvSaveState::saved && f->count("PUT", "/cv/documents/cv-1") == 1; }));
        // From here on a row's typing stays unsaved while the row runs, which the restore step
        // depends on, and no autosave PUT mixes with the call under test.
        CvEditor::setAutosaveDelay(60s);
    }
    void cleanupTestCase() { f.reset(); }
    // A message from the previous row would otherwise still be showing and could pass for this
    // row's. Deleting null is harmless when there is none.
    void init() { delete kit::Snackbar::shownIn(f->window); }

    void aFailedCallLeavesTheScreenAsItWas_data()
    {
        testing::failedCallColumns<Step>();
        // The editor's reads: each tab's panel.
        QTest::newRow("GET preview") << "GET" << "/cv/documents/{id}/preview" << Fault::internal << Step::previewTab;
        QTest::newRow("GET quality") << "GET" << "/cv/documents/{id}/quality" << Fault::busy << Step::qualityTab;
        QTest::newRow("GET versions") << "GET" << "/cv/documents/{id}/versions" << Fault::internal << Step::versionsTab;
        QTest::newRow("GET tailoring targets") << "GET" << "/tracking/saved" << Fault::notFound << Step::tailorTab;
        // The editor's actions.
        QTest::newRow("GET compare") << "GET" << "/cv/documents/{id}/compare" << Fault::internal << Step::compare;
        QTest::newRow("POST tailor") << "POST" << "/cv/documents/{id}/tailor" << Fault::busy << Step::tailor;
        QTest::newRow("GET export.pdf (editor)") << "GET" << "/cv/documents/{id}/export.pdf" << Fault::internal
                                                 << Step::exportFromEditor;
        // Last of the editor's rows, since it leaves " sud" typed and unsaved in the city field.
        QTest::newRow("POST restore") << "POST" << "/cv/documents/{id}/versions/{n}/restore" << Fault::conflict << Step::restore;
        // The list's actions.
        QTest::newRow("POST documents (create)") << "POST" << "/cv/documents" << Fault::conflict << Step::create;
        QTest::newRow("DELETE document") << "DELETE" << "/cv/documents/{id}" << Fault::internal << Step::remove;
        QTest::newRow("GET export.docx (card)") << "GET" << "/cv/documents/{id}/export.docx" << Fault::busy
                                                << Step::exportFromCard;
    }
    // Each row brings up the right view, arms one failure, triggers the call, then checks the
    // message and what must not have changed. Tab reads, editor actions and list actions each have
    // their own branch.
    void aFailedCallLeavesTheScreenAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        const bool inEditor = step <= Step::restore;
        // Done before any fault is armed, so that the reads made while changing views cannot use
        // it up.
        QVERIFY(inEditor ? openEditor() : backToList());
        const auto filesAsked = f->fileRequests().size();

        if (step <= Step::tailorTab) {
            // Tab 0 is the Edit tab, so the reads start at 1: versionsTab is two after previewTab
            // and gives 1 + 2 = 3, the index shownTab() gets for the versions elsewhere.
            const int tab = 1 + int(step) - int(Step::previewTab);
            // Leaving for the Edit tab first makes the later selection a real change of tab, even
            // if an earlier row left this tab open.
            editor()->tabs()->selectTab(0);
            QTest::qWait(0); // the tab's cells, watched no more, go on the next turn
            testing::failOnce(*f->server, method, path, fault);
            editor()->tabs()->selectTab(tab);
            QWidget *page = editor()->tabs()->currentPage();
            QVERIFY2(waitUntil([&] { return testing::showsReadError(page, fault); }), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            // The fault is spent after one call, so Retry gets a normal answer and the same view
            // must go from its error to its data.
            testing::shownErrorState(page)->retryButton()->click();
            auto *view = page->findChild<kit::AsyncView *>();
            QVERIFY(waitUntil([&] { return view->shown() == kit::AsyncView::Shown::Data; }));
            editor()->tabs()->selectTab(0);
            return;
        }

        if (inEditor) {
            // Read per row rather than fixed to "Lyon", so the check holds whatever text the field
            // has at the start.
            const QString cityBefore = city()->text();
            switch (step) {
            case Step::compare: {
                QWidget *versions = shownTab(3);
                QVERIFY(versions);
                testing::failOnce(*f->server, method, path, fault);
                versionButton(versions, 1, QStringLiteral("cvCompare"))->click();
                QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
                QVERIFY(!f->window->findChild<CvCompareDialog *>());
                break;
            }
            case Step::tailor: {
                auto *tailor = qobject_cast<TailorCvTab *>(shownTab(4));
                QVERIFY(tailor);
                // Setting the index from code does not stand for a user's choice, so activated is
                // emitted by hand for the tab to take the target.
                tailor->targetMenu()->setCurrentIndex(0);
                Q_EMIT tailor->targetMenu()->activated(0);
                testing::failOnce(*f->server, method, path, fault);
                tailor->tailorButton()->click();
                QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
                QVERIFY(!tailor->resultPanel());
                QVERIFY(waitUntil([&] { return tailor->tailorButton()->isEnabled(); }));
                // Asks the server's data and not the screen: a failed tailoring must not have left
                // a second document behind.
                QCOMPARE(int(f->server->data<enginedouble::CvDouble>().documents().size()), 1);
                break;
            }
            case Step::exportFromEditor:
                editor()->tabs()->selectTab(0);
                testing::failOnce(*f->server, method, path, fault);
                editor()->pdfButton()->click();
                QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
                QCOMPARE(f->fileRequests().size(), filesAsked); // no save dialog for bytes that never came
                // Waited for, since the button may be enabled again only after the message
                // appears.
                QVERIFY(waitUntil([&] { return editor()->pdfButton()->isEnabled(); }));
                break;
            case Step::restore: {
                // An edit not saved yet: the failed restore must leave it in place.
                editor()->tabs()->selectTab(0);
                city()->setFocus();
                QTest::keyClicks(city(), QStringLiteral(" sud"));
                QWidget *versions = shownTab(3);
                QVERIFY(versions);
                testing::failOnce(*f->server, method, path, fault);
                versionButton(versions, 1, QStringLiteral("cvRestore"))->click();
                QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
                editor()->tabs()->selectTab(0);
                QCOMPARE(city()->text(), cityBefore + QStringLiteral(" sud"));
                // The edit must still count as pending, not only be visible in the field.
                QVERIFY(editor()->saveState() != CvSaveState::saved);
                // Leaves before the shared check below, which expects the city as it was at the
                // start, while here it rightly ends in " sud".
                return;
            }
            default: QFAIL("no such step");
            }
            // Shared end of the compare, tailor and export steps: back on the Edit tab, the typed
            // text must be unchanged.
            editor()->tabs()->selectTab(0);
            QCOMPARE(city()->text(), cityBefore);
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            return;
        }

        switch (step) {
        case Step::create: {
            const QString typed = QStringLiteral("CV pour Lyon");
            // Queued before the click that opens the dialog, so the answer is ready when it
            // appears. The same order holds for the other dialogs below.
            f->answerNextDialog([typed](QDialog *d) {
                auto *dialog = qobject_cast<NewCvDialog *>(d);
                dialog->titleField()->lineEdit()->setText(typed);
                dialog->continueButton()->click();
            });
            testing::failOnce(*f->server, method, path, fault);
            screen()->newButton()->click();
            QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
            // No document was created, so none may have been opened in the editor.
            QVERIFY(!screen()->openDocumentId());
            QCOMPARE(cards().size(), 1);
            // The second click below would do nothing on a button that is still disabled.
            QVERIFY(waitUntil([&] { return screen()->newButton()->isEnabled(); }));
            // The title typed comes back when the dialog opens again.
            QString shown;
            f->answerNextDialog([&shown](QDialog *d) {
                shown = qobject_cast<NewCvDialog *>(d)->titleField()->lineEdit()->text();
                d->reject();
            });
            screen()->newButton()->click();
            // Stays empty if the dialog never opens or opens without the title, so either case
            // fails here.
            QVERIFY(waitUntil([&] { return !shown.isEmpty(); }));
            QCOMPARE(shown, typed);
            break;
        }
        case Step::remove:
            // Confirms the deletion, so that the DELETE is really sent and meets the fault.
            f->answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
            testing::failOnce(*f->server, method, path, fault);
            cards().at(0)->deleteButton()->click();
            QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
            QCOMPARE(cards().size(), 1);
            QCOMPARE(cards().at(0)->row()->title(), QStringLiteral("Dev CV"));
            break;
        case Step::exportFromCard:
            testing::failOnce(*f->server, method, path, fault);
            cards().at(0)->docxButton()->click();
            QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
            // Same count as at the start of the row: the failed export must not have asked where
            // to save a file.
            QCOMPARE(f->fileRequests().size(), filesAsked);
            QCOMPARE(cards().size(), 1);
            break;
        default: QFAIL("no such step");
        }
        QVERIFY(!testing::engineWordsShownRaw(f->window));
    }
};

// The Q_OBJECT class is defined in this .cpp, so moc's output has to be included after it.
QTEST_MAIN(TestCvFailures)
#include "tst_cv_failures.moc"
