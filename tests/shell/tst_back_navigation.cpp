// Going back from a page pushed over another: the header's Back button, Alt+Left, the mouse's
// back button, and Backspace or Escape where no field, popup or dialog has them; the page
// behind comes back as it was left. A page reached by go has no Back and the keys do nothing.
#include "a11y_probe.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/frames.h"
#include "opportunities/opportunity_detail_screen.h"
#include "opportunities/opportunity_detail_view.h"
#include "platform/text/text.h"
#include "search/search_results_panel.h"
#include "search/search_screen.h"
#include "search_store.h"
#include "shell/frame/app_frame.h"
#include "tracking/application_board.h"
#include "tracking/application_packet_screen.h"
#include "tracking/tracking_sheet.h"
#include "tracking/tracking_sheet_view.h"
#include "kit/widgets/item_list_view.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Way { backButton, altLeft, mouseBack, escape, backspace };

bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The Back button of the page shown now, once the page's scaffold is there.
QToolButton *backOf(QWidget *page)
{
    for (auto *scaffold : page->findChildren<kit::PageScaffold *>())
        if (scaffold->isVisibleTo(page))
            return scaffold->backButton();
    return nullptr;
}

// Waits until the focus is inside `page` (where the arrival puts it).
bool focusInside(QWidget *page)
{
    return waitUntil([page] {
        QWidget *focus = QApplication::focusWidget();
        return focus && page->isAncestorOf(focus);
    }, 10000);
}

void goBack(Way way, QWidget *page)
{
    QWidget *focus = QApplication::focusWidget();
    switch (way) {
    case Way::backButton:
        QTest::mouseClick(backOf(page), Qt::LeftButton);
        break;
    case Way::altLeft:
        QTest::keyClick(focus, Qt::Key_Left, Qt::AltModifier);
        break;
    case Way::mouseBack:
        QTest::mousePress(page, Qt::BackButton, {}, page->rect().center());
        QTest::mouseRelease(page, Qt::BackButton, {}, page->rect().center());
        break;
    case Way::escape:
        QTest::keyClick(focus, Qt::Key_Escape);
        break;
    case Way::backspace:
        QTest::keyClick(focus, Qt::Key_Backspace);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestBackNavigation : public QObject {
    Q_OBJECT

    // The search screen with a run's results and words of the user's own in its field.
    search::SearchScreen *searchWithResults(FrameFixture &f)
    {
        f.server->data<enginedouble::SearchDouble>().setNewRunStatus(QStringLiteral("completed"));
        f.signInAndShow(kit::locations::search(QStringLiteral("stage en informatique")));
        if (!activate(f.window))
            return nullptr;
        auto *screen = f.page<search::SearchScreen>();
        if (!screen || !waitUntil([&] { return screen->startButton()->isVisible(); }))
            return nullptr;
        screen->startButton()->click();
        if (!waitUntil([&] { return screen->resultsPanel()->isVisible() && screen->resultsPanel()->cardList()->rowWidget(0); },
                       10000))
            return nullptr;
        screen->queryEdit()->setFocus();
        screen->queryEdit()->end(false);
        QTest::keyClicks(screen->queryEdit(), QStringLiteral(" Douala"));
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    void eachWayBackReturnsToTheResults_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("Back button") << Way::backButton;
        QTest::newRow("Alt+Left") << Way::altLeft;
        QTest::newRow("mouse back button") << Way::mouseBack;
        QTest::newRow("Escape") << Way::escape;
        QTest::newRow("Backspace") << Way::backspace;
    }
    void eachWayBackReturnsToTheResults()
    {
        QFETCH(Way, way);
        FrameFixture f;
        QPointer<search::SearchScreen> results = searchWithResults(f);
        QVERIFY(results);
        const QString typed = results->queryEdit()->text();
        QVERIFY(typed.endsWith(QStringLiteral(" Douala")));
        QPointer<QWidget> firstCard = results->resultsPanel()->cardList()->rowWidget(0);
        // The card opens the detail over the results, as a press on it does.
        firstCard->setFocus();
        QTest::keyClick(firstCard, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.router()->depth(), 2, 10000);
        QPointer<QWidget> detail = f.router()->currentPage();
        QVERIFY(waitUntil([&] {
            auto *s = qobject_cast<opportunities::OpportunityDetailScreen *>(detail.data());
            return s && s->detailView();
        }, 10000));
        QToolButton *back = backOf(detail);
        QVERIFY(back);
        QTRY_VERIFY(back->isVisible());
        QCOMPARE(a11yNode(back).name, QStringLiteral("Back"));
        // The arrival skips Back: the focus starts on the page's own first control.
        QVERIFY(focusInside(detail));
        QVERIFY(QApplication::focusWidget() != back);

        goBack(way, detail);
        QTRY_COMPARE_WITH_TIMEOUT(f.router()->depth(), 1, 5000);
        // The very page that was left, with what was typed and the results it showed.
        QCOMPARE(f.router()->currentPage(), results.data());
        QCOMPARE(results->queryEdit()->text(), typed);
        QVERIFY(firstCard);
        QVERIFY(results->resultsPanel()->isVisible());
        QTRY_VERIFY(!detail);
    }

    // In a field, Backspace and Escape are the field's; a popup or a dialog keeps Escape for
    // itself. Alt+Left still goes back from a field.
    void keysOfFieldsPopupsAndDialogsStayTheirs()
    {
        FrameFixture f;
        f.signInAndShow(kit::locations::saved(1));
        QVERIFY(activate(f.window));
        QVERIFY(waitUntil([&] {
            auto *board = f.page<tracking::ApplicationBoard>();
            return board && board->boardView() && !board->boardView()->columns().isEmpty();
        }, 10000));
        QPointer<QWidget> boardPage = f.router()->currentPage();
        kit::pushOver(*f.container, kit::locations::savedItem(QStringLiteral("saved-1")));
        QCOMPARE(f.router()->depth(), 2);
        QVERIFY(waitUntil([&] { return f.page<tracking::TrackingSheetView>() != nullptr; }, 10000));
        QWidget *sheet = f.router()->currentPage();
        QVERIFY(focusInside(sheet));
        QLineEdit *field = nullptr;
        for (auto *edit : sheet->findChildren<QLineEdit *>())
            if (edit->isVisible() && !edit->isReadOnly() && !field)
                field = edit;
        QVERIFY(field);
        field->setFocus();
        field->end(false);
        const QString before = field->text();
        QTest::keyClicks(field, QStringLiteral("ab"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), before + QStringLiteral("a"));
        QTest::keyClick(field, Qt::Key_Escape);
        QTest::qWait(20);
        QCOMPARE(f.router()->depth(), 2);

        // A menu open over the page closes on Escape; the page stays.
        QMenu menu(sheet);
        menu.addAction(QStringLiteral("Archive"));
        menu.popup(sheet->mapToGlobal(sheet->rect().center()));
        QVERIFY(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QVERIFY(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        QTest::qWait(20);
        QCOMPARE(f.router()->depth(), 2);

        // So does a dialog.
        auto *dialog = new QDialog(f.window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QDialog> open = dialog;
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!open || !open->isVisible());
        QTest::qWait(20);
        QCOMPARE(f.router()->depth(), 2);

        QVERIFY(activate(f.window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(f.router()->depth(), 1, 5000);
        QCOMPARE(f.router()->currentPage(), boardPage.data());
    }

    // The sheet opened from the board and the packet opened from the sheet both have a way
    // back, each to the page it was opened from.
    void sheetAndPacketGoBackWhereTheyCameFrom()
    {
        FrameFixture f;
        f.signInAndShow(kit::locations::saved(1));
        QVERIFY(activate(f.window));
        tracking::BoardView *board = nullptr;
        QVERIFY(waitUntil([&] {
            auto *tab = f.page<tracking::ApplicationBoard>();
            board = tab ? tab->boardView() : nullptr;
            return board && !board->column(QStringLiteral("preparing"))->cards().isEmpty();
        }, 10000));
        QPointer<QWidget> boardPage = f.router()->currentPage();
        board->column(QStringLiteral("preparing"))->cards().first()->open();
        QTRY_COMPARE_WITH_TIMEOUT(f.router()->depth(), 2, 5000);
        QVERIFY(waitUntil([&] { return f.page<tracking::TrackingSheetView>() != nullptr; }, 10000));
        QPointer<QWidget> sheet = f.router()->currentPage();
        QTRY_VERIFY(backOf(sheet) && backOf(sheet)->isVisible());

        f.page<tracking::TrackingSheetView>()->packetButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.router()->depth(), 3, 5000);
        QWidget *packet = f.router()->currentPage();
        QVERIFY(qobject_cast<tracking::ApplicationPacketScreen *>(packet));
        QTRY_VERIFY(backOf(packet) && backOf(packet)->isVisible());
        QCOMPARE(a11yNode(backOf(packet)).name, QStringLiteral("Back"));
        backOf(packet)->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.router()->depth(), 2, 5000);
        QCOMPARE(f.router()->currentPage(), sheet.data());
        QVERIFY(backOf(sheet)->isVisible());
        backOf(sheet)->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.router()->depth(), 1, 5000);
        QCOMPARE(f.router()->currentPage(), boardPage.data());
        QVERIFY(f.page<tracking::ApplicationBoard>()->boardView());
    }

    // Reached by go, the detail has nowhere to go back to: no Back, and the keys leave it be.
    void aPageReachedByGoHasNoBack()
    {
        FrameFixture f;
        f.signInAndShow(*kit::locations::opportunity(QStringLiteral("opp-001")));
        QVERIFY(activate(f.window));
        QWidget *detail = f.router()->currentPage();
        QVERIFY(waitUntil([&] {
            auto *s = qobject_cast<opportunities::OpportunityDetailScreen *>(detail);
            return s && s->detailView();
        }, 10000));
        QVERIFY(focusInside(detail));
        QToolButton *back = backOf(detail);
        QVERIFY(back);
        QVERIFY(!back->isVisibleTo(f.window));
        const QString location = f.router()->location();
        for (Way way : {Way::altLeft, Way::mouseBack, Way::escape, Way::backspace})
            goBack(way, detail);
        QTest::qWait(20);
        QCOMPARE(f.router()->depth(), 1);
        QCOMPARE(f.router()->location(), location);
        QCOMPARE(f.router()->currentPage(), detail);
    }
};

QTEST_MAIN(TestBackNavigation)
#include "tst_back_navigation.moc"
