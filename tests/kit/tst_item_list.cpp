// The list of cards: rows built only near the view, pages appended without rebuilding
// what is there, one changed item rebuilt alone, an unreadable item shown as an error
// row, and the keyboard walking the rows in order.
#include "kit/format/item_read.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/spacing.h"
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

// A model whose rows can come and go anywhere, as a list that the engine refreshes may do.
class EditableModel : public ItemListModelBase {
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    bool failed(int) const override { return false; }
    void reset(std::vector<Record> records)
    {
        beginResetModel();
        rows = std::move(records);
        endResetModel();
    }
    void insert(int at, std::vector<Record> records)
    {
        beginInsertRows({}, at, at + int(records.size()) - 1);
        rows.insert(rows.begin() + at, records.begin(), records.end());
        endInsertRows();
    }
    void remove(int first, int last)
    {
        beginRemoveRows({}, first, last);
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        endRemoveRows();
    }
    void change(int row, Record record)
    {
        rows[std::size_t(row)] = std::move(record);
        emit dataChanged(index(row), index(row));
    }
    std::vector<Record> rows;
};

// Rows of heights that differ from the estimate and from each other.
std::vector<Record> unevenRecords(int count, int from = 0)
{
    std::vector<Record> out;
    for (int i = from; i < from + count; ++i)
        out.push_back(Record{QStringLiteral("Item %1").arg(i), 80 + (i * 37) % 181});
    return out;
}

QString titleIn(QWidget *row)
{
    auto *button = row ? row->findChild<QPushButton *>(QStringLiteral("open")) : nullptr;
    return button ? button->text() : QString();
}

// The part of the list's viewport that is in sight, as [top, bottom): in a page that
// scrolls, the part inside the page's scroll area.
std::pair<int, int> seenPart(const ItemListView &view)
{
    for (QWidget *p = view.parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p); area && view.scrollsWithPage()) {
            const int y = view.viewport()->mapTo(area->viewport(), QPoint(0, 0)).y();
            return {std::max(0, -y), std::min(view.viewport()->height(), area->viewport()->height() - y)};
        }
    return {0, view.viewport()->height()};
}

// What the user sees of a list is whole: the rows built are one run (but for the row that
// holds the focus), each shows its own record, each stands right below the one before it and
// its gap, and together they cover what is in sight. Empty when so, else what is wrong.
QString brokenLayout(const ItemListView &view, const EditableModel &model, int spacing)
{
    std::vector<int> built = view.builtRows();
    std::erase_if(built, [&view](int row) {
        QWidget *focus = QApplication::focusWidget();
        return focus && view.rowWidget(row)->isAncestorOf(focus);
    });
    if (built.empty())
        return model.rows.empty() ? QString() : QStringLiteral("no row built");
    for (std::size_t i = 0; i < built.size(); ++i) {
        const int row = built[i];
        QWidget *w = view.rowWidget(row);
        if (titleIn(w) != model.rows[std::size_t(row)].title)
            return QStringLiteral("row %1 shows %2").arg(row).arg(titleIn(w));
        if (w->height() != model.rows[std::size_t(row)].height)
            return QStringLiteral("row %1 is %2 high").arg(row).arg(w->height());
        if (i > 0 && row != built[i - 1] + 1)
            return QStringLiteral("rows %1 and %2 built, none between").arg(built[i - 1]).arg(row);
        if (i > 0 && w->y() != view.rowWidget(built[i - 1])->geometry().bottom() + 1 + spacing)
            return QStringLiteral("row %1 at %2, not below row %3").arg(row).arg(w->y()).arg(built[i - 1]);
    }
    const QWidget *first = view.rowWidget(built.front());
    const QWidget *last = view.rowWidget(built.back());
    const auto [seenTop, seenBottom] = seenPart(view);
    if (built.front() > 0 && first->y() > seenTop)
        return QStringLiteral("a gap above row %1").arg(built.front());
    if (built.back() < int(model.rows.size()) - 1 && last->geometry().bottom() + 1 < seenBottom)
        return QStringLiteral("a gap below row %1").arg(built.back());
    return {};
}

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

    // The one reader of engine lists: whatever makes one element unreadable, that element is a
    // failure in its place and the others are read, in order; only an answer whose list is not
    // a list fails as a whole.
    void readEachKeepsTheReadableRows_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shape"); // per element: r (record) or x (unreadable)
        QTest::newRow("all readable") << QByteArray(R"({"items":[{"title":"A","n":1},{"title":"B","n":2}]})") << "rr";
        QTest::newRow("NaN as a text in a number") << QByteArray(R"({"items":[{"title":"A","n":1},{"title":"B","n":"NaN"},{"title":"C"}]})") << "rxr";
        QTest::newRow("not an object") << QByteArray(R"({"items":[7,{"title":"B"},null]})") << "xrx";
        QTest::newRow("a reader's own failure") << QByteArray(R"({"items":[{"title":"A"},{"title":"B","strict":true}]})") << "rx";
        QTest::newRow("every row unreadable") << QByteArray(R"({"items":[{"n":"x"},{"n":[]}]})") << "xx";
        QTest::newRow("empty") << QByteArray(R"({"items":[]})") << "";
        QTest::newRow("no list at all") << QByteArray(R"({})") << "";
    }
    void readEachKeepsTheReadableRows()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, shape);
        const json::object object = json::parse(answer.toStdString()).as_object();
        const auto read = [](const json::object &o) {
            if (readBool(o, "strict"))
                (void)o.at("missing"); // boost's own exception, not a JsonTypeError
            return Record{readStringOr(o, "title"), int(readDouble(o, "n").value_or(0))};
        };
        const auto entries = readEachIn<Record>(object, "items", read);
        QString got;
        for (const auto &entry : entries)
            got += recordOf(entry) ? QLatin1Char('r') : QLatin1Char('x');
        QCOMPARE(got, shape);
        QCOMPARE(unreadableCount(entries), std::size_t(shape.count(QLatin1Char('x'))));
        const auto records = readRecords(entries);
        QCOMPARE(records.size(), std::size_t(shape.count(QLatin1Char('r'))));
        for (const auto &entry : entries)
            if (const auto *failure = std::get_if<ItemReadFailure>(&entry))
                QVERIFY(failure->reason.startsWith(QStringLiteral("item ")));
    }
    void aListThatIsNoListFailsTheWholeRead()
    {
        const json::object object = json::parse(R"({"items":{"title":"A"}})").as_object();
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, readEachIn<Record>(object, "items", [](const json::object &) { return Record{}; }));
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

    // 5,000 rows of uneven heights, scrolled to the middle: the row scrolled to stays in place
    // while the rows around it are measured, and the list stays whole when rows come or go
    // above or below the view, or change, or the list is new.
    void staysWholeAsRowsChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("topRowStays"); // the record at the top keeps its place on the screen
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("rows inserted above") << QStringLiteral("insertAbove") << false;
        QTest::newRow("rows removed above") << QStringLiteral("removeAbove") << false;
        QTest::newRow("rows inserted below") << QStringLiteral("insertBelow") << true;
        QTest::newRow("rows removed below") << QStringLiteral("removeBelow") << true;
        QTest::newRow("a row changed above, not measured") << QStringLiteral("changeAbove") << true;
        QTest::newRow("the row at the top changed") << QStringLiteral("changeTop") << false;
        QTest::newRow("a new list") << QStringLiteral("reset") << false;
    }
    void staysWholeAsRowsChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, topRowStays);
        constexpr int spacing = 12;
        EditableModel model;
        model.reset(unevenRecords(5000));
        ItemListView view;
        view.setSpacing(spacing);
        view.setModel(&model, [&model](int row) { return rowFor(model.rows[std::size_t(row)]); });
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        view.scrollToRow(2500);
        QCOMPARE(view.rowWidget(2500)->y(), 0);
        QScrollBar *bar = view.verticalScrollBar();
        bar->setValue(bar->value() + 30);
        view.layoutNow();
        QCOMPARE(view.rowWidget(2500)->y(), -30);
        QCOMPARE(brokenLayout(view, model, spacing), QString());
        QCOMPARE(bar->maximum(), view.contentHeight() - view.viewport()->height());

        QPointer<QWidget> top = view.rowWidget(2500);
        if (change == QLatin1String("insertAbove"))
            model.insert(100, unevenRecords(10, 9000));
        else if (change == QLatin1String("removeAbove"))
            model.remove(100, 109);
        else if (change == QLatin1String("insertBelow"))
            model.insert(4000, unevenRecords(10, 9000));
        else if (change == QLatin1String("removeBelow"))
            model.remove(4000, 4009);
        else if (change == QLatin1String("changeAbove"))
            model.change(100, Record{QStringLiteral("Item 100, changed"), 300});
        else if (change == QLatin1String("changeTop"))
            model.change(2500, Record{QStringLiteral("Item 2500, changed"), 90});
        else if (change == QLatin1String("reset"))
            model.reset(unevenRecords(3000, 100));
        view.layoutNow();
        QCOMPARE(brokenLayout(view, model, spacing), QString());
        QCOMPARE(bar->maximum(), view.contentHeight() - view.viewport()->height());
        if (change == QLatin1String("reset")) {
            QCOMPARE(bar->value(), 0);
            QCOMPARE(titleIn(view.rowWidget(0)), QStringLiteral("Item 100"));
            QCOMPARE(view.rowWidget(0)->y(), 0);
            QVERIFY(view.rowWidget(0) != top.data());
        }
        if (topRowStays) {
            QCOMPARE(view.rowWidget(2500), top.data());
            QCOMPARE(top->y(), -30);
        }
        // Down to the end and back to the start: the list is whole at both ends. The end moves
        // as the rows there are measured: a few steps reach it.
        for (int step = 0; step < 5 && bar->value() < bar->maximum(); ++step) {
            bar->setValue(bar->maximum());
            view.layoutNow();
        }
        if (bar->value() < bar->maximum()) {
            bar->setValue(bar->maximum());
            view.layoutNow();
        }
        QCOMPARE(brokenLayout(view, model, spacing), QString());
        QCOMPARE(view.builtRows().back(), int(model.rows.size()) - 1);
        QCOMPARE(view.rowWidget(int(model.rows.size()) - 1)->geometry().bottom() + 1, view.viewport()->height());
        bar->setValue(0);
        view.layoutNow();
        QCOMPARE(brokenLayout(view, model, spacing), QString());
        QCOMPARE(view.rowWidget(0)->y(), 0);
    }

    // A list made while its page is not shown has no width yet: it builds nothing until it is
    // shown, then the rows in sight at its own width. Hidden after that (its page kept while
    // another is shown), it has its width and builds a new list's rows at it.
    void buildsOnceShown()
    {
        EditableModel model;
        model.reset(unevenRecords(50));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new ItemListView;
        view->setModel(&model, [&model](int row) { return rowFor(model.rows[std::size_t(row)]); });
        layout->addWidget(view);
        window.resize(500, 420);
        QCoreApplication::processEvents();
        QVERIFY(view->builtRows().empty());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(view->rowWidget(0));
        QCOMPARE(view->rowWidget(0)->width(), view->viewport()->width());
        QCOMPARE(brokenLayout(*view, model, Spacing::field), QString());
        const int width = view->viewport()->width();
        window.hide();
        model.reset(unevenRecords(50, 100));
        QVERIFY(view->rowWidget(0));
        QCOMPARE(titleIn(view->rowWidget(0)), QStringLiteral("Item 100"));
        QCOMPARE(view->rowWidget(0)->width(), width);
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

    // 5,000 rows of uneven heights in a page: the list is as tall as its rows, grows as they
    // are measured, and far down the page the rows built are those the page shows, whole.
    void scrollsWithAPageOfManyRows()
    {
        EditableModel model;
        model.reset(unevenRecords(5000));
        auto *column = new QWidget;
        auto *view = new ItemListView;
        view->setScrollsWithPage(true);
        view->setModel(&model, [&model](int row) { return rowFor(model.rows[std::size_t(row)]); });
        auto *layout = new QVBoxLayout(column);
        layout->addWidget(view);
        QScrollArea *pageArea = scrollArea(column);
        pageArea->resize(500, 400);
        pageArea->show();
        QVERIFY(QTest::qWaitForWindowExposed(pageArea));
        QVERIFY(testing::waitUntil([&] { return view->height() == view->contentHeight(); }));
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QScrollBar *outer = pageArea->verticalScrollBar();
        // The page reaches the list's end once the page's layout has the list's height.
        auto settled = [&] {
            return view->height() == view->contentHeight()
                && outer->maximum() == column->height() - pageArea->viewport()->height()
                && column->height() >= view->height();
        };
        for (const int at : {outer->maximum() / 2, outer->maximum(), outer->maximum() / 3, 0}) {
            outer->setValue(at);
            QVERIFY(testing::waitUntil(settled));
            view->layoutNow();
            QCOMPARE(brokenLayout(*view, model, Spacing::field), QString());
            QVERIFY2(view->builtRows().size() < 20, qPrintable(QString::number(view->builtRows().size())));
        }
        QCOMPARE(view->rowWidget(0)->y(), 0);
        delete pageArea;
    }
};

QTEST_MAIN(TestItemList)
#include "tst_item_list.moc"
