// The Board tab against the double: which columns accept a card, a drop and its date
// picker, a refused move, the keyboard's moves (Ctrl+arrows, the card's menu), and the
// board's shapes (no columns, an empty column, the Tab stops).
#include "a11y_probe.h"
#include "failed_calls.h"
#include "saved_fixture.h"

#include "kit/pageparts/async_view.h"
#include "kit/widgets/item_list_view.h"
#include "tracking/saved_lists_api.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollArea>
#include <QtTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::SavedFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

namespace {

const QString kStatusPath = QStringLiteral("/applications/app-1/status");

BoardItem cardOf(BoardView *board, const QString &savedId)
{
    const BoardItem *item = board->data().find(savedId);
    return item ? *item : BoardItem{};
}

// The window active and the card of `savedId` (in the column of `status`) focused, as a
// keyboard user leaves it after Tab.
BoardCard *focusCard(SavedFixture &f, BoardView *board, const QString &status, const QString &savedId)
{
    f.window->activateWindow();
    if (!QTest::qWaitForWindowActive(f.window))
        return nullptr;
    BoardColumn *column = board->column(status);
    BoardCard *card = column ? column->cardOf(savedId) : nullptr;
    if (!card)
        return nullptr;
    card->setFocus(Qt::TabFocusReason);
    return card->hasFocus() ? card : nullptr;
}

// The card with the focus now, when it is one.
BoardCard *focusedCard() { return qobject_cast<BoardCard *>(QApplication::focusWidget()); }

// After a move to `status`: the board read again shows saved-1 there, and the focus is on it.
bool focusFollowedTo(SavedFixture &f, const QString &status)
{
    return tsy::testing::waitUntil([&] {
        BoardView *board = f.board()->boardView();
        BoardCard *card = focusedCard();
        return board && board->column(status) && board->column(status)->itemCount() == 1 && card
               && card->item().id == QLatin1String("saved-1") && card->item().status == status
               && board->column(status)->isAncestorOf(card);
    }, 10000);
}

} // namespace

// A board of three columns, "ready" holding one card, the middle one `spoilt`.
json::object boardWithSpoiltColumn(const QString &spoilt)
{
    json::object card{{"id", "s"}, {"application_id", "a"}, {"application", json::object{{"status", "ready"}}}};
    json::array columns;
    columns.push_back(json::object{{"status", "ready"}, {"items", json::array{card}}});
    columns.push_back(json::parse(spoilt.toStdString()));
    columns.push_back(json::object{{"status", "submitted"}, {"items", json::array{}}});
    return json::object{{"columns", columns}, {"transitions", json::object{{"ready", json::array{"submitted", ""}}}}};
}

class TestSavedBoard : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void accepts_data()
    {
        QTest::addColumn<QString>("transitions");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("accepting");
        const QStringList all{"discovered", "preparing", "ready", "submitted", "withdrawn", "interview"};
        const QString table = R"({"ready":["submitted","withdrawn"]})";
        QTest::newRow("ready") << table << R"({"id":"s","application_id":"a","application":{"status":"ready"}})"
                               << QStringList{"submitted", "withdrawn"};
        QTest::newRow("no entry") << table << R"({"id":"s","application_id":"a","application":{"status":"interview"}})"
                                  << QStringList{};
        QTest::newRow("no application") << table << R"({"id":"s","application_id":"a"})" << QStringList{};
        QTest::newRow("no application id") << table << R"({"id":"s","application":{"status":"ready"}})" << QStringList{};
        QTest::newRow("its own when listed") << R"({"ready":["ready"]})"
                                             << R"({"id":"s","application_id":"a","application":{"status":"ready"}})"
                                             << QStringList{"ready"};
    }
    void accepts()
    {
        QFETCH(QString, transitions);
        QFETCH(QString, item);
        QFETCH(QStringList, accepting);
        json::array columns;
        for (const char *status : {"discovered", "preparing", "ready", "submitted", "withdrawn", "interview"})
            columns.push_back(json::object{{"status", status}, {"items", json::array{}}});
        columns[0].as_object()["items"] = json::array{json::parse(item.toStdString())};
        const json::object answer{{"columns", columns}, {"transitions", json::parse(transitions.toStdString())}};
        const ApplicationBoardData board = readApplicationBoard(answer);
        QCOMPARE(board.columns.size(), std::size_t(6));
        const BoardItem *card = board.find(QStringLiteral("s"));
        QVERIFY(card);
        QStringList accepted;
        for (const auto &column : board.columns)
            if (board.accepts(*card, column.status))
                accepted << column.status;
        QCOMPARE(accepted, accepting);
    }

    // A column that cannot be read is one unreadable row of no status, the other columns as
    // they were; nothing can be moved into it.
    void anUnreadableColumnLeavesTheOthers_data()
    {
        QTest::addColumn<QString>("spoilt");
        QTest::newRow("not an object") << QStringLiteral("\"not a column\"");
        QTest::newRow("its items not a list") << QStringLiteral("{\"status\":\"preparing\",\"items\":{\"id\":\"x\"}}");
        QTest::newRow("its status a number") << QStringLiteral("{\"status\":7,\"items\":[]}");
    }
    void anUnreadableColumnLeavesTheOthers()
    {
        QFETCH(QString, spoilt);
        const json::object answer = boardWithSpoiltColumn(spoilt);
        const ApplicationBoardData board = readApplicationBoard(answer);
        QCOMPARE(board.columns.size(), std::size_t(3));
        QCOMPARE(board.columns[0].status, QStringLiteral("ready"));
        QCOMPARE(board.columns[2].status, QStringLiteral("submitted"));
        QVERIFY(board.columns[1].status.isEmpty());
        QCOMPARE(board.columns[1].items.size(), std::size_t(1));
        QVERIFY(!kit::recordOf(board.columns[1].items[0]));
        const BoardItem *card = board.find(QStringLiteral("s"));
        QVERIFY(card);
        QVERIFY(board.accepts(*card, QStringLiteral("submitted")));
    }

    // Held over the columns, a "ready" card is taken by submitted and withdrawn only, which light up.
    void dragOverColumns()
    {
        SavedFixture f;
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"status", "ready"}});
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        const BoardItem card = cardOf(board, QStringLiteral("saved-1"));
        QCOMPARE(card.applicationId, QStringLiteral("app-1"));
        // The card is carried across the columns one after the other; Qt hands each leave to the
        // column that took the last enter, so a column stays lit only while the card is over it.
        QStringList accepted;
        for (BoardColumn *column : board->columns()) {
            const bool took = SavedFixture::dragEnter(column, card);
            QCOMPARE(column->highlighted(), took);
            if (took)
                accepted << column->status();
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(column, &leave);
            QVERIFY(!column->highlighted());
        }
        QCOMPARE(accepted, (QStringList{"submitted", "withdrawn"}));
        // A card without an application id is not dragged at all.
        BoardItem orphan = card;
        orphan.applicationId.clear();
        BoardCard lone(*f.container, orphan, f.board());
        QVERIFY(!lone.draggable());
    }

    void dropOnSubmitted()
    {
        SavedFixture f;
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"status", "ready"}});
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        const int fetched = f.count("GET", QStringLiteral("/applications/board"));
        // The picker dismissed: nothing is sent.
        f.answerNextDate(std::nullopt);
        QVERIFY(SavedFixture::drop(board->column(QStringLiteral("submitted")), cardOf(board, QStringLiteral("saved-1"))));
        // The picker opens only once the drop event is over.
        QCOMPARE(f.dialogs.answered().size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.answered().size(), 1, 10000);
        QTest::qWait(50);
        QCOMPARE(f.count("POST", kStatusPath), 0);
        // 3 March 2026: the status and its day, and the board is read again.
        f.answerNextDate(QDate(2026, 3, 3));
        board = f.board()->boardView();
        QVERIFY(SavedFixture::drop(board->column(QStringLiteral("submitted")), cardOf(board, QStringLiteral("saved-1"))));
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", kStatusPath), 1, 10000);
        QCOMPARE(f.lastBody("POST", kStatusPath), QStringLiteral(R"({"status":"submitted","submitted_on":"2026-03-03"})"));
        QTRY_VERIFY_WITH_TIMEOUT(f.count("GET", QStringLiteral("/applications/board")) > fetched, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.board()->boardView()
                                     && f.board()->boardView()->column(QStringLiteral("submitted"))->itemCount() == 1,
                                 10000);
    }

    // A failed read of the board, in French: the catalogue's text with Retry, never an empty
    // board nor the engine's words; Retry shows the cards.
    void failedReadOffersRetry()
    {
        using tsy::testing::Fault;
        SavedFixture f;
        text::Localization::instance().setLanguage(text::Language::French);
        const auto english = qScopeGuard([] { text::Localization::instance().setLanguage(text::Language::English); });
        tsy::testing::failOnce(*f.server, QStringLiteral("GET"), QStringLiteral("/applications/board"), Fault::busy);
        QVERIFY(f.showSaved(1));
        QVERIFY(waitUntil([&] { return f.board() != nullptr; }));
        QVERIFY2(waitUntil([&] { return tsy::testing::showsReadError(f.board(), Fault::busy); }, 10000),
                 tsy::testing::toldText(f.window));
        QVERIFY(!f.board()->boardView());
        QVERIFY(!tsy::testing::engineWordsShownRaw(f.window));
        QTest::mouseClick(tsy::testing::shownErrorState(f.board())->retryButton(), Qt::LeftButton);
        auto *board = f.waitForBoard();
        QVERIFY(board);
        QTRY_COMPARE_WITH_TIMEOUT(board->column(QStringLiteral("preparing"))->itemCount(), 1, 10000);
        QVERIFY(!tsy::testing::shownErrorState(f.board()));
    }

    void refusedMove()
    {
        SavedFixture f;
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        const int fetched = f.count("GET", QStringLiteral("/applications/board"));
        tsy::testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/applications/{id}/status"), 409,
                               QStringLiteral("invalid_transition"));
        // "preparing" may go to "ready" by the table; the engine refuses all the same.
        QVERIFY(SavedFixture::drop(board->column(QStringLiteral("ready")), cardOf(board, QStringLiteral("saved-1"))));
        QTRY_VERIFY_WITH_TIMEOUT(f.snackbarIsError(), 10000);
        QCOMPARE(f.count("POST", kStatusPath), 1);
        QTest::qWait(50);
        QCOMPARE(f.count("GET", QStringLiteral("/applications/board")), fetched);
        QVERIFY(f.board()->boardView()->column(QStringLiteral("preparing"))->itemCount() == 1);
    }

    // Let go over a column that refuses it, a card says where it may go, in the language of the
    // moment, and nothing is sent: whether Qt brings the drop to the column or only ends the drag.
    void refusedDropSaysWhereTheCardMayGo_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("dropEvent");
        QTest::addColumn<QString>("message");
        QTest::newRow("drag ended over the column") << "preparing" << false << false
            << "This application cannot move from “Preparing” to “Accepted”. Allowed: Ready to submit, Submitted, Withdrawn.";
        QTest::newRow("drop brought to the column") << "preparing" << false << true
            << "This application cannot move from “Preparing” to “Accepted”. Allowed: Ready to submit, Submitted, Withdrawn.";
        QTest::newRow("in French") << "preparing" << true << false
            << "Cette candidature ne peut pas passer de « En préparation » à « Acceptée ». Possibles : Prête à soumettre, Soumise, Retirée.";
        QTest::newRow("no move from its status") << "archived" << false << false
            << "This application cannot move to “Accepted”: no move is allowed from “Archived”.";
    }
    void refusedDropSaysWhereTheCardMayGo()
    {
        QFETCH(QString, status);
        QFETCH(bool, french);
        QFETCH(bool, dropEvent);
        QFETCH(QString, message);
        SavedFixture f;
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"status", status.toStdString()}});
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        const BoardItem card = cardOf(board, QStringLiteral("saved-1"));
        BoardColumn *accepted = board->column(QStringLiteral("accepted"));
        // The pointer is over the column when the card is let go.
        QCursor::setPos(accepted->mapToGlobal(accepted->rect().center()));
        f.board()->dragStarted();
        QVERIFY(!SavedFixture::dragEnter(accepted, card));
        QVERIFY(!accepted->highlighted());
        if (dropEvent) {
            std::unique_ptr<QMimeData> data(boardCardMimeData(card));
            QDropEvent dropped(QPointF(accepted->rect().center()), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(accepted, &dropped);
            QVERIFY(!dropped.isAccepted());
        }
        f.board()->dragEnded();
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), message, 5000);
        QVERIFY(!f.snackbarIsError());
        QTest::qWait(50);
        QCOMPARE(f.count("POST", kStatusPath), 0);
        QCOMPARE(f.dialogs.answered().size(), 0);
    }

    // Carried over a refusing column and let go away from it, or on to a column that takes it,
    // the card says nothing.
    void aCardCarriedOnSaysNothing()
    {
        SavedFixture f;
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        const BoardItem card = cardOf(board, QStringLiteral("saved-1"));
        BoardColumn *accepted = board->column(QStringLiteral("accepted"));
        f.board()->dragStarted();
        QVERIFY(!SavedFixture::dragEnter(accepted, card));
        QCursor::setPos(accepted->mapToGlobal(QPoint(accepted->width() + 40, accepted->height() / 2)));
        f.board()->dragEnded();
        QTest::qWait(50);
        QCOMPARE(f.snackbar(), QString());
        f.board()->dragStarted();
        QVERIFY(!SavedFixture::dragEnter(board->column(QStringLiteral("accepted")), card));
        f.answerNextDate(std::nullopt);
        QVERIFY(SavedFixture::drop(board->column(QStringLiteral("submitted")), card));
        f.board()->dragEnded();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.answered().size(), 1, 10000);
        QTest::qWait(50);
        QCOMPARE(f.snackbar(), QString());
    }

    // Ctrl+Left / Ctrl+Right on a focused card: the nearest column that way which takes it, passing
    // over those that refuse; the move is said and the card keeps the focus in its new column.
    // With none that way, the board says where it may go and sends nothing.
    void ctrlArrowsMoveTheCard_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("to"); // empty: no move
        QTest::addColumn<QString>("said");
        QTest::newRow("right: the next column") << "submitted" << int(Qt::Key_Right) << false << "interview"
                                                << "Moved to Interview";
        QTest::newRow("in French") << "submitted" << int(Qt::Key_Right) << true << "interview"
                                   << "Déplacé vers Entretien";
        QTest::newRow("right: over a refusing column") << "withdrawn" << int(Qt::Key_Right) << false << "archived"
                                                       << "Moved to Archived";
        QTest::newRow("left: over refusing columns") << "withdrawn" << int(Qt::Key_Left) << false << "" 
            << "No column to the left takes this application. Allowed: Archived.";
        QTest::newRow("left: none that way") << "submitted" << int(Qt::Key_Left) << false << ""
            << "No column to the left takes this application. Allowed: Interview, Accepted, Rejected, Withdrawn.";
        QTest::newRow("no move at all") << "archived" << int(Qt::Key_Right) << false << ""
                                        << "No move is allowed from “Archived”.";
    }
    void ctrlArrowsMoveTheCard()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(bool, french);
        QFETCH(QString, to);
        QFETCH(QString, said);
        SavedFixture f;
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"status", from.toStdString()}});
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        BoardCard *card = focusCard(f, board, from, QStringLiteral("saved-1"));
        QVERIFY(card);
        tsy::testing::A11yEvents events;
        QTest::keyClick(card, Qt::Key(key), Qt::ControlModifier);
        if (to.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), said, 5000);
            QVERIFY(events.announcements().contains(said));
            QTest::qWait(50);
            QCOMPARE(f.count("POST", kStatusPath), 0);
            QCOMPARE(focusedCard(), card);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", kStatusPath), 1, 10000);
        QCOMPARE(f.lastBody("POST", kStatusPath), QStringLiteral(R"({"status":"%1"})").arg(to));
        QVERIFY(focusFollowedTo(f, to));
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), said, 5000);
        QVERIFY2(events.announcements().contains(said), qPrintable(events.announcements().join(QStringLiteral(" | "))));
    }

    // The context-menu key and Shift+F10 open "Move to…" with the columns that take the card; a
    // submission asks its date as a drop does, and nothing is sent when the picker is dismissed.
    void cardMenuMovesTheCard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("down"); // Down presses before Return
        QTest::addColumn<bool>("dateGiven");
        QTest::addColumn<QString>("body"); // empty: nothing sent
        QTest::addColumn<QString>("to");
        QTest::newRow("Shift+F10, submitted") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 1 << true
            << R"({"status":"submitted","submitted_on":"2026-03-03"})" << "submitted";
        QTest::newRow("menu key, submitted, picker dismissed") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 1 << false
                                                                << "" << "";
        QTest::newRow("menu key, ready") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 0 << false
                                         << R"({"status":"ready"})" << "ready";
    }
    void cardMenuMovesTheCard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, down);
        QFETCH(bool, dateGiven);
        QFETCH(QString, body);
        QFETCH(QString, to);
        SavedFixture f;
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        BoardCard *card = focusCard(f, board, QStringLiteral("preparing"), QStringLiteral("saved-1"));
        QVERIFY(card);
        f.answerNextDate(dateGiven ? std::optional<QDate>(QDate(2026, 3, 3)) : std::nullopt);
        QTest::keyClick(card, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QMenu *menu = f.board()->moveMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(tsy::testing::a11yNode(menu).name, QStringLiteral("Move to…"));
        QStringList offered;
        for (QAction *action : menu->actions())
            offered << action->text();
        QCOMPARE(offered, (QStringList{"Ready to submit", "Submitted", "Withdrawn"}));
        QCOMPARE(menu->activeAction(), menu->actions().constFirst());
        for (int i = 0; i < down; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        if (to == QLatin1String("submitted") || body.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.answered().size(), 1, 10000);
        if (body.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(f.count("POST", kStatusPath), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.count("POST", kStatusPath), 1, 10000);
        QCOMPARE(f.lastBody("POST", kStatusPath), body);
        // Offscreen, a closed menu leaves no window active (a desktop gives it back to the window).
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        QVERIFY(focusFollowedTo(f, to));
    }

    // A card that may go nowhere offers a menu that says so, with nothing to choose.
    void cardMenuWithNoMove()
    {
        SavedFixture f;
        f.tracking().setApplicationKeys(QStringLiteral("app-1"), json::object{{"status", "archived"}});
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        BoardCard *card = focusCard(f, board, QStringLiteral("archived"), QStringLiteral("saved-1"));
        QVERIFY(card);
        QTest::keyClick(card, Qt::Key_F10, Qt::ShiftModifier);
        QMenu *menu = f.board()->moveMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().constFirst()->text(), QStringLiteral("No move is allowed from “Archived”."));
        QVERIFY(!menu->actions().constFirst()->isEnabled());
    }

    // Tab goes from card to card: the lists that hold them are no stops, and every stop has a name.
    void theCardsAreTheTabStops()
    {
        SavedFixture f;
        // The archived seed (submitted) brought back, so that a second column holds a card.
        f.tracking().setSavedKeys(QStringLiteral("saved-2"), json::object{{"archived", nullptr}});
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        const QStringList unnamed = tsy::testing::unnamedFocusables(board);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        BoardColumn *preparing = board->column(QStringLiteral("preparing"));
        QCOMPARE(tsy::testing::a11yNode(preparing->list()).name, QStringLiteral("Preparing, 1 application"));
        BoardCard *card = focusCard(f, board, QStringLiteral("preparing"), QStringLiteral("saved-1"));
        QVERIFY(card);
        QTest::keyClick(card, Qt::Key_Tab);
        BoardCard *next = focusedCard();
        QVERIFY(next);
        QCOMPARE(next->item().id, QStringLiteral("saved-2"));
        QVERIFY(board->column(QStringLiteral("submitted"))->isAncestorOf(next));
    }

    void boardShapes()
    {
        {
            SavedFixture f;
            QVERIFY(f.showSaved(1));
            auto *board = f.waitForBoard();
            QVERIFY(board);
            QCOMPARE(board->columns().size(), 11);
            QCOMPARE(board->columns().first()->status(), QStringLiteral("discovered"));
            QCOMPARE(board->scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            auto *empty = board->column(QStringLiteral("accepted"));
            QVERIFY(empty->emptyLabel());
            QCOMPARE(empty->emptyLabel()->text(), QStringLiteral("No application in Accepted. Move a card here with "
                                                                 "Ctrl+Left or Ctrl+Right, or from its menu."));
            text::Localization::instance().setLanguage(text::Language::French);
            QCOMPARE(empty->emptyLabel()->text(), QStringLiteral("Aucune candidature dans « Acceptée ». Déplacez une "
                                                                 "carte ici avec Ctrl+Gauche ou Ctrl+Droite, ou depuis son menu."));
            QCOMPARE(empty->countLabel()->text(), QStringLiteral("0"));
            auto *preparing = board->column(QStringLiteral("preparing"));
            QCOMPARE(preparing->countLabel()->text(), QStringLiteral("1"));
            QVERIFY(!preparing->emptyLabel());
        }
        SavedFixture f;
        f.tracking();
        f.server->route("GET", QStringLiteral("/api/v1/applications/board"),
                        [](const enginedouble::Request &) { return enginedouble::Response::json(json::object{}); });
        QVERIFY(f.showSaved(1));
        auto *board = f.waitForBoard();
        QVERIFY(board);
        QCOMPARE(board->columns().size(), 0);
        QCOMPARE(f.board()->asyncView()->shown(), kit::AsyncView::Shown::Data);
    }
};

QTEST_MAIN(TestSavedBoard)
#include "tst_saved_board.moc"
