// The kit's list rows and tabbed page as a keyboard and a screen reader meet them, alone in
// a window: reached by Tab, named, run by Return or the arrows, their focus ring standing out.
#include "a11y_walk.h"

#include "kit/pageparts/tabbed_page.h"
#include "kit/theme/contrast.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "kit/widgets/compact_row.h"
#include "kit/widgets/list_row.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace tsy;
using namespace tsy::testing;

// Each data row puts one kit part below a plain button, grabs the part's area before and after Tab
// moves focus into it, and compares the two pictures. Name, role and key presses are then checked
// on that same focused widget, so the steps depend on their order.
class TestKitAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kit's list rows and tabbed page as a keyboard and a reader meet them: Tab reaches
    // them, they are named, Enter runs a row and an arrow key shows the next tab, and the
    // focus ring stands out (3:1) against the unfocused part, in both themes.
    void kitRowsAndTabsOnTheKeyboard_data()
    {
        // Two themes times three parts give six rows, named like "dark compact row". The part's
        // name also picks the branch that builds it, and a name matching neither comparison falls
        // through to the list row.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("part");
        for (bool dark : {false, true})
            for (const char *part : {"list row", "compact row", "tabbed page"})
                QTest::addRow("%s %s", dark ? "dark" : "light", part) << dark << QString::fromLatin1(part);
    }
    void kitRowsAndTabsOnTheKeyboard()
    {
        QFETCH(bool, dark);
        QFETCH(QString, part);
        text::Localization::instance().setLanguage(text::Language::English);
        kit::ThemeManager::instance().apply(dark);
        // The theme belongs to a shared instance and a failing check returns from the function at
        // once, so the guard restores the light theme on every way out. Being declared before the
        // window, it runs after the window is destroyed.
        const auto lightAgain = qScopeGuard([] { kit::ThemeManager::instance().apply(false); });
        QWidget window;
        window.setProperty("tsyPage", true);
        window.setAttribute(Qt::WA_StyledBackground);
        // The button gives Tab a place to start from, and holds the focus while the first picture
        // is taken.
        auto *before = new QPushButton(QStringLiteral("Before"));
        int runs = 0;
        // What goes into the column and what takes the focus differ for the tabbed page, where the
        // focus lands on its tab bar; for both rows they are the same widget.
        QWidget *shown = nullptr;
        QWidget *focused = nullptr;
        QString name;
        kit::TabbedPage *tabs = nullptr;
        if (part == QLatin1String("tabbed page")) {
            tabs = new kit::TabbedPage({.name = QStringLiteral("sample"),
                                        .title = [] { return QStringLiteral("Sample"); },
                                        .tabs = {{[] { return QStringLiteral("One"); }}, {[] { return QStringLiteral("Two"); }}},
                                        .build = [](int index) { return new QLabel(QString::number(index)); },
                                        .tabsName = [] { return QStringLiteral("Sample tabs"); }});
            shown = tabs;
            focused = tabs->tabBar();
            name = QStringLiteral("One"); // the bar is read as its current tab
        } else if (part == QLatin1String("compact row")) {
            shown = focused = new kit::CompactRow(new kit::IconGlyph(kit::icons::add, 18), QStringLiteral("Interview"),
                                                  QStringLiteral("Tomorrow"), [&runs] { ++runs; });
            name = QStringLiteral("Interview, Tomorrow");
        } else {
            shown = focused = new kit::ListRow({.leading = new kit::IconGlyph(kit::icons::add, 22),
                                                .title = QStringLiteral("Backups"),
                                                .subtitle = QStringLiteral("Every day"),
                                                .onActivate = [&runs] { ++runs; }});
            name = QStringLiteral("Backups, Every day");
        }
        // Tab order follows the order in which widgets join the window, so the button has to be
        // added before the part.
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(shown);
        column->addStretch(1);
        window.resize(420, 320);
        window.show();
        QVERIFY(activate(&window));
        // The first picture must be taken with the focus elsewhere, or both pictures would hold
        // the ring and show no difference.
        before->setFocus(Qt::TabFocusReason);
        QTest::qWait(10);
        // The rectangle is in window coordinates because the window is what gets grabbed,
        // background included. Using it for both grabs keeps the images the same size, which the
        // pixel loop relies on.
        const QRect area(focused->mapTo(&window, QPoint(0, 0)), focused->size());
        const QImage unfocused = window.grab(area).toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), focused);
        QTest::qWait(10);
        const QImage ringed = window.grab(area).toImage();
        QCOMPARE(a11yNode(focused).name, name);
        QVERIFY2(unnamedFocusables(&window).isEmpty(), qPrintable(unnamedFocusables(&window).join(QStringLiteral(", "))));
        // Equal colours have a ratio of 1, so 1.0 means that nothing changed. The largest ratio
        // found counts: a thin ring passes even though most of the area stays as it was.
        double most = 1.0;
        for (int y = 0; y < unfocused.height(); ++y)
            for (int x = 0; x < unfocused.width(); ++x)
                most = std::max(most, kit::contrastRatio(unfocused.pixelColor(x, y), ringed.pixelColor(x, y)));
        QVERIFY2(most >= 3.0, qPrintable(QStringLiteral("the ring changes its pixels by %1:1 at most").arg(most, 0, 'f', 2)));
        if (tabs) {
            // The page opens on tab 0, so one press of Right must give index 1, with that tab's
            // page built and visible.
            QTest::keyClick(focused, Qt::Key_Right);
            QCOMPARE(tabs->currentTab(), 1);
            QVERIFY(tabs->currentPage() && tabs->currentPage()->isVisible());
        } else {
            QCOMPARE(a11yNode(focused).role, QAccessible::Button);
            QTest::keyClick(focused, Qt::Key_Return);
            // Exactly one run is expected: a row that answered both the key press and its release
            // would count 2 and fail.
            QCOMPARE(runs, 1);
        }
    }
};

QTEST_MAIN(TestKitAccessibility)
#include "tst_kit_accessibility.moc"
