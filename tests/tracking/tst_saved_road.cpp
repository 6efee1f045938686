// The saved screen's whole road through the real widgets: the Saved entry, a filter, a row,
// a move on its sheet, back to the list (the row shows the move), the board and a drag,
// the calendar, the next month and the export.
#include "saved_fixture.h"

#include "kit/widgets/chip.h"
#include "kit/widgets/item_list_view.h"
#include "opportunities/opportunity_card.h"
#include "shell/frame/app_frame.h"
#include "tracking/status_card.h"

#include <QComboBox>
#include <QFile>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::SavedFixture;
using tsy::testing::waitUntil;

namespace json = boost::json;

class TestSavedRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void road()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        SavedFixture f;
        f.tracking();
        QVERIFY(f.show(kit::locations::dashboard()));
        // The sidebar's Saved entry.
        auto *frame = f.window->findChild<shell::AppFrame *>();
        QVERIFY(frame);
        shell::SidebarItem *entry = nullptr;
        for (auto *item : frame->items())
            if (item->destination().route == kit::locations::saved())
                entry = item;
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.page<SavedScreen>(), 10000);

        // A filter: the applications in preparation.
        auto *tab = f.listTab();
        QVERIFY(f.waitForList());
        const int at = tab->statusBox()->findData(QStringLiteral("preparing"));
        tab->statusBox()->setCurrentIndex(at);
        emit tab->statusBox()->activated(at);
        QTRY_VERIFY_WITH_TIMEOUT(f.waitForList() && f.listTab()->listView()->model().rowCount() == 1, 10000);
        auto *list = f.listTab()->listView();
        list->view()->layoutNow();
        auto *card = qobject_cast<opportunities::OpportunityCard *>(list->view()->rowWidget(0));
        QVERIFY(card);
        QCOMPARE(card->findChild<kit::Chip *>(QStringLiteral("savedRowStatus"))->label(), QStringLiteral("Preparing"));

        // The row opens its sheet; a move there.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(200, 20));
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), QStringLiteral("/saved/saved-1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.sheetView(), 10000);
        auto *ready = f.sheetView()->statusCard()->moveButton(QStringLiteral("ready"));
        QVERIFY(ready);
        ready->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Status updated: Ready to submit"), 10000);

        // Back: the list, read again, no longer has it under "preparing".
        f.router()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::saved(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.listTab() && f.listTab()->results()->shown() == kit::AsyncView::Shown::Empty, 10000);
        f.listTab()->statusBox()->setCurrentIndex(0);
        emit f.listTab()->statusBox()->activated(0);
        // That list was kept from the first visit: shown at once, then read again in place.
        QTRY_VERIFY_WITH_TIMEOUT(f.listTab()->listView() && f.listTab()->listView()->model().rowCount() == 2, 10000);
        const auto labels = [&f] {
            auto *shown = f.listTab()->listView();
            shown->view()->layoutNow();
            QStringList out;
            for (int row = 0; row < 2; ++row)
                if (auto *w = shown->view()->rowWidget(row))
                    if (auto *chip = w->findChild<kit::Chip *>(QStringLiteral("savedRowStatus"))) // none without an application
                        out << chip->label();
            return out;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(labels().contains(QStringLiteral("Ready to submit")),
                                  qPrintable(labels().join(QLatin1Char(','))), 10000);

        // The board: the card dragged from "ready" to "withdrawn".
        f.page<SavedScreen>()->tabBar()->setCurrentIndex(SavedScreen::boardTab);
        auto *board = f.waitForBoard();
        QVERIFY(board);
        const BoardItem item = *board->data().find(QStringLiteral("saved-1"));
        QCOMPARE(item.status, std::optional<QString>(QStringLiteral("ready")));
        QVERIFY(SavedFixture::drop(board->column(QStringLiteral("withdrawn")), item));
        QTRY_COMPARE_WITH_TIMEOUT(f.lastBody("POST", QStringLiteral("/applications/app-1/status")),
                                  QStringLiteral(R"({"status":"withdrawn"})"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.board()->boardView()
                                     && f.board()->boardView()->column(QStringLiteral("withdrawn"))->itemCount() == 1,
                                 10000);

        // The calendar: the next month, then the export.
        f.page<SavedScreen>()->tabBar()->setCurrentIndex(SavedScreen::calendarTab);
        auto *calendar = f.calendar();
        QVERIFY(calendar);
        const QDate shown = calendar->month();
        calendar->nextButton()->click();
        QCOMPARE(calendar->month(), shown.addMonths(1));
        const QString path = f.dir.filePath(QStringLiteral("tessaryn.ics"));
        f.chooseNextFile(path);
        calendar->exportButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.snackbar(), QStringLiteral("Export saved"), 10000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("BEGIN:VCALENDAR"));
    }
};

QTEST_MAIN(TestSavedRoad)
#include "tst_saved_road.moc"
