/*
 * Builds layouts from nested Column, Row, Form and Grid expressions, then reads the resulting Qt
 * layouts back to check order, gaps, margins, factors and parents. Labels are told apart by object
 * name, and layout items are turned into short strings so that a whole column can be compared as
 * one list. A layout and its labels belong to the page once attached, so they go when the test's
 * page does. Only the test of spare room shows its page, because real widths exist only after the
 * layout has run.
 */
#include "kit/layout/layout.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace tsy::kit;
using namespace tsy::kit::layout;

namespace {

// The layout item at `index`, with what it is made of spelled out for a failing compare.
QString describe(QLayoutItem *item)
{
    // Qt returns null for an index past the end or an empty grid cell, so an absent item becomes a
    // readable word in the comparison instead of a crash.
    if (!item)
        return QStringLiteral("missing");
    if (auto *w = item->widget())
        return QStringLiteral("widget:") + w->objectName();
    if (auto *spacer = item->spacerItem()) {
        // A stretch expands along the direction of its box and a fixed gap along neither. Testing
        // both axes lets the same code serve rows and columns.
        const bool grows = spacer->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag
                           || spacer->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        // A gap has its size on one axis and 0 on the other, so the larger number is the gap: 12
        // pixels reads "gap:12" in a row or a column.
        return grows ? QStringLiteral("stretch")
                     : QStringLiteral("gap:%1").arg(qMax(spacer->sizeHint().width(), spacer->sizeHint().height()));
    }
    if (item->layout())
        return QStringLiteral("layout");
    return QStringLiteral("other");
}

// The object name is what describe() prints and findChild() looks for. Without a parent the label
// belongs to nobody until a builder is attached to a page.
QLabel *named(const char *name, QWidget *parent = nullptr)
{
    auto *label = new QLabel(QString::fromLatin1(name), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

class TestLayoutBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnHoldsItemsInOrderWithTheNamedGaps_data();
    void columnHoldsItemsInOrderWithTheNamedGaps();
    void nestedRowKeepsItsOwnSpacingAndAlignment();
    void stretchAndGrowShareTheSpareRoom();
    void formAndDialogPadding();
    void gridPlacesItsRows();
    void gridFlowsAndReflows_data();
    void gridFlowsAndReflows();
};

void TestLayoutBuilder::columnHoldsItemsInOrderWithTheNamedGaps_data()
{
    // The pixels are written out as numbers rather than taken from the Spacing constants, so a
    // change to the scale itself is noticed.
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("pixels");
    QTest::newRow("hairline") << int(Gap::hairline) << 2;
    QTest::newRow("dense") << int(Gap::dense) << 4;
    QTest::newRow("item") << int(Gap::item) << 8;
    QTest::newRow("field") << int(Gap::field) << 12;
    QTest::newRow("section") << int(Gap::section) << 16;
    QTest::newRow("page") << int(Gap::page) << 24;
}

void TestLayoutBuilder::columnHoldsItemsInOrderWithTheNamedGaps()
{
    QFETCH(int, gap);
    QFETCH(int, pixels);
    QWidget page;
    // The same gap is used twice: as an item after the title and as the spacing of the whole
    // column. Only the first becomes a layout item, so five items are expected.
    auto *layout = Column{named("title"), Gap(gap), named("email"), named("password"), Stretch{}}
                       .spacing(Gap(gap))
                       .attachTo(&page);
    QCOMPARE(page.layout(), layout);
    QCOMPARE(layout->direction(), QBoxLayout::TopToBottom);
    QCOMPARE(layout->spacing(), pixels);
    // A Qt layout set on a widget otherwise takes its margins from the style, so zero here means
    // the builder sets them itself.
    QCOMPARE(layout->contentsMargins(), QMargins());
    QStringList items;
    for (int i = 0; i < layout->count(); ++i)
        items << describe(layout->itemAt(i));
    QCOMPARE(items, (QStringList{"widget:title", QStringLiteral("gap:%1").arg(pixels), "widget:email",
                                 "widget:password", "stretch"}));
    // The widgets now belong to the page.
    QCOMPARE(page.findChild<QLabel *>("email")->parentWidget(), &page);
}

void TestLayoutBuilder::nestedRowKeepsItsOwnSpacingAndAlignment()
{
    QWidget page;
    // Row and column get different spacing and padding, so either one taking over the other's
    // values shows up in the checks below.
    auto *layout = Column{named("heading"),
                          Row{named("icon"), Grow{named("text"), 1}, Align{named("action"), Qt::AlignBottom}}
                              .spacing(Gap::item)
                              .padding(Padding::tile)}
                       .spacing(Gap::section)
                       .padding(Padding::page)
                       .attachTo(&page);
    QCOMPARE(layout->spacing(), Spacing::section);
    // The order is left, top, right, bottom: the page padding is 28 at the top and 32 on the other
    // sides.
    QCOMPARE(layout->contentsMargins(), QMargins(32, 28, 32, 32));
    QCOMPARE(layout->count(), 2);
    // The cast gives null if the second item is not a box layout, and the check after it stops the
    // test before the pointer is used.
    auto *row = qobject_cast<QBoxLayout *>(layout->itemAt(1)->layout());
    QVERIFY(row);
    QCOMPARE(row->direction(), QBoxLayout::LeftToRight);
    QCOMPARE(row->spacing(), Spacing::item);
    QCOMPARE(row->contentsMargins(), Padding::tile);
    QCOMPARE(row->count(), 3);
    QCOMPARE(describe(row->itemAt(0)), QStringLiteral("widget:icon"));
    // The factor belongs to the item wrapped in Grow; its plain neighbour must stay at 0, or the
    // two would share the spare width.
    QCOMPARE(row->stretch(1), 1);
    QCOMPARE(row->stretch(0), 0);
    QCOMPARE(row->itemAt(2)->alignment(), Qt::AlignBottom);
    // Widgets of the nested row are laid out in the page too.
    QCOMPARE(page.findChild<QLabel *>("action")->parentWidget(), &page);
}

void TestLayoutBuilder::stretchAndGrowShareTheSpareRoom()
{
    QWidget page;
    // build() gives a layout with no page, so it can be nested as an item. Its labels get their
    // parent when the outer row is attached.
    auto *inner = Column{named("a"), named("b")}.spacing(Gap::dense).build();
    // The factors come out as 2, 3, 0 and 1: a plain widget takes no share, and a Stretch without
    // a number counts as 1.
    auto *layout = Row{Stretch{2}, Grow{inner, 3}, named("fixed"), Stretch{}}.attachTo(&page);
    QCOMPARE(layout->count(), 4);
    QCOMPARE(describe(layout->itemAt(0)), QStringLiteral("stretch"));
    QCOMPARE(layout->stretch(0), 2);
    QCOMPARE(layout->itemAt(1)->layout(), inner);
    QCOMPARE(layout->stretch(1), 3);
    QCOMPARE(layout->stretch(2), 0);
    QCOMPARE(layout->stretch(3), 1);

    // The room really goes where the factors say: the fixed label keeps its width and the
    // growing column takes three parts of what is left to the first stretch's two.
    page.resize(1000, 100);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *fixed = page.findChild<QLabel *>("fixed");
    QCOMPARE(fixed->width(), fixed->sizeHint().width());
    const int columnWidth = inner->geometry().width();
    // The column's left edge measures the room taken by the first stretch and anything before it.
    // With 900 pixels to spare, six parts of 150 give 300 before the column and 450 for it. Only
    // the order is checked, because margins and spacing shift the exact values.
    const int leading = inner->geometry().left();
    QVERIFY2(columnWidth > leading, qPrintable(QStringLiteral("%1 vs %2").arg(columnWidth).arg(leading)));
}

void TestLayoutBuilder::formAndDialogPadding()
{
    QWidget page;
    // A row of two entries fills the label and field places, while a row of one spans both, so
    // "note" is looked up under SpanningRole.
    auto *form = Form{{named("nameLabel"), named("name")}, {named("note")}}.attachTo(&page);
    QCOMPARE(form->rowCount(), 2);
    QCOMPARE(form->verticalSpacing(), Spacing::field);
    QCOMPARE(form->itemAt(0, QFormLayout::LabelRole)->widget()->objectName(), QStringLiteral("nameLabel"));
    QCOMPARE(form->itemAt(0, QFormLayout::FieldRole)->widget()->objectName(), QStringLiteral("name"));
    QCOMPARE(form->itemAt(1, QFormLayout::SpanningRole)->widget()->objectName(), QStringLiteral("note"));

    QWidget dialog;
    auto *column = new QVBoxLayout(&dialog);
    // forDialog() works on a layout that already exists. Without a gap it uses the field spacing,
    // and a second call replaces the spacing set by the first.
    forDialog(column);
    QCOMPARE(column->contentsMargins(), Padding::dialog);
    QCOMPARE(column->spacing(), Spacing::field);
    forDialog(column, Gap::section);
    QCOMPARE(column->spacing(), Spacing::section);
}

void TestLayoutBuilder::gridPlacesItsRows()
{
    QWidget page;
    Grid grid{{named("a"), Align{named("b"), Qt::AlignRight}}, {named("c")}};
    // row() adds below the rows given to the constructor, making this the third. It is also the
    // widest, which is why the grid has three columns.
    grid.row({named("d"), named("e"), named("f")});
    auto *layout = grid.spacing(Gap::item).stretch(1).minimumWidth(0, 150).attachTo(&page);
    QCOMPARE(page.layout(), layout);
    QCOMPARE(layout->rowCount(), 3);
    QCOMPARE(layout->columnCount(), 3);
    const auto at = [layout](int row, int column) { return describe(layout->itemAtPosition(row, column)); };
    // A short row leaves its remaining cells empty: "c" stands alone in row 1, so cell (1, 1)
    // reads "missing" instead of being filled from the next row.
    QCOMPARE((QStringList{at(0, 0), at(0, 1), at(1, 0), at(1, 1), at(2, 2)}),
             (QStringList{"widget:a", "widget:b", "widget:c", "missing", "widget:f"}));
    QCOMPARE(layout->itemAtPosition(0, 1)->alignment(), Qt::AlignRight);
    QCOMPARE(layout->horizontalSpacing(), Spacing::item);
    QCOMPARE(layout->verticalSpacing(), Spacing::item);
    QCOMPARE(layout->contentsMargins(), Padding::none);
    QCOMPARE(layout->columnStretch(1), 1);
    QCOMPARE(layout->columnStretch(0), 0);
    QCOMPARE(layout->columnMinimumWidth(0), 150);

    // Two numbers set the horizontal and then the vertical spacing. All four padding sides differ,
    // so any two that were swapped would be caught.
    auto *padded = Grid{{named("g")}}.spacing(8, 4).padding({1, 2, 3, 4}).build();
    QCOMPARE(padded->horizontalSpacing(), 8);
    QCOMPARE(padded->verticalSpacing(), 4);
    QCOMPARE(padded->contentsMargins(), QMargins(1, 2, 3, 4));
    // This layout was built without a page, so no parent would delete it.
    delete padded;
}

// Widgets flowed n a row, then laid again at another count: each in its one cell, the
// columns in use sharing the width and the others taking none.
void TestLayoutBuilder::gridFlowsAndReflows_data()
{
    // `first` is the number of columns when the grid is built and `then` the number after
    // reflow(). The rows cover fewer columns, more columns than widgets, a single column and a
    // count of 0.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("then");
    QTest::newRow("6 by 3, then by 2") << 6 << 3 << 2;
    QTest::newRow("5 by 3, then by 6") << 5 << 3 << 6;
    QTest::newRow("6 by 6, then by 1") << 6 << 6 << 1;
    QTest::newRow("4 by 0 is one a row, then by 4") << 4 << 0 << 4;
}
void TestLayoutBuilder::gridFlowsAndReflows()
{
    QFETCH(int, count);
    QFETCH(int, first);
    QFETCH(int, then);
    QWidget page;
    std::vector<QWidget *> widgets;
    for (int i = 0; i < count; ++i) {
        widgets.push_back(new QLabel(QString::number(i)));
        widgets.back()->setObjectName(QString::number(i));
    }
    // Where each widget is, against where it should be at `columns` a row.
    const auto cells = [&](QGridLayout *layout, int columns) {
        // A count of 0 is treated as 1, which also keeps the division and remainder below from
        // dividing by zero.
        const int perRow = std::max(1, columns);
        QStringList found, expected;
        for (int i = 0; i < count; ++i) {
            // Cells fill from left to right, then down: with 3 a row, widget 4 belongs in row 1,
            // column 1.
            found << describe(layout->itemAtPosition(i / perRow, i % perRow));
            expected << QStringLiteral("widget:%1").arg(i);
        }
        // The item count is compared as well, because looking up single cells would miss a widget
        // left behind in its old place or added twice.
        found << QString::number(layout->count());
        expected << QString::number(count);
        return std::pair{found, expected};
    };
    auto *layout = Grid{}.flow(widgets, first).attachTo(&page);
    auto [flowed, flowExpected] = cells(layout, first);
    QCOMPARE(flowed, flowExpected);
    // The same layout and the same widgets are laid out again, so the old positions have to be
    // cleared before the new ones count.
    reflow(layout, widgets, then);
    auto [reflowed, reflowExpected] = cells(layout, then);
    QCOMPARE(reflowed, reflowExpected);
    const int perRow = std::max(1, then);
    // QGridLayout never lowers its column count. Going from 6 columns to 1 leaves columns 1 to 5
    // in place, and they must have factor 0 or they would still take width from column 0.
    for (int column = 0; column < layout->columnCount(); ++column)
        QCOMPARE(layout->columnStretch(column), column < perRow ? 1 : 0);
}

QTEST_MAIN(TestLayoutBuilder)
#include "tst_layout_builder.moc"
