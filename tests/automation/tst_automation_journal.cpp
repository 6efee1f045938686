// The automation journal against the double: what each entry shows, which entries can be
// settled, the filter's own cell, and the settling request with its encoded id.
#include "automation/automation_api.h"
#include "automation/automation_journal_tab.h"

#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"
#include "kit/widgets/item_list_view.h"
#include "kit/widgets/toggle_switch.h"

#include "automation_fixture.h"

#include <QtTest>

using namespace tsy;
using namespace tsy::automation;
using tsy::testing::AutomationFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

// As f.count and f.received expect it; faults and delays are set on the full path, with "/api/v1"
// in front.
const QString kJournal = QStringLiteral("/automation/journal");

// Returns the tab once its first read has ended, with entries or without, so that a test can count
// later reads from a known point. An error or a read that does not end gives nullptr.
AutomationJournalTab *journalTab(AutomationFixture &f)
{
    if (!f.open(AutomationScreen::journal))
        return nullptr;
    auto *tab = f.page<AutomationJournalTab>();
    if (!tab || !waitUntil([tab] { return tab->view()->shown() == kit::AsyncView::Shown::Data || tab->view()->shown() == kit::AsyncView::Shown::Empty; }))
        return nullptr;
    return tab;
}

// Gives the widget of one row, or nullptr when the view shows something other than the list, such
// as its empty or error state. Ask for it again after a new read: the earlier card may no longer
// stand for the row.
JournalEntryCard *card(AutomationJournalTab *tab, int row)
{
    auto *list = qobject_cast<JournalEntryList *>(tab->view()->content());
    if (!list)
        return nullptr;
    // The list is laid out at once, so that the row's widget exists before it is asked for.
    list->view()->layoutNow();
    return qobject_cast<JournalEntryCard *>(list->view()->rowWidget(row));
}

// Collects the texts of all labels with that object name, at any depth. No such label gives an
// empty list, so "nothing shown" can be compared like any other result.
QStringList labelsOf(QWidget *w, const QString &name)
{
    QStringList texts;
    for (auto *label : w->findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

// Gives nullptr when the entry has no such button. The names used are "resolve:" followed by the
// resolution sent, and "openPacket".
QPushButton *buttonOf(JournalEntryCard *c, const QString &name) { return c->findChild<QPushButton *>(name); }

} // namespace

// The tests put raw entries in the double's store, open the tab, and read the cards back through
// the helpers above. Those that leave the store alone rely on the double's own journal, whose
// first entry can be settled and has a packet.
class TestAutomationJournal : public QObject {
    Q_OBJECT

private slots:
    // A row gives an entry as the engine sends it, the heading, the reasons, whether the mail
    // server's note shows, and the number of buttons.
    void entryShows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<bool>("acceptedNote");
        QTest::addColumn<int>("buttons");
        // The resolution is what takes the buttons away: a failed attempt already dismissed has
        // nothing left to settle.
        QTest::newRow("failed and settled") << R"({"type":"attempt","id":"a1","stage":"failed","resolution":"dismissed"})"
                                            << "Failed" << QStringList{} << false << 0;
        // Among these rows, the note goes with this stage alone.
        QTest::newRow("accepted by the server") << R"({"type":"attempt","id":"a1","stage":"smtp_accepted"})"
                                                << "Accepted by the mail server" << QStringList{} << true << 0;
        // A reason code the application does not know is not dropped: it shows as a general
        // sentence, next to the precise one for "gate_score".
        QTest::newRow("reasons, one unknown")
            << R"({"type":"attempt","id":"a1","stage":"skipped","reasons":["gate_score","gate_something_new"]})" << "Skipped"
            << QStringList{"• Match score too low", "• Another condition was not met"} << false << 0;
        // A stage without a wording of its own shows as received, rather than as an empty heading.
        QTest::newRow("a stage of its own") << R"({"type":"attempt","id":"a1","stage":"queued_elsewhere"})" << "queued_elsewhere"
                                            << QStringList{} << false << 0;
        // An empty former status shows as a dash, and reasons are worded for status changes as
        // they are for attempts.
        QTest::newRow("a status change from nothing")
            << R"({"type":"status_change","from_status":"","to_status":"submitted","reasons":["criteria_city"]})" << "— → Submitted"
            << QStringList{"• City not accepted"} << false << 0;
        // Three buttons settle the attempt. In the next row saved_id adds the one that opens the
        // packet, which makes four, and a null resolution counts as not settled.
        QTest::newRow("to review, no packet") << R"({"type":"attempt","id":"a1","stage":"pending_validation"})"
                                              << "Needs your review" << QStringList{} << false << 3;
        QTest::newRow("to verify, with its packet")
            << R"({"type":"attempt","id":"a1","stage":"verify_submission","saved_id":"saved-1","resolution":null})"
            << "To verify: uncertain send" << QStringList{} << false << 4;
        // The settling request carries the id in its path, so an attempt without one offers no
        // button.
        QTest::newRow("to settle, without an id") << R"({"type":"attempt","stage":"failed"})" << "Failed" << QStringList{} << false << 0;
    }
    void entryShows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, line);
        QFETCH(QStringList, reasons);
        QFETCH(bool, acceptedNote);
        QFETCH(int, buttons);
        AutomationFixture f;
        json::object item = json::parse(entry.toStdString()).as_object();
        // Every row gets the same title, which leaves its JSON with just what it is about.
        item["title"] = "Poste";
        f.store().setJournal({item});
        auto *tab = journalTab(f);
        QVERIFY(tab);
        auto *c = card(tab, 0);
        QVERIFY(c);
        // Compared as a list, so a second heading would fail as well as a wrong one.
        QCOMPARE(labelsOf(c, QStringLiteral("journalStage")), QStringList{line});
        QCOMPARE(labelsOf(c, QStringLiteral("journalReason")), reasons);
        QCOMPARE(labelsOf(c, QStringLiteral("journalAcceptedNote")).size(), acceptedNote ? 1 : 0);
        if (acceptedNote)
            QCOMPARE(labelsOf(c, QStringLiteral("journalAcceptedNote")).front(),
                     QStringLiteral("The mail server accepted the message; this does not prove it was received or read."));
        QCOMPARE(int(c->buttons().size()), buttons);
        // The expected colour follows the application's own reading of the entry, which ties the
        // icon to actionable(). The button count above is checked on its own against the row.
        const bool actionable = readJournalEntry(item).actionable();
        const QColor expected = actionable ? kit::statusColorsOf().warning.foreground : kit::currentTheme().scheme.onSurfaceVariant;
        QCOMPARE(c->findChild<kit::IconGlyph *>()->color(), expected);
    }

    void entriesFollowTheLanguage()
    {
        AutomationFixture f;
        // The entry holds codes only; their words are chosen when the card is drawn.
        f.store().setJournal({json::object{{"type", "attempt"}, {"id", "a1"}, {"stage", "pending_validation"}, {"title", "Poste"},
                                           {"reasons", json::array{"gate_daily_cap"}}}});
        auto *tab = journalTab(f);
        QVERIFY(tab);
        // The language changes after the journal was read, and the test asks for no new read: the
        // entry already held must show in French.
        text::Localization::instance().setLanguage(text::Language::French);
        // The card is fetched after the switch, in case the row was built again.
        auto *c = card(tab, 0);
        QVERIFY(c);
        QCOMPARE(labelsOf(c, QStringLiteral("journalStage")), QStringList{QStringLiteral("À valider par vous")});
        QCOMPARE(labelsOf(c, QStringLiteral("journalReason")), QStringList{QStringLiteral("• Limite quotidienne atteinte")});
        QCOMPARE(buttonOf(c, QStringLiteral("resolve:confirmed_sent"))->text(), QStringLiteral("J'ai bien envoyé"));
    }

    void filterReadsItsOwnCell()
    {
        AutomationFixture f;
        auto *tab = journalTab(f);
        QVERIFY(tab);
        // The unfiltered read says "false" outright instead of leaving the parameter out.
        QCOMPARE(f.received("GET", kJournal).back().query.queryItemValue(QStringLiteral("actions_only")), QStringLiteral("false"));
        tab->filterSwitch()->click();
        // The second request alone is not enough: its answer must be shown before the list is
        // looked at.
        QVERIFY(waitUntil([&] { return f.count("GET", kJournal) == 2 && tab->view()->shown() == kit::AsyncView::Shown::Data; }));
        QCOMPARE(f.received("GET", kJournal).back().query.queryItemValue(QStringLiteral("actions_only")), QStringLiteral("true"));
        auto *list = qobject_cast<JournalEntryList *>(tab->view()->content());
        // The double's journal has a single entry that needs an action.
        QCOMPARE(list->count(), 1);
        // The filter's cell has its own error, and its Retry reads that cell again.
        f.server->setFault("GET", QStringLiteral("/api/v1/automation/journal"), testing::serverError());
        // Only the filtered cell is invalidated, so the error seen next can only come from reading
        // that one again.
        f.container->invalidate(automationJournalProvider(true));
        QVERIFY(waitUntil([&] { return tab->view()->shown() == kit::AsyncView::Shown::Error; }));
        // The view's content is now the error state in place of the list, hence the other cast.
        auto *error = qobject_cast<kit::ErrorState *>(tab->view()->content());
        QVERIFY(error && error->retryButton());
        error->retryButton()->click();
        QVERIFY(waitUntil([&] { return tab->view()->shown() == kit::AsyncView::Shown::Data; }));
        // Retry must keep the filter; asking with "false" would fill the view with entries the
        // switch hides.
        QCOMPARE(f.received("GET", kJournal).back().query.queryItemValue(QStringLiteral("actions_only")), QStringLiteral("true"));
        // The unfiltered read, the filtered one, the one that failed and its retry make four. A
        // fifth would mean that the other cell was read as well.
        QCOMPARE(f.count("GET", kJournal), 4);
    }

    void settlingAnAttempt_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("rawPath");
        QTest::newRow("plain id") << "a1" << "/api/v1/automation/attempts/a1/resolve";
        // Left as it is, the slash of "a/1" would add a segment to the path and miss the route, so
        // it must travel as %2F.
        QTest::newRow("an id with a slash") << "a/1" << "/api/v1/automation/attempts/a%2F1/resolve";
    }
    void settlingAnAttempt()
    {
        QFETCH(QString, id);
        QFETCH(QString, rawPath);
        AutomationFixture f;
        f.store().setJournal({json::object{{"type", "attempt"}, {"id", id.toStdString()}, {"stage", "pending_validation"},
                                           {"title", "Poste"}, {"saved_id", "saved-1"}}});
        auto *tab = journalTab(f);
        QVERIFY(tab);
        auto *c = card(tab, 0);
        QVERIFY(c);
        // The route is named by its pattern, so the delay holds for either id. It leaves time to
        // see the buttons off.
        f.server->setDelay("POST", QStringLiteral("/api/v1/automation/attempts/{id}/resolve"), 300ms);
        // Counted before the click, so that the read which follows the settling can be told from
        // earlier ones.
        const int reads = f.count("GET", kJournal);
        buttonOf(c, QStringLiteral("resolve:not_sent"))->click();
        // Every button of the entry is off while its settling is on its way.
        QVERIFY(waitUntil([&] { return !f.server->requests().isEmpty() && f.server->requests().back().path.endsWith(QLatin1String("/resolve")); }));
        // The same card is still looked at: the answer is held back, and the journal has not yet
        // been read again.
        for (auto *button : c->buttons())
            QVERIFY(!button->isEnabled());
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Updated"); }));
        // Settling requests are picked out by method and path ending, because the double also
        // records the reads made around them.
        QList<enginedouble::Request> sent;
        for (const auto &r : f.server->requests())
            if (r.method == "POST" && r.path.endsWith(QLatin1String("/resolve")))
                sent << r;
        QCOMPARE(sent.size(), 1);
        // The raw path is the one compared, as it keeps the encoding that the second row is about.
        QCOMPARE(sent.front().rawPath, rawPath);
        // The body holds the resolution and nothing else; the attempt is named by the path.
        QCOMPARE(sent.front().json(), json::value(json::object{{"resolution", "not_sent"}}));
        QVERIFY(waitUntil([&] { return f.count("GET", kJournal) > reads; }));
        // The card is asked for anew, since the list has been read again. It may be missing for a
        // moment, hence the null check, and once settled it has no buttons.
        QVERIFY(waitUntil([&] { auto *again = card(tab, 0); return again && again->buttons().empty(); }));
    }

    void failedSettlingKeepsTheButtons()
    {
        AutomationFixture f;
        auto *tab = journalTab(f);
        QVERIFY(tab);
        auto *c = card(tab, 0);
        // Without this, an entry with no buttons would let the loop below pass with nothing
        // checked.
        QVERIFY(c && !c->buttons().empty());
        f.server->setFault("POST", QStringLiteral("/api/v1/automation/attempts/{id}/resolve"), testing::serverError());
        buttonOf(c, QStringLiteral("resolve:dismissed"))->click();
        QVERIFY(waitUntil([&] { return f.snackbarIsError(); }));
        // Nothing was settled, so the buttons come back on and the user can try again.
        for (auto *button : c->buttons())
            QVERIFY(button->isEnabled());
    }

    void packetOpensOverTheJournal()
    {
        AutomationFixture f;
        auto *tab = journalTab(f);
        QVERIFY(tab);
        auto *c = card(tab, 0);
        QVERIFY(c);
        buttonOf(c, QStringLiteral("openPacket"))->click();
        // The last part of the location is the entry's saved_id, not the id of the attempt.
        QVERIFY(waitUntil([&] { return f.location() == QLatin1String("/packet/saved-1"); }));
        // The packet is pushed over the journal rather than put in its place, so going back
        // returns there.
        QVERIFY(f.router()->canPop());
    }
};

QTEST_MAIN(TestAutomationJournal)
#include "tst_automation_journal.moc"
