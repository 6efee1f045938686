// The detail's "More actions" against the double: translation and analysis with the consent
// flow, feedback and Dismiss, filing in a workspace, the re-check and its queued form, and
// the comparison dialog.
#include "detail_fixture.h"

#include "ai/ai_consent.h"
#include "connection/connection_required_dialog.h"
#include "kit/pageparts/states.h"
#include "opportunities/compare_opportunities_dialog.h"
#include "opportunities/translation_dialog.h"
#include "opportunities/workspace_picker_dialog.h"

#include <QPushButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::opportunities;
using tsy::testing::DetailFixture;
using tsy::testing::waitUntil;
namespace json = boost::json;

namespace {

// The record used by most of these tests. Several paths and JSON texts below spell out "opp-001"
// themselves, so a new id has to be changed there as well.
const QString kId = QStringLiteral("opp-001");

// For literals in this file: text that is not valid JSON, or whose top value is not an object,
// throws. Two objects compare equal whatever the order of their keys, so the literals need not
// follow the order in which the client writes them.
json::object parsed(const char *text) { return json::parse(text).as_object(); }

// Answers the next dialog by pressing its button labelled `label`.
void pressNext(DetailFixture &f, const QString &label)
{
    // The answer runs later, once a dialog is up and pressNext has returned, so the label is
    // captured by value.
    f.answerNextDialog([label](QDialog *dialog) {
        for (auto *button : dialog->findChildren<QPushButton *>())
            if (button->text() == label) {
                // The search ends with the click, since the click can close the dialog that owns
                // the remaining buttons.
                button->click();
                return;
            }
        // Rejecting keeps a dialog with other buttons from staying open and holding up the test.
        // The caller then fails at its own check, and this warning tells why.
        qWarning("no button %s in the dialog", qPrintable(label));
        dialog->reject();
    });
}

} // namespace

// Each test builds its own DetailFixture, because many checks are absolute counts of requests that
// would add up across tests. The order inside a test is the same throughout: prepare the double,
// open the page, queue the answers to the dialogs, then pick the menu entry. An answer queued
// after the pick could come too late for its dialog. What the page did is then read from the
// double's requests and from the snackbar.
class TestDetailActions : public QObject {
    Q_OBJECT

private slots:

    // The language asked for is the interface's own, unless the listing is already in it; then it
    // is the other of French and English. French on a French listing asks for "en", while French
    // on an English listing, or on one that names no language, asks for "fr".
    void translateAsksTheRightLanguage_data()
    {
        QTest::addColumn<bool>("frenchUi");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("asked");
        QTest::newRow("fr ui, fr listing") << true << "fr" << "en";
        QTest::newRow("fr ui, en listing") << true << "en" << "fr";
        QTest::newRow("fr ui, no language") << true << "" << "fr";
        QTest::newRow("en ui, fr listing") << false << "fr" << "en";
    }
    void translateAsksTheRightLanguage()
    {
        QFETCH(bool, frenchUi);
        QFETCH(QString, listing);
        QFETCH(QString, asked);
        DetailFixture f;
        // Only the French rows set a language; the last row relies on English being in force once
        // the fixture is made.
        if (frenchUi)
            text::Localization::instance().setLanguage(text::Language::French);
        f.enableAi();
        json::object overview{{"title", "Annonce"}};
        // For the row without a language the key is left out of the record, not sent as an empty
        // string.
        if (!listing.isEmpty())
            overview["language_code"] = listing.toStdString();
        f.opportunities().setRecord(QStringLiteral("t"), json::object{{"overview", overview}});
        QVERIFY(f.open(QStringLiteral("t")));
        // Counted after the page has opened, so the final comparison sees only reads caused by the
        // translation.
        const int reads = f.count("GET", QStringLiteral("/opportunities/t"));
        f.answerNextDialog(QDialog::Accepted); // the consent: asked once, then the request runs again
        QString title;
        QStringList points;
        // Second in the queue, so it meets the dialog that follows the consent. The texts are
        // copied before Close is clicked, as the labels belong to the dialog.
        f.answerNextDialog([&](QDialog *dialog) {
            if (auto *t = qobject_cast<TranslationDialog *>(dialog)) {
                title = t->titleLabel()->text();
                for (auto *p : t->pointLabels())
                    points << p->text();
                t->closeButton()->click();
            } else {
                // Another dialog is turned away and leaves the title empty, which makes the wait
                // for the title fail.
                dialog->reject();
            }
        });
        QVERIFY(waitUntil([&] { return f.view() && !f.view()->moreMenu()->isVisible(); }));
        // chooseMoreAction refills the menu at each try and gives false while the entry is absent,
        // so the wait polls until the AI entry is offered. It triggers the entry once, since the
        // first success ends the wait.
        QVERIFY(waitUntil([&] { return f.chooseMoreAction(QStringLiteral("ai_translate")); }));
        QVERIFY(waitUntil([&] { return !title.isEmpty(); }, 10000));
        QCOMPARE(f.dialogs.answered(), (QStringList{"tsy::ai::AiConsentDialog", "tsy::opportunities::TranslationDialog"}));
        // The first POST is refused for want of consent, and the second is the same request run
        // again after the consent.
        QCOMPARE(f.count("POST", QStringLiteral("/opportunities/t/translate")), 2);
        QCOMPARE(f.lastBody("POST", QStringLiteral("/opportunities/t/translate")),
                 (json::object{{"language", asked.toStdString()}}));
        QVERIFY(title.endsWith(QStringLiteral("Annonce")));
        QCOMPARE(points.size(), 2);
        QVERIFY(points.first().startsWith(QStringLiteral("• ")));
        QCOMPARE(f.count("GET", QStringLiteral("/opportunities/t")), reads); // the record is left as it is
    }

    // An empty status leaves the double to its normal answer, a done analysis. Each row expects
    // text in just one of the two columns, because a snackbar is either a message or an error.
    void analyse_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::newRow("analyzed") << "" << "Analysis done: 2 verified fields added, 0 unverifiable" << "";
        QTest::newRow("another status") << "provider_failed" << ""
                                        << "AI could not process the request; the information obtained without AI is still shown.";
    }
    void analyse()
    {
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QString, error);
        DetailFixture f;
        f.enableAi();
        f.opportunities().setAiStatus(status);
        QVERIFY(f.open(kId));
        const int reads = f.count("GET", QStringLiteral("/opportunities/opp-001"));
        f.answerNextDialog(QDialog::Accepted);
        QVERIFY(waitUntil([&] { return f.chooseMoreAction(QStringLiteral("ai_analyze")); }));
        // message() and error() are empty when the snackbar is of the other kind, so the pair
        // checks both the kind and the text. Before a snackbar appears both are empty, which
        // matches neither row.
        QVERIFY(waitUntil([&] { return f.message() == message && f.error() == error; }, 10000));
        QCOMPARE(f.lastBody("POST", QStringLiteral("/opportunities/opp-001/analyze")), parsed(R"({"language": "en"})"));
        // Unlike a translation, an analysis makes the page read the record once more, even when
        // the status is "provider_failed".
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/opportunities/opp-001")) == reads + 1; }));
    }

    void refusedConsentEndsQuietly()
    {
        DetailFixture f;
        f.enableAi();
        QVERIFY(f.open(kId));
        const int reads = f.count("GET", QStringLiteral("/opportunities/opp-001"));
        f.answerNextDialog(QDialog::Rejected);
        QVERIFY(waitUntil([&] { return f.chooseMoreAction(QStringLiteral("ai_analyze")); }));
        // No pending answer means that the consent dialog did appear and was refused.
        QVERIFY(waitUntil([&] { return f.dialogs.pending() == 0; }));
        // Something that must not happen cannot be waited for, so a late request, snackbar or read
        // gets this time to show up before the checks.
        QTest::qWait(300);
        QCOMPARE(f.count("POST", QStringLiteral("/opportunities/opp-001/analyze")), 1); // the refusal only
        QCOMPARE(f.count("POST", QStringLiteral("/ai/providers/cloud/consents")), 0);
        QVERIFY(!kit::Snackbar::shownIn(f.window));
        QCOMPARE(f.count("GET", QStringLiteral("/opportunities/opp-001")), reads);
    }

    // The value of the menu entry is also the word sent: "not_relevant" picks the entry, is stored
    // by the double and stands in the body as {"feedback": "not_relevant"}.
    void feedbackIsSent_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("relevant") << "relevant";
        QTest::newRow("not relevant") << "not_relevant";
    }
    void feedbackIsSent()
    {
        QFETCH(QString, value);
        DetailFixture f;
        QVERIFY(f.open(kId));
        QVERIFY(f.chooseMoreAction(value));
        // The thanks come after the engine's answer, so once they show the store and the last body
        // can be read without waiting.
        QVERIFY(waitUntil([&] { return f.message() == QLatin1String("Thanks, your recommendations will be adjusted"); }));
        QCOMPARE(f.opportunities().feedbackOf(kId), std::optional<QString>(value));
        QCOMPARE(f.lastBody("POST", QStringLiteral("/opportunities/opp-001/feedback")),
                 (json::object{{"feedback", value.toStdString()}}));
    }

    void dismissWithNothingBelowStays()
    {
        DetailFixture f;
        QVERIFY(f.open(kId));
        // The detail is the only page on the router, so Dismiss has no page to go back to. The
        // feedback must still be stored and told, and the location must stay.
        QCOMPARE(f.router()->depth(), 1);
        QVERIFY(f.chooseMoreAction(QStringLiteral("dismissed")));
        QVERIFY(waitUntil([&] { return f.opportunities().feedbackOf(kId) == QStringLiteral("dismissed"); }));
        QVERIFY(waitUntil([&] { return !f.message().isEmpty(); }));
        // Leaves time for a navigation that would wrongly follow the message.
        QTest::qWait(100);
        QCOMPARE(f.location(), QStringLiteral("/opportunities/opp-001"));
        QVERIFY(f.view());
    }

    void failedDismissClosesThePage()
    {
        DetailFixture f;
        QVERIFY(f.show(kit::locations::settings()));
        // Pushing over the settings gives the detail a page below it, which opening it directly
        // does not. The push is awaited in a task of its own so that the test can go on and drive
        // the page.
        async::spawn(QStringLiteral("push"), [&f]() -> QCoro::Task<> {
            auto pushed = f.router()->push(QStringLiteral("/opportunities/opp-001"));
            co_await std::move(pushed);
        });
        QVERIFY(waitUntil([&] { return f.view() != nullptr; }, 10000));
        // Faults are set on the route's pattern with its /api/v1 prefix and {id}, whereas count()
        // and lastBody() take the actual path without the prefix.
        testing::failNext(*f.server, "POST", QStringLiteral("/api/v1/opportunities/{id}/feedback"), 500, QStringLiteral("internal_error"));
        QVERIFY(f.chooseMoreAction(QStringLiteral("dismissed")));
        // The page closes although the feedback failed, and the error is still found because the
        // snackbar belongs to the window, not to the closed page.
        QVERIFY(waitUntil([&] { return f.location() == kit::locations::settings(); }));
        QVERIFY(!f.error().isEmpty());
    }

    void workspaces()
    {
        DetailFixture f;
        // A workspace without an id is not offered.
        f.opportunities().setWorkspaces(json::array{json::object{{"name", "Sans id"}}, json::object{{"id", "ws-1"}, {"name", "A & B"}},
                                                    json::object{{"id", ""}, {"name", "Vide"}}});
        QVERIFY(f.open(kId));
        QStringList offered;
        f.answerNextDialog([&](QDialog *dialog) {
            auto *picker = qobject_cast<WorkspacePickerDialog *>(dialog);
            if (!picker)
                return dialog->reject();
            // The accessible name is compared because in a button's text Qt reads a single "&" as
            // the mark of a shortcut, which would blur "A & B".
            for (auto *o : picker->options())
                offered << o->accessibleName();
            picker->options().first()->click();
        });
        QVERIFY(f.chooseMoreAction(QStringLiteral("workspace")));
        QVERIFY(waitUntil([&] { return f.message() == QLatin1String("Added to the workspace"); }));
        // Of the three workspaces only "ws-1" is left: one has no id at all and another has an
        // empty one.
        QCOMPARE(offered, QStringList{QStringLiteral("A & B")});
        QCOMPARE(f.count("PUT", QStringLiteral("/workspaces/ws-1/opportunities/opp-001")), 1);
        QCOMPARE(f.opportunities().workspaceItems(QStringLiteral("ws-1")), QStringList{kId});

        // Closing the picker files nothing.
        f.answerNextDialog(QDialog::Rejected);
        // The same page is used again, so the one PUT of the first round is the count that must
        // not grow.
        QVERIFY(f.chooseMoreAction(QStringLiteral("workspace")));
        QVERIFY(waitUntil([&] { return f.dialogs.pending() == 0; }));
        QTest::qWait(200);
        QCOMPARE(f.count("PUT", QStringLiteral("/workspaces/ws-1/opportunities/opp-001")), 1);
    }

    void noWorkspaceOrAFailedList()
    {
        DetailFixture f;
        f.opportunities().setWorkspaces(json::array{});
        QVERIFY(f.open(kId));
        QVERIFY(f.chooseMoreAction(QStringLiteral("workspace")));
        QVERIFY(waitUntil([&] { return f.message() == QLatin1String("Create a workspace first in the Workspaces section."); }));
        // With no workspace to offer, the message takes the place of the picker; an empty picker
        // would be listed here.
        QVERIFY(f.dialogs.answered().isEmpty());

        // The list is fetched anew at each pick, so this fault strikes the second one. The first
        // message may still be showing, and error() stays empty until an error replaces it.
        testing::failNext(*f.server, "GET", QStringLiteral("/api/v1/workspaces"), 500, QStringLiteral("internal_error"));
        QVERIFY(f.chooseMoreAction(QStringLiteral("workspace")));
        QVERIFY(waitUntil([&] { return !f.error().isEmpty(); }));
        QVERIFY(f.dialogs.answered().isEmpty());
    }

    void recheckOnline()
    {
        DetailFixture f;
        QVERIFY(f.open(kId));
        const int reads = f.count("GET", QStringLiteral("/opportunities/opp-001"));
        QVERIFY(f.chooseMoreAction(QStringLiteral("recheck")));
        QVERIFY(waitUntil([&] { return f.message() == QLatin1String("Check complete"); }));
        QCOMPARE(f.opportunities().rechecks(kId), 1);
        // The new read may follow the message, so it is waited for and not compared at once.
        QVERIFY(waitUntil([&] { return f.count("GET", QStringLiteral("/opportunities/opp-001")) == reads + 1; }));
    }

    void recheckOfflineIsQueuedOnce()
    {
        DetailFixture f;
        // Being offline here concerns the re-check and not the reading of the record: the page
        // must still open on the next line.
        f.opportunities().setOffline(true);
        QVERIFY(f.open(kId));
        pressNext(f, QStringLiteral("Run when back online"));
        QVERIFY(f.chooseMoreAction(QStringLiteral("recheck")));
        // Only the start is compared, as the rest of the text names what was scheduled.
        QVERIFY(waitUntil([&] { return f.message().startsWith(QStringLiteral("Scheduled: ")); }));
        QCOMPARE(f.lastBody("POST", QStringLiteral("/operations")),
                 parsed(R"({"kind": "source_verification", "opportunity_id": "opp-001"})"));

        // The throttle is shared by the whole process and holds back a dialog of a kind shown
        // recently. Forgetting the kind lets the second dialog open so soon after the first.
        engine::ConnectivityDialogThrottle::instance().forget(QStringLiteral("source_verification"));
        pressNext(f, QStringLiteral("Run when back online"));
        QVERIFY(f.chooseMoreAction(QStringLiteral("recheck")));
        // The page sends the second request as well and learns from the answer that the operation
        // already exists, hence two POSTs for one scheduled operation.
        QVERIFY(waitUntil([&] { return f.message() == QLatin1String("This operation is already scheduled."); }));
        QCOMPARE(f.count("POST", QStringLiteral("/operations")), 2);
    }

    void failedRetryOrQueueIsTold()
    {
        DetailFixture f;
        f.opportunities().setOffline(true);
        QVERIFY(f.open(kId));
        // Retry meets another failure: told as an error.
        f.answerNextDialog([&f](QDialog *dialog) {
            // The double comes back online before Retry is clicked, so the second attempt gets
            // past the connection and meets the internal error instead of opening the same dialog
            // again.
            f.opportunities().setOffline(false);
            enginedouble::Fault fault;
            fault.code = QStringLiteral("internal_error");
            f.server->setFault("POST", QStringLiteral("/api/v1/opportunities/{id}/recheck"), fault);
            for (auto *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("Retry"))
                    return button->click();
            dialog->reject();
        });
        QVERIFY(f.chooseMoreAction(QStringLiteral("recheck")));
        QVERIFY(waitUntil([&] { return !f.error().isEmpty(); }));
        // One attempt was made offline and one by Retry.
        QCOMPARE(f.count("POST", QStringLiteral("/opportunities/opp-001/recheck")), 2);

        // The queue fails.
        f.opportunities().setOffline(true);
        engine::ConnectivityDialogThrottle::instance().forget(QStringLiteral("source_verification"));
        // The first error would stay up for the fixture's 30 seconds and satisfy the next wait
        // before the queue had failed. Deleting is harmless when no snackbar is shown.
        delete kit::Snackbar::shownIn(f.window);
        testing::failNext(*f.server, "POST", QStringLiteral("/api/v1/operations"), 500, QStringLiteral("internal_error"));
        pressNext(f, QStringLiteral("Run when back online"));
        QVERIFY(f.chooseMoreAction(QStringLiteral("recheck")));
        QVERIFY(waitUntil([&] { return f.count("POST", QStringLiteral("/operations")) == 1 && !f.error().isEmpty(); }));
    }

    void compareDialog()
    {
        DetailFixture f;
        f.openWindow();
        CompareOpportunitiesDialog dialog(*f.container, {QStringLiteral("opp-001"), QStringLiteral("opp-002")}, f.window);
        // Checked before the event loop runs again, while the answer cannot have been handled yet.
        QCOMPARE(dialog.shown(), CompareOpportunitiesDialog::Shown::loading);
        dialog.open();
        QVERIFY(waitUntil([&] { return dialog.shown() == CompareOpportunitiesDialog::Shown::table; }));
        QCOMPARE(f.lastBody("POST", QStringLiteral("/opportunities/compare")), parsed(R"({"ids": ["opp-001", "opp-002"]})"));
        // The first column holds the row labels and each opportunity adds one: 1 + 2 = 3.
        QCOMPARE(dialog.columnCount(), 3);
        QCOMPARE(dialog.cellText(1, 0), QStringLiteral("Relevance for you"));
        QCOMPARE(dialog.cellText(7, 0), QStringLiteral("Eligibility"));
        const auto &items = f.search().opportunities();
        // Row 0 carries the titles, and column 1 is the first id asked for, which is the double's
        // first opportunity.
        QCOMPARE(dialog.cellText(0, 1), QString::fromUtf8(items.at(0).at("title").as_string().c_str()));
        QCOMPARE(dialog.cellText(7, 1).split(QLatin1Char('\n')).size(), 3); // five lines, three shown
        // Whole years, as the detail page says them: no "2.0".
        QVERIFY(dialog.cellText(6, 1).endsWith(QStringLiteral(" years")));
        QVERIFY(!dialog.cellText(6, 1).contains(QLatin1Char('.')));
        QVERIFY(dialog.maximumWidth() <= 1100 && dialog.maximumHeight() <= 700);
    }

    void compareWithoutItemsOrFailing()
    {
        DetailFixture f;
        f.openWindow();
        CompareOpportunitiesDialog empty(*f.container, {}, f.window);
        // Neither dialog in this test is opened: loading starts with the constructor, so the state
        // changes without open(). With no ids the table has its label column alone.
        QVERIFY(waitUntil([&] { return empty.shown() == CompareOpportunitiesDialog::Shown::table; }));
        QCOMPARE(empty.columnCount(), 1);

        testing::failNext(*f.server, "POST", QStringLiteral("/api/v1/opportunities/compare"), 500, QStringLiteral("internal_error"));
        CompareOpportunitiesDialog failing(*f.container, {QStringLiteral("opp-001")}, f.window);
        QVERIFY(waitUntil([&] { return failing.shown() == CompareOpportunitiesDialog::Shown::error; }));
        auto *error = qobject_cast<kit::ErrorState *>(failing.content());
        QVERIFY(error && error->retryButton());
        // The fault was for one request, so Retry succeeds and the table gets the labels and one
        // opportunity. The error panel is not touched after the click, since the table takes its
        // place.
        error->retryButton()->click();
        QVERIFY(waitUntil([&] { return failing.shown() == CompareOpportunitiesDialog::Shown::table; }));
        QCOMPARE(failing.columnCount(), 2);
    }
};

// Makes the application object that widgets need and then runs the slots. The moc file is included
// below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestDetailActions)
#include "tst_detail_actions.moc"
