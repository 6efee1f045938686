// The list of cards: rows built only near the view, pages appended without rebuilding
// what is there, one changed item rebuilt alone, an unreadable item shown as an error
// row, and the keyboard walking the rows in order.
#include "kit/format/item_read.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/theme.h"
#include "kit/widgets/item_list_model.h"
#include "kit/widgets/item_list_view.h"
#include "platform/text/text.h"

#include "testsupport.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace tsy;
using namespace tsy::kit;

namespace {

struct Record {
    QString title;
    int height = 100;
};
using Model = ItemListModel<Record>;

std::vector<Model::Entry> records(int count, int from = 0, int height = 100)
{
    std::vector<Model::Entry> out;
    for (int i = from; i < from + count; ++i)
        out.emplace_back(Record{QStringLiteral("Item %1").arg(i), height});
    return out;
}

// A row of a fixed height with one button named after the record.
QWidget *rowFor(const Record &record)
{
    auto *row = new QFrame;
    row->setFixedHeight(record.height);
    auto *layout = new QVBoxLayout(row);
    auto *button = new QPushButton(record.title, row);
    button->setObjectName(QStringLiteral("open"));
    layout->addWidget(button);
    return row;
}

struct ListFixture {
    explicit ListFixture(int rows, int viewHeight = 400)
    {
        model.reset(records(rows));
        view.setModel(&model, [this](int row) { return rowFor(*model.item(row)); });
        view.resize(500, viewHeight);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("the list was not shown");
        view.layoutNow();
    }
    QString titleOf(int row) const
    {
        QWidget *w = view.rowWidget(row);
        auto *button = w ? w->findChild<QPushButton *>(QStringLiteral("open")) : nullptr;
        return button ? button->text() : QString();
    }
    Model model;
    ItemListView view;
};

} // namespace

class TestItemList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ThemeManager::instance().apply(false);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // 300 rows: only those near the view have widgets, at the top and at the bottom.
    void buildsOnlyRowsInSight()
    {
        ListFixture f(300);
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        std::vector<int> built = f.view.builtRows();
        QVERIFY(!built.empty());
        QCOMPARE(built.front(), 0);
        QVERIFY2(built.size() <= 10, qPrintable(QString::number(built.size())));
        QCOMPARE(f.view.contentHeight(), 300 * 100 + 299 * 12);
        QCOMPARE(f.view.verticalScrollBar()->maximum(), f.view.contentHeight() - f.view.viewport()->height());

        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
        built = f.view.builtRows();
        QCOMPARE(built.back(), 299);
        QVERIFY(built.size() <= 10);
        QVERIFY(!f.view.rowWidget(0));
        QCOMPARE(f.titleOf(299), QStringLiteral("Item 299"));
        // The last row ends at the bottom of the view.
        QWidget *last = f.view.rowWidget(299);
        QCOMPARE(last->geometry().bottom() + 1, f.view.viewport()->height());

        // The row holding the keyboard focus stays built while it is out of sight.
        f.view.verticalScrollBar()->setValue(0);
        f.view.rowWidget(1)->findChild<QPushButton *>()->setFocus();
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
        QVERIFY(f.view.rowWidget(1));
        QVERIFY(!f.view.rowWidget(0));
    }

    // "Show more": the rows already built stay as they are, the view does not move.
    void appendingAPageKeepsWhatIsThere()
    {
        ListFixture f(30);
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
        const int scroll = f.view.verticalScrollBar()->value();
        QWidget *row28 = f.view.rowWidget(28);
        QVERIFY(row28);
        const QPoint at = row28->pos();
        f.model.appendPage(records(30, 30));
        QCOMPARE(f.model.rowCount(), 60);
        QCOMPARE(f.view.rowWidget(28), row28);
        QCOMPARE(row28->pos(), at);
        QCOMPARE(f.view.verticalScrollBar()->value(), scroll);
        QVERIFY(f.view.verticalScrollBar()->maximum() > scroll);
        // The first new row, just below the view, is built on the next turn.
        QTRY_VERIFY(f.view.rowWidget(30));
        QCOMPARE(f.titleOf(30), QStringLiteral("Item 30"));
        f.model.appendPage({}); // an empty page changes nothing
        QCOMPARE(f.model.rowCount(), 60);
    }

    // One item changes: only its row is built again, at its new height.
    void oneChangedItemIsRebuiltAlone()
    {
        ListFixture f(20);
        QWidget *row0 = f.view.rowWidget(0);
        QWidget *row2 = f.view.rowWidget(2);
        QPointer<QWidget> row1 = f.view.rowWidget(1);
        f.model.setItem(1, Record{QStringLiteral("Item 1, saved"), 160});
        QCOMPARE(f.view.rowWidget(0), row0);
        QCOMPARE(f.view.rowWidget(2), row2);
        QVERIFY(f.view.rowWidget(1) != row1.data());
        QCOMPARE(f.titleOf(1), QStringLiteral("Item 1, saved"));
        QCOMPARE(f.view.rowWidget(1)->height(), 160);
        QCOMPARE(row2->y(), 100 + 12 + 160 + 12);
        QVERIFY(f.model.updateFirst([](const Record &r) { return r.title == QStringLiteral("Item 3"); },
                                    [](Record &r) { r.title = QStringLiteral("Item 3, changed"); }));
        QCOMPARE(f.titleOf(3), QStringLiteral("Item 3, changed"));
        QVERIFY(!f.model.updateFirst([](const Record &) { return false; }, [](Record &) {}));
    }

    // The row's own button changes the item: the row goes without a crash, the new one comes.
    void aRowChangedFromItsOwnButton()
    {
        ListFixture f(5);
        auto *button = f.view.rowWidget(2)->findChild<QPushButton *>(QStringLiteral("open"));
        QObject::connect(button, &QPushButton::clicked, &f.model, [&f] { f.model.setItem(2, Record{QStringLiteral("Saved"), 100}); });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.titleOf(2), QStringLiteral("Saved"));
        QCoreApplication::processEvents(); // the old row is deleted now
        QCOMPARE(f.titleOf(2), QStringLiteral("Saved"));
    }

    // One item of the engine's list has a wrong type: it is an error row, the others are cards.
    void anUnreadableItemIsAnErrorRow()
    {
        const auto answer = boost::json::parse(R"({"items":[{"title":"A"},{"title":7},"not an object",{"title":"D"}]})");
        const MapList items = readItems(answer.as_object());
        auto entries = readEach<Record>(items, [](const json::object &o) { return Record{readStringOr(o, "title"), 100}; });
        QCOMPARE(entries.size(), std::size_t(4));
        testing::LogCapture log;
        ListFixture f(0);
        f.model.reset(std::move(entries));
        f.view.layoutNow();
        QVERIFY(f.model.failed(1));
        QVERIFY(f.model.failed(2));
        QVERIFY(!f.model.item(1));
        QCOMPARE(f.titleOf(0), QStringLiteral("A"));
        QCOMPARE(f.titleOf(3), QStringLiteral("D"));
        for (int row : {1, 2}) {
            const auto labels = f.view.rowWidget(row)->findChildren<QLabel *>();
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [](QLabel *l) { return l->text() == QStringLiteral("This item could not be read."); }));
        }
        QVERIFY(f.model.data(f.model.index(1), ItemListModelBase::readFailureRole).toString().contains(QStringLiteral("title")));
        text::Localization::instance().setLanguage(text::Language::French);
        const auto labels = f.view.rowWidget(1)->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *l) { return l->text() == QStringLiteral("Cet élément n’a pas pu être lu."); }));
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // Rows taller than the estimate: the row scrolled to stays at the top once measured.
    void scrollToARowOfUnknownHeight()
    {
        Model model;
        std::vector<Model::Entry> entries;
        for (int i = 0; i < 200; ++i)
            entries.emplace_back(Record{QStringLiteral("Item %1").arg(i), i % 2 ? 60 : 220});
        model.reset(std::move(entries));
        ItemListView view;
        view.setModel(&model, [&model](int row) { return rowFor(*model.item(row)); });
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.scrollToRow(150);
        QVERIFY(view.rowWidget(150));
        QCOMPARE(view.rowWidget(150)->y(), 0);
    }

    // The model goes before the view: the view empties itself and asks the model nothing.
    void modelDeletedBeforeTheView()
    {
        auto model = std::make_unique<Model>();
        model->reset(records(20));
        ItemListView view;
        view.setModel(model.get(), [&model](int row) { return rowFor(*model->item(row)); });
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.layoutNow();
        QVERIFY(!view.builtRows().empty());
        model.reset();
        QVERIFY(view.builtRows().empty());
        QCOMPARE(view.contentHeight(), 0);
        view.verticalScrollBar()->setValue(100);
        view.layoutNow();
    }

    // A new list: back to the top, new widgets.
    void resetStartsAtTheTop()
    {
        ListFixture f(100);
        f.view.verticalScrollBar()->setValue(3000);
        f.model.reset(records(50, 1000));
        QCOMPARE(f.view.verticalScrollBar()->value(), 0);
        QCOMPARE(f.titleOf(0), QStringLiteral("Item 1000"));
        f.model.reset({});
        QVERIFY(f.view.builtRows().empty());
        QCOMPARE(f.view.verticalScrollBar()->maximum(), 0);
    }

    // Tab walks the rows in order, scrolling each focused row into sight, then reaches the footer.
    void tabWalksTheRowsInOrder()
    {
        Model model;
        model.reset(records(12, 0, 150));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new ItemListView;
        layout->addWidget(view);
        view->setModel(&model, [&model](int row) { return rowFor(*model.item(row)); });
        auto *more = new QPushButton(QStringLiteral("Show more"));
        view->setFooter(more);
        window.resize(500, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->layoutNow();
        // Rows built after a scroll come back too.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        view->verticalScrollBar()->setValue(0);
        view->rowWidget(0)->findChild<QPushButton *>()->setFocus();
        for (int row = 1; row < 12; ++row) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(static_cast<QPushButton *>(focused)->text(), QStringLiteral("Item %1").arg(row));
            QVERIFY(focused->parentWidget()->y() >= 0);
            QVERIFY(focused->parentWidget()->geometry().bottom() < view->viewport()->height());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), more);
        QVERIFY(more->geometry().bottom() < view->viewport()->height() + 1);
    }

    // In a page that scrolls, the list scrolls with it: no scroll bar of its own, as tall as
    // its rows, the rows in sight of the page built, the wheel and the focus moving the page.
    void scrollsWithThePage()
    {
        Model model;
        model.reset(records(200));
        auto *column = new QWidget;
        auto *header = new QLabel(QStringLiteral("Criteria"));
        header->setFixedHeight(300);
        auto *view = new ItemListView;
        view->setScrollsWithPage(true);
        view->setModel(&model, [&model](int row) { return rowFor(*model.item(row)); });
        auto *layout = new QVBoxLayout(column);
        layout->addWidget(header);
        layout->addWidget(view);
        layout->addStretch(1);
        QScrollArea *pageArea = scrollArea(column);
        pageArea->resize(500, 400);
        pageArea->show();
        QVERIFY(QTest::qWaitForWindowExposed(pageArea));
        QScrollBar *outer = pageArea->verticalScrollBar();
        QVERIFY(testing::waitUntil([&] { return view->height() >= 200 * 100; }));
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        QVERIFY(!view->verticalScrollBar()->isVisible());
        QVERIFY(outer->maximum() >= 200 * 100);
        // Only the rows near what the page shows are built: the first one, under the header.
        view->layoutNow();
        QVERIFY(view->rowWidget(0));
        QVERIFY2(view->builtRows().size() < 12, qPrintable(QString::number(view->builtRows().size())));

        // The wheel over a card scrolls the page.
        testing::wheelDown(view->rowWidget(0)->findChild<QPushButton *>());
        QVERIFY(outer->value() > 0);

        // Far down the page, the rows there are built and shown in sight of the page.
        outer->setValue(300 + 150 * 112);
        QVERIFY(testing::waitUntil([&] { return view->rowWidget(150) != nullptr; }));
        QVERIFY(!view->rowWidget(0));
        const QRect seen = pageArea->viewport()->rect();
        const QPoint top = view->rowWidget(150)->mapTo(pageArea->viewport(), QPoint(0, 0));
        QVERIFY2(seen.contains(top), qPrintable(QStringLiteral("%1,%2").arg(top.x()).arg(top.y())));

        // scrollToRow moves the page to the row.
        view->scrollToRow(20);
        QVERIFY(view->rowWidget(20));
        QVERIFY(seen.intersects(QRect(view->rowWidget(20)->mapTo(pageArea->viewport(), QPoint(0, 0)), view->rowWidget(20)->size())));
        delete pageArea;
    }

    // Tab from the control above a long list in a page: the page shows the list's top, not
    // its middle, and the next Tab goes to the first row, then to the row after it.
    void tabIntoAListInAPage()
    {
        Model model;
        model.reset(records(200));
        auto *column = new QWidget;
        auto *before = new QPushButton(QStringLiteral("Before"));
        auto *view = new ItemListView;
        view->setScrollsWithPage(true);
        view->setModel(&model, [&model](int row) { return rowFor(*model.item(row)); });
        auto *layout = new QVBoxLayout(column);
        layout->addWidget(before);
        layout->addWidget(view);
        QScrollArea *pageArea = scrollArea(column);
        pageArea->resize(500, 400);
        pageArea->show();
        QVERIFY(QTest::qWaitForWindowExposed(pageArea));
        QVERIFY(testing::waitUntil([&] { return view->height() >= 200 * 100; }));
        view->layoutNow();
        pageArea->activateWindow();
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY2(pageArea->verticalScrollBar()->value() < 400, qPrintable(QString::number(pageArea->verticalScrollBar()->value())));
        for (int row = 0; row < 3; ++row) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
            QVERIFY(focused);
            QCOMPARE(focused->text(), QStringLiteral("Item %1").arg(row));
        }
        delete pageArea;
    }
};

QTEST_MAIN(TestItemList)
#include "tst_item_list.moc"
