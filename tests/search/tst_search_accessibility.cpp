// The search screen as a screen reader and a keyboard meet it, with a sentence analysed (its
// criteria), the run's results and its History tab: named, with the focus where the user
// arrives and a heading per part; repeated buttons named apart; the focus kept among the
// criteria as they are removed, and Tab through them in reading order; the icons in its fields.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "kit/format/countries.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/frames.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/display.h"
#include "kit/widgets/item_list_view.h"
#include "search/keyword_chips_editor.h"
#include "search/search_api.h"
#include "search/search_criteria.h"
#include "search/search_criteria_panel.h"
#include "search/search_history_tab.h"
#include "search/search_results_panel.h"
#include "search/search_screen.h"
#include "search_store.h"
#include "shell/frame/app_frame.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <utility>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { searchCriteria, searchResults, searchHistory };

// The index of the criteria row that holds `w` (-1 above the rows).
int criteriaRowOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *row = qobject_cast<kit::LabelledRow *>(p))
            return row->parentWidget()->layout()->indexOf(row);
    return -1;
}

// The search screen with a sentence analysed (its criteria), then with the run's
// results, then on its History tab, reached with the arrow keys from the tab row.
QWidget *reach(Stop stop, FrameFixture &f)
{
    f.server->data<enginedouble::SearchDouble>().setNewRunStatus(QStringLiteral("completed"));
    f.signInAndShow(kit::locations::search(QStringLiteral("stage en informatique à Douala")));
    if (!activate(f.window))
        return nullptr;
    auto *screen = f.page<search::SearchScreen>();
    if (!screen || !waitUntil([&] { return screen->startButton()->isVisible(); }))
        return nullptr;
    if (stop == Stop::searchCriteria)
        return f.window;
    screen->startButton()->click();
    if (!waitUntil([&] { return screen->resultsPanel()->isVisible() && screen->resultsPanel()->cardList()->rowWidget(0); }, 10000))
        return nullptr;
    if (stop == Stop::searchResults)
        return f.window;
    if (!waitUntil([&] { return screen->tabBar()->hasFocus(); }))
        return nullptr;
    QTest::keyClick(screen->tabBar(), Qt::Key_Right);
    if (!waitUntil([&] { return screen->historyPage() && !screen->historyPage()->rows().isEmpty(); }))
        return nullptr;
    return f.window;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestSearchAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Each shape of the screen: nothing that takes the focus is nameless, the focus is where
    // the user arrives, and the page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("search criteria") << Stop::searchCriteria << "Search" << "Search";
        QTest::newRow("search results") << Stop::searchResults << "Search" << "Search";
        QTest::newRow("search history") << Stop::searchHistory << "Search" << "History";
    }
    void roadScreens() { roadScreenCase(reach); }

    // Where a row repeats its buttons, each button's name says its object, so no two controls
    // a reader reaches are called the same.
    void sameButtonsSayTheirObject_data()
    {
        sameButtonsColumns<Stop>();
        QTest::newRow("search criteria") << Stop::searchCriteria << false;
        QTest::newRow("search history") << Stop::searchHistory << false;
        QTest::newRow("search history, French") << Stop::searchHistory << true;
    }
    void sameButtonsSayTheirObject() { sameButtonsCase(reach); }

    // Removing a criterion leaves the focus among the criteria, and Tab goes through them
    // row by row as they are shown, each chip's Remove with its row.
    void criteriaKeepFocusAndReadingOrder()
    {
        FrameFixture f;
        QVERIFY(reach(Stop::searchCriteria, f));
        auto *panel = f.page<search::SearchCriteriaPanel>();
        QVERIFY(panel);
        // The names of categories and countries come after the panel and make its chips again.
        QTRY_VERIFY_WITH_TIMEOUT(f.container->read(search::categoriesReferenceProvider).hasData()
                                     && f.container->read(kit::countriesProvider).hasData(),
                                 10000);
        const auto removeButtons = [&] {
            QList<QToolButton *> out;
            for (auto *chip : panel->findChildren<kit::Chip *>())
                if (chip->isVisible() && chip->removeButton())
                    out << chip->removeButton();
            return out;
        };
        // Tab from the first row's first stop to where Tab leaves the panel: reading order, every
        // Remove and Add reached.
        QList<QWidget *> stops;
        for (auto *w : panel->findChildren<QWidget *>())
            if (takesTab(w))
                stops << w;
        QVERIFY(!stops.isEmpty());
        QList<QPointer<QWidget>> visited;
        // A late answer (a country's name) may make the chips again during a walk: walk again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            visited.clear();
            QWidget *at = nullptr;
            for (auto *w : panel->findChildren<QWidget *>())
                if (takesTab(w) && criteriaRowOf(w) == 0 && (!at || w->mapTo(panel, QPoint()).x() < at->mapTo(panel, QPoint()).x()))
                    at = w;
            QVERIFY(at);
            at->setFocus(Qt::TabFocusReason);
            while (at && panel->isAncestorOf(at) && !visited.contains(at)) {
                visited << at;
                QTest::keyClick(at, Qt::Key_Tab);
                at = QApplication::focusWidget();
            }
            const bool whole = std::all_of(visited.cbegin(), visited.cend(), [](const QPointer<QWidget> &w) { return !w.isNull(); });
            if (whole)
                break;
        }
        for (int i = 1; i < visited.size(); ++i) {
            QWidget *a = visited[i - 1];
            QWidget *b = visited[i];
            const QRect ra(a->mapTo(panel, QPoint()), a->size());
            const QRect rb(b->mapTo(panel, QPoint()), b->size());
            const int rowA = criteriaRowOf(a), rowB = criteriaRowOf(b);
            const bool inOrder = rowB > rowA
                                 || (rowB == rowA && (rb.center().y() > ra.bottom() || (rb.center().y() >= ra.top() && rb.left() > ra.left())));
            QVERIFY2(inOrder, qPrintable(QStringLiteral("Tab goes from %1 (row %2) to %3 (row %4)")
                                             .arg(a11yNode(a).name).arg(rowA).arg(a11yNode(b).name).arg(rowB)));
        }
        for (auto *remove : removeButtons())
            QVERIFY2(visited.contains(remove), qPrintable(a11yNode(remove).name));
        for (auto *field : panel->findChildren<search::ChipListField *>())
            if (field->addButton() && takesTab(field->addButton()))
                QVERIFY2(visited.contains(field->addButton()), qPrintable(a11yNode(field->addButton()).name));

        // Removing a chip: the chip that takes its place takes the focus, else what follows in
        // its row (Add, or the field for a new word).
        const auto chipsOf = [](QWidget *field) {
            QList<kit::Chip *> out;
            for (auto *chip : field->findChildren<kit::Chip *>(Qt::FindDirectChildrenOnly))
                if (chip->isVisible())
                    out << chip;
            std::sort(out.begin(), out.end(), [](kit::Chip *a, kit::Chip *b) {
                return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
            });
            return out;
        };
        // Words typed in make a row of several chips.
        auto *keywords = panel->keywordsEditor();
        for (const char *word : {"alpha", "beta", "gamma"}) {
            keywords->field()->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(keywords->field(), QLatin1String(word));
            QTest::keyClick(keywords->field(), Qt::Key_Return);
            QTRY_VERIFY(keywords->values().contains(QLatin1String(word)));
        }
        QWidget *field = keywords;
        QTRY_VERIFY(chipsOf(field).size() >= 3);
        while (!chipsOf(field).isEmpty()) {
            const QList<kit::Chip *> before = chipsOf(field);
            QPointer<kit::Chip> removed = before.first();
            removed->removeButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(removed->removeButton(), Qt::Key_Space);
            QTRY_VERIFY(!removed || !removed->isVisible());
            QTRY_COMPARE(chipsOf(field).size(), before.size() - 1);
            QWidget *expected = nullptr;
            if (!chipsOf(field).isEmpty())
                expected = chipsOf(field).first()->removeButton();
            else if (auto *list = qobject_cast<search::ChipListField *>(field))
                expected = list->addButton();
            else
                expected = static_cast<search::KeywordChipsEditor *>(field)->field();
            QTRY_COMPARE(QApplication::focusWidget(), expected);
        }
    }

    // Each visible section title is a heading, so that a reader moving by headings finds every
    // part of the page: the search's run state and results.
    void sectionTitlesAreHeadings_data()
    {
        sectionTitlesColumns<Stop>();
        QTest::newRow("search criteria") << Stop::searchCriteria << QStringList{"Search", "Search criteria"};
        QTest::newRow("search results") << Stop::searchResults << QStringList{"Search", "Search complete", "12 results"};
    }
    void sectionTitlesAreHeadings() { sectionTitlesCase(reach); }

    // The icons inside line edits are no press targets a key cannot reach: each is a named
    // Tab stop or lets a press through to its field.
    void lineEditIconsAreReachableOrInert_data()
    {
        stopColumn<Stop>();
        QTest::newRow("search") << Stop::searchCriteria;
    }
    void lineEditIconsAreReachableOrInert() { lineEditIconsCase(reach); }
};

QTEST_MAIN(TestSearchAccessibility)
#include "tst_search_accessibility.moc"
