// Each engine call of the workspaces screens not failed elsewhere made to fail once, in
// French: a read shows its page's error panel with Retry (which then reads again), an
// action says the catalogue's text and leaves the workspace, its opportunities and its notes
// as they were; the name typed for a new workspace comes back in its dialog.
#include "workspaces/workspace_dialogs.h"

#include "kit/forms/form_field.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/list_row.h"
#include "opportunities/opportunity_card.h"

#include "failed_calls.h"
#include "workspaces_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

using namespace tsy;
using namespace tsy::workspaces;
using tsy::testing::Fault;
using tsy::testing::WorkspacesFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Picks the branch of the one test body. The rows share a single fixture, so what one step leaves
// on screen is what the next one starts from.
enum class Step { listRead, create, detailRead, removeOpportunity, deleteNote, archive, organisationsRead, share };

constexpr int kPatience = WorkspacesFixture::kPatience;

} // namespace

// Qt Test keeps row values in a QVariant, so a Step column and its QFETCH need the type declared
// here, at global scope.
Q_DECLARE_METATYPE(Step)

class TestWorkspacesFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<WorkspacesFixture> f;

    QStringList shownTitles(QWidget *in, const QString &name)
    {
        QStringList titles;
        for (auto *row : f->shownNamed<kit::ListRow>(in, name))
            titles << row->title();
        return titles;
    }
    // This count and the two below search the widgets afresh on each call, so they stay right
    // after a page rebuilds its rows.
    int opportunities() { return int(f->shownNamed<opportunities::OpportunityCard>(f->detail(), QStringLiteral("workspaceOpportunity")).size()); }
    int notes() { return int(f->shownNamed<kit::ListRow>(f->detail(), QStringLiteral("workspaceNoteRow")).size()); }
    int workspaceCards() { return int(f->shownNamed<QFrame>(f->list(), QStringLiteral("workspaceCard")).size()); }
    // Navigates only when the window is elsewhere, then waits for the loaded state. Called while
    // already on ws-1, it makes no visit of its own, so the steps after detailRead carry on with
    // the same page. The id must give a valid location, as the result is dereferenced unchecked.
    bool detailShown(const QString &id)
    {
        if (f->location() != *kit::locations::workspace(id) && !f->show(*kit::locations::workspace(id)))
            return false;
        return waitUntil([&] { return f->detail() && f->detail()->view() && f->detail()->view()->shown() == kit::AsyncView::Shown::Data; },
                         kPatience);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A message has to stay up while a step is still looking for it, hence the long duration.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<WorkspacesFixture>();
        f->linkDevice(true, WorkspacesFixture::kEmail);
        f->signIn();
        text::Localization::instance().setLanguage(text::Language::French);
    }
    void cleanupTestCase() { f.reset(); }
    // Runs before each data row. With messages lasting 60 seconds, the one from the previous row
    // could otherwise satisfy the next row's check. Deleting a null snackbar does nothing.
    void init()
    {
        if (f->window)
            delete f->snackbar();
    }

    void aFailedCallLeavesTheWorkspaceAsItWas_data()
    {
        // The values below follow the column order: method, path, fault, step. Paths with {id} are
        // route patterns, unlike the real paths given to count().
        testing::failedCallColumns<Step>();
        QTest::newRow("GET workspaces") << "GET" << "/workspaces" << Fault::internal << Step::listRead;
        // Has to come after the list row: the create step does no navigation and counts on the
        // list being on screen.
        QTest::newRow("POST workspaces (create)") << "POST" << "/workspaces" << Fault::busy << Step::create;
        QTest::newRow("GET workspace") << "GET" << "/workspaces/{id}" << Fault::internal << Step::detailRead;
        QTest::newRow("DELETE workspace opportunity") << "DELETE" << "/workspaces/{id}/opportunities/{oid}" << Fault::conflict
                                                      << Step::removeOpportunity;
        QTest::newRow("DELETE workspace note") << "DELETE" << "/workspaces/{id}/notes/{nid}" << Fault::internal << Step::deleteNote;
        QTest::newRow("PATCH workspace (archive)") << "PATCH" << "/workspaces/{id}" << Fault::busy << Step::archive;
        QTest::newRow("GET orgs (share)") << "GET" << "/orgs" << Fault::internal << Step::organisationsRead;
        QTest::newRow("POST orgs share") << "POST" << "/orgs/share" << Fault::conflict << Step::share;
    }
    void aFailedCallLeavesTheWorkspaceAsItWas()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        // Waits for the message of this row's fault, so it goes after the click or trigger that
        // makes the call.
        const auto toldWrite = [&] { return testing::toldWriteError(f->window, fault, kPatience); };

        switch (step) {
        case Step::listRead:
            // Armed before the page is shown, because showing it sends the read. The fault is
            // spent on that read, so the one made by Retry succeeds and brings both cards.
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(f->show(kit::locations::workspaces()));
            QVERIFY(waitUntil([&] { return f->list() && f->list()->listView(); }, kPatience));
            QVERIFY2(waitUntil([&] { return testing::showsReadError(f->list(), fault); }, kPatience), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            f->click(testing::shownErrorState(f->list())->retryButton());
            QVERIFY(waitUntil([&] { return workspaceCards() == 2; }, kPatience));
            // Returns rather than breaks: the raw wording check was already made while the error
            // panel was up.
            return;
        case Step::create: {
            QVERIFY(waitUntil([&] { return workspaceCards() == 2; }, kPatience));
            // The answer is set before the click that opens the dialog. A QVERIFY failing in here
            // leaves only the lambda, not the test.
            f->answerNextDialog([](QDialog *d) {
                auto *dialog = qobject_cast<NewWorkspaceDialog *>(d);
                QVERIFY(dialog);
                dialog->nameField()->lineEdit()->setText(QStringLiteral("Bourses 2027"));
                dialog->saveButton()->click();
            });
            testing::failOnce(*f->server, method, path, fault);
            f->click(f->list()->newButton());
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QCOMPARE(f->location(), kit::locations::workspaces());
            QCOMPARE(workspaceCards(), 2);
            // The double's store is checked too, since two cards on screen would not reveal a
            // workspace saved but not listed.
            QVERIFY(!f->spaces().find(QStringLiteral("ws-4")));
            // The second dialog is only read, then cancelled, so no other create is sent. If the
            // name came back empty, the wait below would time out and fail first.
            QString shown;
            f->answerNextDialog([&shown](QDialog *d) {
                auto *dialog = qobject_cast<NewWorkspaceDialog *>(d);
                shown = dialog->nameField()->text();
                dialog->cancelButton()->click();
            });
            f->click(f->list()->newButton());
            QVERIFY(waitUntil([&] { return !shown.isEmpty(); }, kPatience));
            QCOMPARE(shown, QStringLiteral("Bourses 2027"));
            break;
        }
        case Step::detailRead:
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(f->show(*kit::locations::workspace(QStringLiteral("ws-1"))));
            QVERIFY(waitUntil([&] { return f->detail() && f->detail()->view(); }, kPatience));
            QVERIFY2(waitUntil([&] { return testing::showsReadError(f->detail(), fault); }, kPatience), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            f->click(testing::shownErrorState(f->detail())->retryButton());
            // The location is already ws-1, so this only waits. The data must come from the Retry
            // click, not from a new visit.
            QVERIFY(detailShown(QStringLiteral("ws-1")));
            return;
        case Step::removeOpportunity:
        case Step::deleteNote: {
            QVERIFY(detailShown(QStringLiteral("ws-1")));
            // Taken before the fault, to compare with afterwards. Both must be above zero, or the
            // equality would prove nothing and at(0) would have no row to take.
            const int cards = opportunities(), noteRows = notes();
            QVERIFY(cards > 0 && noteRows > 0);
            testing::failOnce(*f->server, method, path, fault); // first: it runs the loop
            // Looked up after failOnce, as events handled there may replace the rows and leave an
            // older pointer dangling. The search stays inside the first card or row because the
            // button's name repeats in each.
            QAbstractButton *button =
                step == Step::removeOpportunity
                    ? f->shownNamed<opportunities::OpportunityCard>(f->detail(), QStringLiteral("workspaceOpportunity"))
                          .at(0)
                          ->findChild<QAbstractButton *>(QStringLiteral("removeFromWorkspace"))
                    : f->shownNamed<kit::ListRow>(f->detail(), QStringLiteral("workspaceNoteRow"))
                          .at(0)
                          ->findChild<QAbstractButton *>(QStringLiteral("deleteNote"));
            QVERIFY(button);
            f->click(button);
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            // Counting waits for the loaded state, so that a reload under way is not taken for
            // lost rows. Both counts are compared whichever item was to go.
            QVERIFY(waitUntil([&] { return f->detail()->view()->shown() == kit::AsyncView::Shown::Data; }, kPatience));
            QCOMPARE(opportunities(), cards);
            QCOMPARE(notes(), noteRows);
            break;
        }
        case Step::archive: {
            QVERIFY(detailShown(QStringLiteral("ws-1")));
            // The label is remembered rather than spelled out, so the check holds in any language.
            // It must read the same again after the failure, and the store must agree that ws-1 is
            // not archived.
            const QString label = f->detail()->archiveAction()->text();
            testing::failOnce(*f->server, method, path, fault);
            f->detail()->archiveAction()->trigger();
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QVERIFY(waitUntil([&] { return f->detail()->archiveAction()->text() == label; }, kPatience));
            QVERIFY(!f->spaces().find(QStringLiteral("ws-1"))->archived);
            break;
        }
        case Step::organisationsRead:
        case Step::share: {
            QVERIFY(detailShown(QStringLiteral("ws-1")));
            // Counted once the page has loaded, so its own read is not mistaken for the later one.
            // With 3 reads here, the check below needs at least a fourth after the failure.
            const int reads = f->count("GET", QStringLiteral("/workspaces/ws-1"));
            // Only the share step reaches the choice of an organisation; in the other, the read of
            // the organisations is what fails. The last row is taken, so the list must not be
            // empty.
            if (step == Step::share)
                f->answerNextDialog([](QDialog *d) {
                    auto *dialog = qobject_cast<ShareWorkspaceDialog *>(d);
                    QVERIFY(dialog);
                    dialog->rows().back()->activate();
                });
            testing::failOnce(*f->server, method, path, fault);
            f->detail()->shareAction()->trigger();
            // A failed read of the organisations is also expected as an action's message, not as a
            // page's error panel, since it starts from the share action.
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/workspaces/ws-1")) > reads; }, kPatience));
            QVERIFY(!f->spaces().find(QStringLiteral("ws-1"))->organisationId);
            break;
        }
        }
        // Reached by the steps that end in break, with their message still up.
        QVERIFY(!testing::engineWordsShownRaw(f->window));
    }
};

QTEST_MAIN(TestWorkspacesFailures)
#include "tst_workspaces_failures.moc"
