#include "kit/layout/layout.h"

#include <QLabel>
#include <QSpacerItem>
#include <QTest>

using namespace tsy::kit;
using namespace tsy::kit::layout;

namespace {

// The layout item at `index`, with what it is made of spelled out for a failing compare.
QString describe(QLayoutItem *item)
{
    if (!item)
        return QStringLiteral("missing");
    if (auto *w = item->widget())
        return QStringLiteral("widget:") + w->objectName();
    if (auto *spacer = item->spacerItem()) {
        const bool grows = spacer->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag
                           || spacer->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        return grows ? QStringLiteral("stretch")
                     : QStringLiteral("gap:%1").arg(qMax(spacer->sizeHint().width(), spacer->sizeHint().height()));
    }
    if (item->layout())
        return QStringLiteral("layout");
    return QStringLiteral("other");
}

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
};

void TestLayoutBuilder::columnHoldsItemsInOrderWithTheNamedGaps_data()
{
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
    auto *layout = Column{named("title"), Gap(gap), named("email"), named("password"), Stretch{}}
                       .spacing(Gap(gap))
                       .attachTo(&page);
    QCOMPARE(page.layout(), layout);
    QCOMPARE(layout->direction(), QBoxLayout::TopToBottom);
    QCOMPARE(layout->spacing(), pixels);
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
    auto *layout = Column{named("heading"),
                          Row{named("icon"), Grow{named("text"), 1}, Align{named("action"), Qt::AlignBottom}}
                              .spacing(Gap::item)
                              .padding(Padding::tile)}
                       .spacing(Gap::section)
                       .padding(Padding::page)
                       .attachTo(&page);
    QCOMPARE(layout->spacing(), Spacing::section);
    QCOMPARE(layout->contentsMargins(), QMargins(32, 28, 32, 32));
    QCOMPARE(layout->count(), 2);
    auto *row = qobject_cast<QBoxLayout *>(layout->itemAt(1)->layout());
    QVERIFY(row);
    QCOMPARE(row->direction(), QBoxLayout::LeftToRight);
    QCOMPARE(row->spacing(), Spacing::item);
    QCOMPARE(row->contentsMargins(), Padding::tile);
    QCOMPARE(row->count(), 3);
    QCOMPARE(describe(row->itemAt(0)), QStringLiteral("widget:icon"));
    QCOMPARE(row->stretch(1), 1);
    QCOMPARE(row->stretch(0), 0);
    QCOMPARE(row->itemAt(2)->alignment(), Qt::AlignBottom);
    // Widgets of the nested row are laid out in the page too.
    QCOMPARE(page.findChild<QLabel *>("action")->parentWidget(), &page);
}

void TestLayoutBuilder::stretchAndGrowShareTheSpareRoom()
{
    QWidget page;
    auto *inner = Column{named("a"), named("b")}.spacing(Gap::dense).build();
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
    const int leading = inner->geometry().left();
    QVERIFY2(columnWidth > leading, qPrintable(QStringLiteral("%1 vs %2").arg(columnWidth).arg(leading)));
}

void TestLayoutBuilder::formAndDialogPadding()
{
    QWidget page;
    auto *form = Form{{named("nameLabel"), named("name")}, {named("note")}}.attachTo(&page);
    QCOMPARE(form->rowCount(), 2);
    QCOMPARE(form->verticalSpacing(), Spacing::field);
    QCOMPARE(form->itemAt(0, QFormLayout::LabelRole)->widget()->objectName(), QStringLiteral("nameLabel"));
    QCOMPARE(form->itemAt(0, QFormLayout::FieldRole)->widget()->objectName(), QStringLiteral("name"));
    QCOMPARE(form->itemAt(1, QFormLayout::SpanningRole)->widget()->objectName(), QStringLiteral("note"));

    QWidget dialog;
    auto *column = new QVBoxLayout(&dialog);
    forDialog(column);
    QCOMPARE(column->contentsMargins(), Padding::dialog);
    QCOMPARE(column->spacing(), Spacing::field);
    forDialog(column, Gap::section);
    QCOMPARE(column->spacing(), Spacing::section);
}

QTEST_MAIN(TestLayoutBuilder)
#include "tst_layout_builder.moc"
