// The search under a screen reader's client that asks about everything it has seen on every turn
// and walks the whole tree: ten rounds of a sentence analysed, the run started and ended, the
// minimum relevance changed twice. A panel swapped while the client holds its objects' ids must
// leave nothing the client can still reach and the program has freed.
#include "search_fixture.h"

#include "kit/navigation/locations.h"
#include "search/search_results_panel.h"
#include "search/search_screen.h"

#include "reader_client.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tsy;
using namespace tsy::search;
using tsy::testing::SearchFixture;
using tsy::testing::waitUntil;

class TestSearchReader : public QObject {
    Q_OBJECT

private slots:
    void tenSearchesUnderAReader()
    {
        SearchFixture f;
        f.store().setNewRunStatus(QStringLiteral("partial"));
        testing::ReaderClient reader;
        QVERIFY(f.show(kit::locations::search(QStringLiteral("master's scholarship in public health")), 1280));
        auto *screen = f.page<SearchScreen>();
        QVERIFY(screen);
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        for (int round = 1; round <= 10; ++round) {
            const QByteArray where = "round " + QByteArray::number(round);
            QVERIFY2(waitUntil([&] { return screen->startButton()->isVisible(); }), where);
            const int runsBefore = f.count("POST", QStringLiteral("/search/runs"));
            screen->startButton()->setFocus();
            QTest::keyClick(screen->startButton(), Qt::Key_Return);
            QVERIFY2(waitUntil([&] { return f.count("POST", QStringLiteral("/search/runs")) == runsBefore + 1; }), where);
            QVERIFY2(waitUntil([&] { return searchRunId(f.searchState()).has_value(); }), where);
            f.finishRun(*searchRunId(f.searchState()));
            QVERIFY2(waitUntil([&] { return screen->resultsPanel()->isVisible(); }), where);
            QComboBox *minimum = screen->resultsPanel()->minScoreBox();
            for (const int index : {2, 0}) {
                const int reads = f.count("GET", QStringLiteral("/search/runs/") + *searchRunId(f.searchState()) + QStringLiteral("/results"));
                // As the person's choice in the open list.
                minimum->setCurrentIndex(index);
                emit minimum->activated(index);
                QVERIFY2(waitUntil([&] {
                    return f.count("GET", QStringLiteral("/search/runs/") + *searchRunId(f.searchState()) + QStringLiteral("/results")) > reads;
                }), where);
                QTest::qWait(20);
            }
            screen->queryEdit()->setFocus();
            QTest::keyClick(screen->queryEdit(), Qt::Key_Return);
            QVERIFY2(waitUntil([&] { return f.searchState().stage == SearchStage::editing; }), where);
        }
        QVERIFY(reader.walks() > 10);
    }
};

QTEST_MAIN(TestSearchReader)
#include "tst_search_reader.moc"
