// Going round the sidebar's destinations again and again leaves nothing behind: once the
// first rounds have made what stays (the frame, kept cells, the icons drawn), further
// rounds end with the same widgets alive, class by class, and the same cells in the
// container.
#include "frame_fixture.h"

#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "shell/frame/sidebar_destinations.h"

#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QTest>

#include <chrono>

using namespace tsy;
using namespace tsy::testing;
using namespace std::chrono_literals;

namespace {

QMap<QString, int> widgetsByClass()
{
    QMap<QString, int> counts;
    for (QWidget *widget : QApplication::allWidgets())
        ++counts[QString::fromLatin1(widget->metaObject()->className())];
    return counts;
}

// The classes whose count changed, "name before→after".
QString changes(const QMap<QString, int> &before, const QMap<QString, int> &after)
{
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (it.value() != before.value(it.key()))
            changed << QStringLiteral("%1 %2→%3").arg(it.key()).arg(before.value(it.key())).arg(it.value());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            changed << QStringLiteral("%1 %2→0").arg(it.key()).arg(it.value());
    return changed.join(QStringLiteral(", "));
}

// Counts the paint events of the widgets inside one page.
struct PagePaints : QObject {
    QPointer<QWidget> page;
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && page) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && (widget == page || page->isAncestorOf(widget)))
                ++count;
        }
        return false;
    }
};

struct VisitFixture : FrameFixture {
    VisitFixture() { QCoreApplication::instance()->installEventFilter(&paints); }
    ~VisitFixture() override { QCoreApplication::instance()->removeEventFilter(&paints); }

    // Whether the page shown is `location`'s with its content in place.
    bool settled(const QString &location)
    {
        QWidget *page = router()->currentPage();
        if (!page || router()->location() != location)
            return false;
        for (kit::LoadingState *loading : page->findChildren<kit::LoadingState *>())
            if (loading->isVisibleTo(window))
                return false;
        for (kit::AsyncView *view : page->findChildren<kit::AsyncView *>())
            if (view->isVisibleTo(window) && view->shown() == kit::AsyncView::Shown::Nothing)
                return false;
        return true;
    }

    // Each destination in turn, each until its content is in place and painted (what a
    // page keeps for its paint is part of what a visit may leave).
    bool round()
    {
        for (const auto &destination : shell::sidebarDestinations({})) {
            router()->go(destination.route);
            paints.page = router()->currentPage();
            paints.count = 0;
            if (!waitUntil([&] { return settled(destination.route) && paints.count > 0; }))
                return false;
        }
        return true;
    }

    PagePaints paints;
};

} // namespace

class TestVisitMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundsLeaveNothingBehind_data()
    {
        QTest::addColumn<bool>("keepData");
        // Kept for the whole test: no kept cell reaches its delay while the rounds go.
        QTest::newRow("data kept") << true;
        QTest::newRow("nothing kept") << false;
    }
    void roundsLeaveNothingBehind()
    {
        QFETCH(bool, keepData);
        VisitFixture f;
        f.signInAndShow();
        f.container->setKeepUnwatchedFor(keepData ? std::chrono::milliseconds(24h) : 0ms);
        QVERIFY(f.round());
        QVERIFY(f.round());
        // What the last page started after its paint (a refresh in place, rows built after
        // the visible ones, deletions) may still be on its way: the counts are taken once
        // they hold still, and waited for at the end.
        auto widgets = widgetsByClass();
        auto cells = f.container->cellCount();
        QVERIFY(waitUntil([&] {
            QTest::qWait(20);
            const auto now = widgetsByClass();
            const auto cellsNow = f.container->cellCount();
            const bool still = now == widgets && cellsNow == cells;
            widgets = now;
            cells = cellsNow;
            return still;
        }));
        for (int i = 0; i < 3; ++i)
            QVERIFY(f.round());
        QVERIFY2(waitUntil([&] { return widgetsByClass() == widgets; }, 5000),
                 qPrintable(changes(widgets, widgetsByClass())));
        QVERIFY(waitUntil([&] { return f.container->cellCount() == cells; }, 5000));
        QCOMPARE(f.container->cellCount(), cells);
    }
};

QTEST_MAIN(TestVisitMemory)
#include "tst_visit_memory.moc"
