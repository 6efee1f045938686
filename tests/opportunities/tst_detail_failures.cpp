// The detail page's calls not failed elsewhere made to fail once, in French: the record's
// read shows the page's error panel with Retry (which then reads again); analysing,
// translating and filing into a workspace say the catalogue's text, open no result and read
// nothing again.
#include "opportunities/translation_dialog.h"
#include "opportunities/workspace_picker_dialog.h"

#include "kit/pageparts/async_view.h"

#include "detail_fixture.h"
#include "failed_calls.h"

#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::opportunities;
using tsy::testing::DetailFixture;
using tsy::testing::Fault;
using tsy::testing::waitUntil;
namespace json = boost::json;

namespace {

// What sets off the call that fails: opening the page for recordRead, an entry of the "More
// actions" menu for the others.
enum class Step { recordRead, analyse, translate, fileIntoWorkspace };

const QString kId = QStringLiteral("opp-001");

} // namespace

// Lets QTest carry a Step in a data column and QFETCH read it back. The macro has to stand outside
// any namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(Step)

class TestDetailFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<DetailFixture> f;

private Q_SLOTS:
    // One fixture serves all the rows, so the page opened by the first row is still there for the
    // next ones. The AI must be on for the menu to offer its two entries, and the workspace gives
    // the picker something to click.
    void initTestCase()
    {
        f = std::make_unique<DetailFixture>();
        f->enableAi();
        f->opportunities().setWorkspaces(json::array{json::object{{"id", "ws-1"}, {"name", "Bourses"}}});
        text::Localization::instance().setLanguage(text::Language::French);
    }
    void cleanupTestCase() { f.reset(); }
    // Runs before each row and removes the snackbar of the previous one, which could otherwise
    // pass for the error now expected. There is no window until a page has been shown.
    void init()
    {
        if (f->window)
            delete kit::Snackbar::shownIn(f->window);
    }

    // The order of the rows matters: "GET opportunity" comes first and leaves the detail open
    // through its Retry, and the other three start from that open view.
    void aFailedCallLeavesTheDetailAsItWas_data()
    {
        testing::failedCallColumns<Step>();
        QTest::newRow("GET opportunity") << "GET" << "/opportunities/{id}" << Fault::internal << Step::recordRead;
        QTest::newRow("POST analyze") << "POST" << "/opportunities/{id}/analyze" << Fault::busy << Step::analyse;
        QTest::newRow("POST translate") << "POST" << "/opportunities/{id}/translate" << Fault::internal << Step::translate;
        QTest::newRow("PUT workspace opportunity") << "PUT" << "/workspaces/{wid}/opportunities/{id}" << Fault::conflict
                                                   << Step::fileIntoWorkspace;
    }
    void aFailedCallLeavesTheDetailAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);

        if (step == Step::recordRead) {
            // Set before the page is shown, because showing it sends the read.
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(f->show(QStringLiteral("/opportunities/") + kId));
            QVERIFY2(waitUntil([&] { return testing::showsReadError(f->screen(), fault); }), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            // The fault is spent by now, so this second read succeeds and brings up the view.
            testing::shownErrorState(f->screen())->retryButton()->click();
            QVERIFY(waitUntil([&] { return f->view() != nullptr; }, 10000));
            return;
        }

        // Holds only after the recordRead row has run.
        QVERIFY(f->view());
        // The place reads "Douala, GA" until the country names have come in.
        QVERIFY(waitUntil([&] { return testing::labelTexts(f->view()).contains(QStringLiteral("Douala, Gabon")); }));
        // The count and the labels are taken once the country name is in place; taken earlier, the
        // labels would change by themselves and fail the comparison at the end.
        const int reads = f->count("GET", QStringLiteral("/opportunities/") + kId);
        const QStringList shown = testing::labelTexts(f->view());
        testing::failOnce(*f->server, method, path, fault);
        if (step == Step::fileIntoWorkspace) {
            f->answerNextDialog([](QDialog *dialog) {
                auto *picker = qobject_cast<WorkspacePickerDialog *>(dialog);
                if (!picker)
                    return dialog->reject();
                picker->options().first()->click();
            });
            QVERIFY(f->chooseMoreAction(QStringLiteral("workspace")));
        } else {
            // The AI entries may take a moment to be offered, so they are polled for. No answer
            // for a consent dialog is queued: the fault replaces the engine's reply, so the
            // consent is not asked.
            QVERIFY(waitUntil([&] { return f->chooseMoreAction(step == Step::analyse ? QStringLiteral("ai_analyze")
                                                                                     : QStringLiteral("ai_translate")); }));
        }
        QVERIFY2(testing::toldWriteError(f->window, fault, 10000), testing::toldText(f->window));
        QVERIFY(!testing::engineWordsShownRaw(f->window));
        QVERIFY(!f->window->findChild<TranslationDialog *>());
        QTest::qWait(50); // a read again after a failure would have left by now
        QCOMPARE(f->count("GET", QStringLiteral("/opportunities/") + kId), reads);
        // Every label must read as before the call, so a part of the page left in a busy or
        // emptied state would show here.
        QCOMPARE(testing::labelTexts(f->view()), shown);
        QVERIFY(f->opportunities().workspaceItems(QStringLiteral("ws-1")).isEmpty());
    }
};

QTEST_MAIN(TestDetailFailures)
#include "tst_detail_failures.moc"
