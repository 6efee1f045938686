// The workspaces screens against the double: the archived filter, New workspace with its
// templates, the detail's comparison, search, notes, sharing, archiving and deletion, and
// what each action sends and reads again.
#include "workspaces/workspace_dialogs.h"
#include "workspaces/workspaces_api.h"

#include "kit/forms/form_field.h"
#include "kit/forms/unsent_texts.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/expandable_text.h"
#include "kit/widgets/list_row.h"
#include "opportunities/compare_opportunities_dialog.h"
#include "opportunities/opportunity_card.h"
#include "search/search_run_controller.h"

#include "double_control.h"
#include "workspaces_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

using namespace tsy;
using namespace tsy::workspaces;
using tsy::testing::WorkspacesFixture;
using tsy::testing::bodyText;
using tsy::testing::waitUntil;
namespace bj = boost::json;

namespace {
constexpr int kPatience = WorkspacesFixture::kPatience;
}

class TestWorkspaces : public QObject {
    Q_OBJECT

    std::unique_ptr<WorkspacesFixture> f;

    QList<opportunities::OpportunityCard *> cards()
    {
        return f->shownNamed<opportunities::OpportunityCard>(f->detail(), QStringLiteral("workspaceOpportunity"));
    }
    QList<QFrame *> workspaceCards() { return f->shownNamed<QFrame>(f->list(), QStringLiteral("workspaceCard")); }
    bool listShown() { return f->list() && f->list()->listView() && f->list()->listView()->shown() != kit::AsyncView::Shown::Loading; }
    int detailReads() { return f->count("GET", QStringLiteral("/workspaces/") + f->detail()->workspaceId()); }
    void tick(int index)
    {
        auto *box = cards().at(index)->selectBox();
        QVERIFY(box);
        box->click();
    }

private Q_SLOTS:
    void init() { f = std::make_unique<WorkspacesFixture>(); }
    void cleanup() { f.reset(); }

    // The chip asks for the archived ones, then the others again; an archived card
    // carries the archive icon.
    void archivedChip()
    {
        f->signIn();
        QVERIFY(f->show(kit::locations::workspaces()));
        QVERIFY(waitUntil([&] { return workspaceCards().size() == 2; }, kPatience));
        f->list()->archivedChip()->click();
        QVERIFY(waitUntil([&] { return workspaceCards().size() == 1; }, kPatience));
        QVERIFY(workspaceCards().front()->findChild<QWidget *>(QStringLiteral("archivedIcon")));
        f->list()->archivedChip()->click();
        QVERIFY(waitUntil([&] { return workspaceCards().size() == 2; }, kPatience));
        // The others kept from a moment ago show at once; their read again reaches the double
        // a moment later.
        QStringList flags;
        QVERIFY(waitUntil([&] {
            flags.clear();
            for (const auto &r : f->received("GET", QStringLiteral("/workspaces")))
                flags << r.query.queryItemValue(QStringLiteral("archived"));
            return flags.size() >= 3;
        }, kPatience));
        QCOMPARE(flags, (QStringList{"false", "true", "false"}));
        QCOMPARE(workspaceCards().front()->findChild<QLabel *>()->textFormat(), Qt::PlainText);
    }

    // New workspace: a template fills an empty name in the interface's language, a name
    // of spaces stays; Blank sends no template; a blank name or Cancel sends nothing.
    void newWorkspace_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("templateIndex");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        QTest::newRow("template, en") << "en" << "" << 1 << true << R"({"name":"Job search","template_code":"job_search"})";
        QTest::newRow("template, fr") << "fr" << "" << 2 << true
                                      << R"({"name":"Demande de subvention","template_code":"grant_application"})";
        QTest::newRow("name of a space stays") << "en" << " " << 1 << true << "";
        QTest::newRow("blank template") << "en" << "  Bourses  " << 0 << true << R"({"name":"Bourses","template_code":null})";
        QTest::newRow("cancel") << "en" << "Projet" << 0 << false << "";
    }
    void newWorkspace()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(int, templateIndex);
        QFETCH(bool, save);
        QFETCH(QString, sent);
        text::Localization::instance().setLanguage(text::languageFromCode(language));
        f->signIn();
        QVERIFY(f->show(kit::locations::workspaces()));
        QVERIFY(waitUntil([&] { return listShown(); }, kPatience));
        QString nameAfterChoice;
        f->answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<NewWorkspaceDialog *>(d);
            QVERIFY(dialog);
            dialog->nameField()->lineEdit()->setText(typed);
            dialog->chooseTemplate(templateIndex);
            nameAfterChoice = dialog->nameField()->text();
            save ? dialog->saveButton()->click() : dialog->cancelButton()->click();
        });
        f->click(f->list()->newButton());
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }, kPatience));
        QCOMPARE(f->count("GET", QStringLiteral("/workspaces/templates")), 1);
        if (typed == QLatin1String(" "))
            QCOMPARE(nameAfterChoice, QStringLiteral(" "));
        if (sent.isEmpty()) {
            QTest::qWait(150);
            QCOMPARE(f->count("POST", QStringLiteral("/workspaces")), 0);
            return;
        }
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/workspaces")) == 1; }, kPatience));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/workspaces")).front()), sent);
        QVERIFY(waitUntil([&] { return f->location() == QStringLiteral("/workspaces/ws-4"); }, kPatience));
    }

    // The templates not read: the error, and no dialog.
    void templatesFailing()
    {
        f->signIn();
        QVERIFY(f->show(kit::locations::workspaces()));
        QVERIFY(waitUntil([&] { return listShown(); }, kPatience));
        testing::failNext(*f->server, QStringLiteral("GET"), QStringLiteral("/api/v1/workspaces/templates"), 500,
                          QStringLiteral("internal_error"));
        f->click(f->list()->newButton());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, kPatience));
        QVERIFY(f->dialogs.answered().isEmpty());
    }

    // Compare is offered for 2 to 4 ticked, with the ids in the order they were ticked; a
    // removed opportunity leaves the selection.
    void compare()
    {
        // Opened from the list, which stays under the detail.
        f->signIn();
        QVERIFY(f->show(kit::locations::workspaces()));
        QVERIFY(waitUntil([&] { return workspaceCards().size() == 2; }, kPatience));
        QTest::mouseClick(workspaceCards().front(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f->detail() && f->detail()->page(); }, kPatience));
        QVERIFY(waitUntil([&] { return cards().size() == 5; }, kPatience));
        auto *button = f->detail()->compareButton();
        tick(2);
        QVERIFY(!button->isVisible());
        tick(0);
        tick(4);
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Compare (3)"));
        tick(1);
        tick(3);
        QVERIFY(!button->isVisible());
        tick(1);
        tick(3);
        QCOMPARE(f->detail()->selection(), (QStringList{"opp-003", "opp-001", "opp-005"}));
        f->answerNextDialog([](QDialog *d) {
            QVERIFY(qobject_cast<opportunities::CompareOpportunitiesDialog *>(d));
            QTimer::singleShot(300, d, &QDialog::reject);
        });
        f->click(button);
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/opportunities/compare")) == 1; }, kPatience));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/opportunities/compare")).front()),
                 QStringLiteral(R"({"ids":["opp-003","opp-001","opp-005"]})"));
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0 && !qApp->activeModalWidget(); }, kPatience));

        auto *remove = cards().at(0)->findChild<QAbstractButton *>(QStringLiteral("removeFromWorkspace"));
        const int lists = f->count("GET", QStringLiteral("/workspaces"));
        f->click(remove);
        QVERIFY(waitUntil([&] { return cards().size() == 4; }, kPatience));
        QCOMPARE(f->detail()->compareButton()->text(), QStringLiteral("Compare (2)"));
        QCOMPARE(f->detail()->selection(), (QStringList{"opp-003", "opp-005"}));
        // The cards come from the workspace's own read; the list's, started beside it, may reach the double later.
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/workspaces")) > lists; }, kPatience));
    }

    // The bar of the ticked opportunities sits below the scrolling page: once the page has
    // scrolled past its header, Compare is still in view and pressed from there.
    void compareStaysInViewWhileThePageScrolls()
    {
        QVERIFY(f->openWorkspace(QStringLiteral("ws-1")));
        f->window->resize(1280, 560);
        QVERIFY(waitUntil([&] { return cards().size() == 5; }, kPatience));
        auto *bar = f->detail()->selectionBar();
        QVERIFY(bar->isHidden());
        tick(0);
        QVERIFY(bar->isVisible());
        QCOMPARE(f->detail()->selectionText()->text(), QStringLiteral("1 opportunity ticked: tick 2 to 4 to compare them."));
        auto *area = f->detail()->page()->findChild<QScrollArea *>();
        QVERIFY(area);
        area->ensureWidgetVisible(cards().at(4), 0, 0);
        QVERIFY(waitUntil([&] { return area->verticalScrollBar()->value() > 0; }, kPatience));
        tick(4);
        tick(2);
        // The header went out of view with the top of the page; the bar did not.
        QVERIFY(f->detail()->page()->titleLabel()->visibleRegion().isEmpty());
        auto *button = f->detail()->compareButton();
        QVERIFY(button->isVisible());
        QVERIFY(!button->visibleRegion().isEmpty());
        const QRect inWindow(button->mapTo(f->window, QPoint(0, 0)), button->size());
        QVERIFY(f->window->rect().contains(inWindow));
        QVERIFY(!area->rect().intersects(QRect(area->mapFrom(f->window, inWindow.topLeft()), inWindow.size())));
        QCOMPARE(button->text(), QStringLiteral("Compare (3)"));
        QCOMPARE(f->detail()->selectionText()->text(), QStringLiteral("3 opportunities ticked"));

        // The comparison: a table named by its criteria and its opportunities, read as one.
        QPointer<opportunities::CompareOpportunitiesDialog> dialog;
        f->answerNextDialog([&](QDialog *d) { dialog = qobject_cast<opportunities::CompareOpportunitiesDialog *>(d); });
        f->click(button);
        QVERIFY(waitUntil([&] { return dialog && dialog->shown() == opportunities::CompareOpportunitiesDialog::Shown::table; },
                          kPatience));
        QTableWidget *table = dialog->tableWidget();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 7);
        QCOMPARE(table->columnCount(), 3);
        QStringList titles;
        for (int c : {0, 4, 2})
            titles << cards().at(c)->opportunity().title;
        QStringList columns;
        for (int c = 0; c < table->columnCount(); ++c)
            columns << table->horizontalHeaderItem(c)->text();
        QCOMPARE(columns, titles);
        QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("Relevance for you"));
        QCOMPARE(table->verticalHeaderItem(6)->text(), QStringLiteral("Eligibility"));
        QVERIFY(!table->tabKeyNavigation());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(table);
        QVERIFY(read && read->tableInterface());
        QCOMPARE(read->tableInterface()->rowCount(), 7);
        QCOMPARE(read->tableInterface()->columnCount(), 3);
        QAccessibleInterface *cell = read->tableInterface()->cellAt(1, 2);
        QVERIFY(cell && cell->tableCellInterface());
        const auto rowNames = cell->tableCellInterface()->rowHeaderCells();
        const auto columnNames = cell->tableCellInterface()->columnHeaderCells();
        QCOMPARE(rowNames.size(), 1);
        QCOMPARE(columnNames.size(), 1);
        QCOMPARE(rowNames.front()->text(QAccessible::Name), QStringLiteral("Publisher & sources"));
        QCOMPARE(columnNames.front()->text(QAccessible::Name), titles.at(2));
        QCOMPARE(cell->text(QAccessible::Name), dialog->cellText(2, 3));
        dialog->reject();
        QVERIFY(waitUntil([&] { return !qApp->activeModalWidget(); }, kPatience));
    }

    // The note field is two lines high while empty and grows with its text, wrapped lines
    // included, up to five; beyond, it scrolls.
    void noteFieldGrowsFromTwoToFiveLines()
    {
        QVERIFY(f->openWorkspace(QStringLiteral("ws-1")));
        QPlainTextEdit *edit = f->detail()->noteField()->edit();
        const int line = edit->fontMetrics().lineSpacing();
        const auto linesShown = [&] { return edit->viewport()->height() / line; };
        // The page's layout may still be settling on a loaded machine.
        QVERIFY(waitUntil([&] { return linesShown() == 2; }, kPatience));
        edit->setPlainText(QStringLiteral("one\ntwo\nthree"));
        QVERIFY(waitUntil([&] { return linesShown() == 3; }, kPatience));
        edit->setPlainText(QStringLiteral("words that wrap ").repeated(40).trimmed());
        QVERIFY(waitUntil([&] { return linesShown() >= 3; }, kPatience));
        edit->setPlainText(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"));
        QVERIFY(waitUntil([&] { return linesShown() == 5; }, kPatience));
        QVERIFY(edit->verticalScrollBar()->maximum() > 0);
        edit->clear();
        QVERIFY(waitUntil([&] { return linesShown() == 2; }, kPatience));
    }

    // A shared workspace names its organisation under its title, from the organisations the
    // device knows; without their names (a device not paired) it says it is shared all the same.
    void sharedWithShowsTheOrganisation_data()
    {
        QTest::addColumn<QString>("organisation"); // empty: personal
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown"); // empty: no line
        QTest::newRow("personal") << "" << true << "en" << "";
        QTest::newRow("shared") << "org-1" << true << "en" << "Shared with Réseau des jeunes entrepreneurs";
        QTest::newRow("shared, fr") << "org-2" << true << "fr" << "Partagé avec Coopérative agricole du Moungo";
        QTest::newRow("shared, not paired") << "org-1" << false << "en" << "Shared with an organisation";
    }
    void sharedWithShowsTheOrganisation()
    {
        QFETCH(QString, organisation);
        QFETCH(bool, paired);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        text::Localization::instance().setLanguage(text::languageFromCode(language));
        if (!organisation.isEmpty())
            f->spaces().setOrganisation(QStringLiteral("ws-1"), organisation);
        QVERIFY(f->openWorkspace(QStringLiteral("ws-1"), paired));
        QLabel *line = f->detail()->sharedLine();
        if (shown.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(!line->isVisible());
            QCOMPARE(f->count("GET", QStringLiteral("/orgs")), 0);
            return;
        }
        QVERIFY(waitUntil([&] { return line->isVisible() && line->text() == shown; }, kPatience));
        QCOMPARE(line->textFormat(), Qt::PlainText);
        // Made personal again: the line goes.
        f->spaces().setOrganisation(QStringLiteral("ws-1"), std::nullopt);
        f->container->invalidate(workspaceDetailProvider(QStringLiteral("ws-1")));
        QVERIFY(waitUntil([&] { return !line->isVisible(); }, kPatience));
    }

    // The suggested filters with the name as their raw text, kept once the search page is
    // open: the page is opened without a query to interpret.
    void searchInThisWorkspace()
    {
        QVERIFY(f->openWorkspace(QStringLiteral("ws-2")));
        QVERIFY(f->detail()->searchButton()->isVisible());
        f->click(f->detail()->searchButton());
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::search(); }, kPatience));
        QTest::qWait(200);
        const auto state = f->container->read(search::searchRunProvider);
        QVERIFY(state.filters);
        QCOMPARE(bodyText(boost::json::value(state.filters->json())), QStringLiteral(R"({"categories":["funding"],"countries":["CM"],"raw":"Grants 2026"})"));
        QCOMPARE(f->count("POST", QStringLiteral("/search/interpret")), 0);
        // A workspace without suggested filters offers no such search.
        QVERIFY(f->show(*kit::locations::workspace(QStringLiteral("ws-1"))));
        QVERIFY(waitUntil([&] { return f->detail() && f->detail()->page(); }, kPatience));
        QVERIFY(!f->detail()->searchButton()->isVisible());
    }

    // "Run again" reruns the saved search without waiting for it and opens the search page.
    void runASearchAgain()
    {
        QVERIFY(f->openWorkspace(QStringLiteral("ws-1")));
        const auto queries = f->shownNamed<kit::ListRow>(f->detail(), QStringLiteral("workspaceQuery"));
        QCOMPARE(queries.size(), 2);
        QCOMPARE(queries[1]->title(), QStringLiteral("développeur junior Yaoundé"));
        QCOMPARE(queries[1]->subtitle(), QStringLiteral("—"));
        f->click(queries[0]->findChild<QAbstractButton *>(QStringLiteral("rerunQuery")));
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/search/queries/wq-1/rerun")) == 1; }, kPatience));
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::search(); }, kPatience));
    }

    // Notes: sent trimmed; a blank one sends nothing; a failed one keeps its text; a note's
    // markup shows as typed.
    void notes()
    {
        QVERIFY(f->openWorkspace(QStringLiteral("ws-1")));
        auto noteRows = [&] { return f->shownNamed<kit::ListRow>(f->detail(), QStringLiteral("workspaceNoteRow")); };
        // Painted as plain text on a few lines (a ClampedText draws no markup).
        QCOMPARE(noteRows().front()->findChild<kit::ExpandableText *>()->text(), QStringLiteral("Relancer <b>Orange</b> lundi"));
        auto *edit = f->detail()->noteField()->edit();
        edit->setPlainText(QStringLiteral("   "));
        f->click(f->detail()->addNoteButton());
        QTest::qWait(100);
        QCOMPARE(f->count("POST", QStringLiteral("/workspaces/ws-1/notes")), 0);

        testing::failNext(*f->server, QStringLiteral("POST"), QStringLiteral("/api/v1/workspaces/ws-1/notes"), 500,
                          QStringLiteral("internal_error"));
        edit->setPlainText(QStringLiteral("  hi  "));
        f->click(f->detail()->addNoteButton());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, kPatience));
        QCOMPARE(f->detail()->noteField()->edit()->toPlainText(), QStringLiteral("  hi  "));

        f->click(f->detail()->addNoteButton());
        QVERIFY(waitUntil([&] { return noteRows().size() == 2; }, kPatience));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/workspaces/ws-1/notes")).back()), QStringLiteral(R"({"body":"hi"})"));
        QVERIFY(f->detail()->noteField()->edit()->toPlainText().isEmpty());
    }

    // A note typed and not added yet comes back when its workspace's page is left and shown
    // again, with the notice; another workspace's field stays empty; once added, it is not
    // offered again.
    void unsentNoteComesBack()
    {
        const QString typed = QStringLiteral("Call Orange on Monday");
        const auto openDetail = [&](const QString &id) {
            return f->show(*kit::locations::workspace(id)) && waitUntil([&] { return f->detail() && f->detail()->page(); }, kPatience);
        };
        QVERIFY(f->openWorkspace(QStringLiteral("ws-1")));
        f->detail()->noteField()->edit()->setFocus();
        QTest::keyClicks(f->detail()->noteField()->edit(), typed);
        QVERIFY(f->show(kit::locations::workspaces()));
        QVERIFY(openDetail(QStringLiteral("ws-2")));
        QVERIFY(f->detail()->noteField()->text().isEmpty());
        QVERIFY(!f->detail()->findChild<kit::RestoredTextNotice *>());

        QVERIFY(openDetail(QStringLiteral("ws-1")));
        kit::MultiLineField *field = f->detail()->noteField();
        QCOMPARE(field->text(), typed);
        auto *notice = field->findChild<kit::RestoredTextNotice *>();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(kit::keptTextFields(f->detail()), std::vector<QWidget *>{field->edit()});

        f->click(f->detail()->addNoteButton());
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/workspaces/ws-1/notes")) == 1; }, kPatience));
        QVERIFY(waitUntil([&] { return f->container->read(kit::unsentTextsProvider)->empty(); }, kPatience));
        QVERIFY(f->show(kit::locations::workspaces()));
        QVERIFY(openDetail(QStringLiteral("ws-1")));
        QVERIFY(f->detail()->noteField()->text().isEmpty());
        QVERIFY(!f->detail()->findChild<kit::RestoredTextNotice *>());
    }

    // Share: "Stop sharing" only for a workspace shared now; it sends no organisation and
    // says so. A device not paired has no organisation to share with.
    void share_data()
    {
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("sharedNow");
        QTest::newRow("not paired") << false << false;
        QTest::newRow("personal") << true << false;
        QTest::newRow("shared") << true << true;
    }
    void share()
    {
        QFETCH(bool, paired);
        QFETCH(bool, sharedNow);
        if (sharedNow)
            f->spaces().setOrganisation(QStringLiteral("ws-1"), QStringLiteral("org-1"));
        QVERIFY(f->openWorkspace(QStringLiteral("ws-1"), paired));
        const int reads = detailReads();
        if (!paired) {
            f->detail()->shareAction()->trigger();
            QVERIFY(waitUntil([&] {
                return f->snackbarSays(QStringLiteral("No organisation: create or join one first."), kit::Snackbar::Kind::Error);
            }, kPatience));
            QCOMPARE(f->count("GET", QStringLiteral("/orgs")), 0);
            QVERIFY(waitUntil([&] { return detailReads() > reads; }, kPatience));
            return;
        }
        QStringList offered;
        f->answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<ShareWorkspaceDialog *>(d);
            QVERIFY(dialog);
            for (auto *row : dialog->rows())
                offered << row->title();
            dialog->rows().back()->activate();
        });
        f->detail()->shareAction()->trigger();
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/orgs/share")) == 1; }, kPatience));
        if (sharedNow) {
            QCOMPARE(offered.back(), QStringLiteral("Stop sharing (personal)"));
            QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/orgs/share")).front()),
                     QStringLiteral(R"({"kind":"workspace","id":"ws-1","organization_id":null})"));
            QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("The item is personal again.")); }, kPatience));
        } else {
            QCOMPARE(offered, (QStringList{"Réseau des jeunes entrepreneurs", "Coopérative agricole du Moungo"}));
            QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/orgs/share")).front()),
                     QStringLiteral(R"({"kind":"workspace","id":"ws-1","organization_id":"org-2"})"));
            QVERIFY(waitUntil([&] { return f->snackbarSays(QStringLiteral("Shared. Members receive it with the next sync.")); },
                              kPatience));
        }
        QVERIFY(waitUntil([&] { return detailReads() > reads; }, kPatience));
    }

    // Archive and Unarchive send the opposite of the workspace's flag; the menu says which.
    void archiveAndUnarchive()
    {
        QVERIFY(f->openWorkspace(QStringLiteral("ws-3")));
        QCOMPARE(f->detail()->archiveAction()->text(), QStringLiteral("Unarchive"));
        f->detail()->archiveAction()->trigger();
        QVERIFY(waitUntil([&] { return f->count("PATCH", QStringLiteral("/workspaces/ws-3")) == 1; }, kPatience));
        QCOMPARE(bodyText(f->bodies("PATCH", QStringLiteral("/workspaces/ws-3")).front()), QStringLiteral(R"({"archived":false})"));
        QVERIFY(waitUntil([&] { return f->detail()->archiveAction()->text() == QLatin1String("Archive"); }, kPatience));
    }

    // A delete that fails says so and stays; one confirmed and done goes back to the list.
    void deleteWorkspace()
    {
        QVERIFY(f->openWorkspace(QStringLiteral("ws-2")));
        testing::failNext(*f->server, QStringLiteral("DELETE"), QStringLiteral("/api/v1/workspaces/ws-2"), 500,
                          QStringLiteral("internal_error"));
        f->confirmNextWith(QString());
        f->detail()->deleteAction()->trigger();
        QVERIFY(waitUntil([&] { return f->errorShown(); }, kPatience));
        QCOMPARE(f->location(), QStringLiteral("/workspaces/ws-2"));
        f->confirmNextWith(QString());
        f->detail()->deleteAction()->trigger();
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::workspaces(); }, kPatience));
        QVERIFY(!f->spaces().find(QStringLiteral("ws-2")));
    }

    // A saved search is titled by its name, else its text; its time shows as a date-time.
    void readers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::newRow("saved name") << R"({"id":"q","saved_name":"A","raw_text":"b"})" << "A";
        QTest::newRow("raw text") << R"({"id":"q","raw_text":"b"})" << "b";
        QTest::newRow("neither") << R"({"id":"q"})" << "";
    }
    void readers()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        const auto detail = readWorkspaceDetail(bj::object{{"queries", bj::array{bj::parse(json.toStdString())}}});
        QCOMPARE(workspaceQueryTitle(std::get<WorkspaceQuery>(detail.queries.front())), title);
        const auto summary = readWorkspaceSummary(bj::parse(R"({"id":"w","counts":{"queries":2,"opportunities":5.0},"archived":1})").as_object());
        QVERIFY(summary.archived);
        QCOMPARE(workspaceCountsText(text::AppLocalizations{text::Language::English}, summary),
                 QStringLiteral("2 searches · 0 tracked · 5 opportunities"));
    }
};

QTEST_MAIN(TestWorkspaces)
#include "tst_workspaces.moc"
