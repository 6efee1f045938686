// The whole road as a person takes it, in the signed-in frame against the double: a new
// monitor, run now, its notification on the desktop and in the list, opened onto the run's
// results;
// then the sources: Failing, a switch, the settings and a new source. Also the pictures of
// the Monitors and Notifications tabs and of the sources screen, light and dark
// (TSY_SCREENSHOT_DIR, under Xvfb for real fonts, writes them for the documentation).
#include "monitors/monitor_card.h"
#include "monitors/monitor_editor_dialog.h"
#include "monitors/monitors_tab.h"
#include "monitors/notification_row.h"
#include "monitors/notifications_tab.h"
#include "search/search_results_panel.h"
#include "search/search_run_controller.h"
#include "search/search_screen.h"
#include "search/search_state.h"
#include "sources/add_source_dialog.h"
#include "sources/source_row.h"
#include "sources/source_settings_dialog.h"
#include "sources/sources_screen.h"

#include "kit/forms/form_field.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/theme.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/toggle_switch.h"
#include "shell/tray/tray_controller.h"

#include "monitors_fixture.h"
#include "sources_store.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace tsy;
using tsy::testing::MonitorsFixture;
using tsy::testing::waitUntil;

// One test walks a single window from a new monitor to its search results and on to the sources;
// the other saves pictures of three screens in two themes. In the walk each stage feeds the next:
// the saved monitor gives the run, the run's id and total give the expected notification, location
// and result count. The double's search run moves only when the test steps it, so the order
// create, run, step, notify, open has to be kept. Widgets are polled for with waitUntil, because
// pages fill and refresh through the event loop.
class TestMonitorsRoad : public QObject {
    Q_OBJECT

private slots:

    void wholeRoad()
    {
        MonitorsFixture f;
        // The controller is held in a local for the whole test, so it lives through the run and
        // the desktop notification checked later.
        auto tray = tsy::testing::run(shell::startTrayController(*f.container));
        QVERIFY(tray);
        auto *screen = f.open();
        QVERIFY(screen);
        QVERIFY(f.router()->shellFrame());
        // At least one event connection must be open before the run ends, as an event pushed with
        // nobody connected would reach no one.
        QVERIFY(waitUntil([&] { return enginedouble::eventHub(*f.server).openCount() >= 1; }));

        // New monitor, Save.
        f.answerNextDialog([](QDialog *d) {
            auto *editor = qobject_cast<monitors::MonitorEditorDialog *>(d);
            QTest::keyClicks(editor->nameField()->lineEdit(), QStringLiteral("Stages IT"));
            QTest::keyClicks(editor->queryField()->lineEdit(), QStringLiteral("stage informatique Douala"));
            // Saving goes through focus and the Return key, so the keyboard way is covered here
            // rather than a click.
            editor->saveButton()->setFocus();
            QTest::keyClick(editor->saveButton(), Qt::Key_Return);
        });
        screen->newMonitorButton()->click();
        monitors::MonitorCard *card = nullptr;
        QVERIFY(waitUntil([&] {
            auto *tab = f.page<monitors::MonitorsTab>();
            // m1 is the id under which the new monitor's card is found. The page may not exist yet
            // or may lack the card, so both cases give null and the poll goes on.
            card = tab ? tab->card(QStringLiteral("m1")) : nullptr;
            return card != nullptr;
        }));
        QCOMPARE(card->nameLabel()->text(), QStringLiteral("Stages IT"));

        // Run now: the search run ends, the notification reaches the desktop and the list.
        card->runNowButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Monitor started"); }));
        const QString runId = f.search().lastRunId();
        QVERIFY(!runId.isEmpty());
        // Steps the run by hand, at most 20 times, until it is completed or partial. The bound
        // keeps a run that never ends from hanging the test; the history check further down
        // accepts completed alone.
        for (int i = 0; i < 20 && f.search().findRun(runId)->status != QLatin1String("completed")
                        && f.search().findRun(runId)->status != QLatin1String("partial");
             ++i)
            enginedouble::stepSearchRuns(*f.server, runId);
        QVERIFY(waitUntil([&] { return !f.notifications->shown.empty(); }));
        // The expected count comes from the double's own results for this run, not from a fixed
        // number: a total of 12 would give "Stages IT : 12 nouvelles".
        QCOMPARE(f.notifications->shown.back().title, QStringLiteral("Stages IT : ") + QString::number(
                     f.search().results(runId, QUrlQuery()).json.as_object().at("total").as_int64()) + QStringLiteral(" nouvelles"));

        screen->tabBar()->setCurrentIndex(1);
        monitors::NotificationRow *first = nullptr;
        QVERIFY(waitUntil([&] {
            auto *tab = f.page<monitors::NotificationsTab>();
            // The new notification must be the first row. Older rows may be listed before the
            // refresh, so the title is checked as well as the presence of a row.
            first = tab && !tab->rows().isEmpty() ? tab->rows().front() : nullptr;
            return first && first->titleLabel()->text().startsWith(QStringLiteral("Stages IT"));
        }));
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f.location() == QStringLiteral("/search?run=") + runId; }));
        // The search screen reopens that run and shows its results.
        const auto total = f.search().results(runId, QUrlQuery()).json.as_object().at("total").as_int64();
        // The label compared below is built with the plural word "results", so the total has to be
        // above one.
        QVERIFY(total > 1);
        QVERIFY(waitUntil([&] {
            auto *shown = f.page<search::SearchScreen>();
            // Reading the provider as well as the widgets proves that the panel belongs to this
            // run and that the search has reached its done stage; the count on the label alone
            // could come from another run. This wait has its own limit of 10000.
            const auto state = f.container->read(search::searchRunProvider);
            return shown && search::searchRunId(state) == std::optional<QString>(runId) && state.stage == search::SearchStage::done
                   && shown->resultsPanel()->isVisible()
                   && shown->resultsPanel()->countLabel()->text() == QString::number(total) + QStringLiteral(" results");
        }, 10000));

        // The run history shows the run completed, with its results.
        QVERIFY(f.store().history().at("items").as_array().front().at("status") == boost::json::value("completed"));

        // Then the sources: Failing, a switch, the settings, a new source.
        QVERIFY(f.show(kit::locations::sources()));
        auto *sources = f.page<sources::SourcesScreen>();
        // The count label does not exist until the sources have been loaded, so its presence marks
        // the point where rows and chips can be used.
        QVERIFY(waitUntil([&] { return sources->countLabel() != nullptr; }));
        // Chips are picked by position, so a change in their order changes which filter is tested.
        // This one keeps 2 of the 6 sources.
        sources->filterChips().at(4)->click();
        QCOMPARE(sources->countLabel()->text(), QStringLiteral("2 of 6"));
        sources->row(QStringLiteral("src-grants-blog"))->enabledSwitch()->click();
        QVERIFY(waitUntil([&] {
            // The row is looked up at each poll, since the switch may cause the list to be rebuilt
            // and the old pointer would then be gone.
            auto *row = sources->row(QStringLiteral("src-grants-blog"));
            return row && row->enabledSwitch()->isChecked();
        }));
        f.answerNextDialog([](QDialog *d) { qobject_cast<sources::SourceSettingsDialog *>(d)->saveButton()->click(); });
        sources->row(QStringLiteral("src-grants-blog"))->settingsButton()->click();
        // The count covers both changes to this source: the switch sent the first PATCH, and Save
        // in the settings dialog sends the second.
        QVERIFY(waitUntil([&] { return f.count("PATCH", QStringLiteral("/sources/src-grants-blog")) == 2; }));
        f.answerNextDialog([](QDialog *d) {
            auto *add = qobject_cast<sources::AddSourceDialog *>(d);
            QTest::keyClicks(add->urlField()->lineEdit(), QStringLiteral("https://jobs.example/feed"));
            add->addButton()->click();
        });
        sources->addButton()->click();
        QVERIFY(waitUntil([&] { return f.snackbar() == QLatin1String("Source added: 3 items detected"); }));
        sources->filterChips().at(3)->click();
        // The added source raises the total from 6 to 7, and 3 of them pass this filter.
        QVERIFY(waitUntil([&] { return sources->countLabel()->text() == QLatin1String("3 of 7"); }));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("dark");
        // The row's tag is also the name handed to savePicture, so renaming a row renames its
        // picture.
        QTest::newRow("monitors/monitors") << "monitors" << false;
        QTest::newRow("monitors/monitors-dark") << "monitors" << true;
        QTest::newRow("monitors/notifications") << "notifications" << false;
        QTest::newRow("monitors/notifications-dark") << "notifications" << true;
        QTest::newRow("sources/sources") << "sources" << false;
        QTest::newRow("sources/sources-dark") << "sources" << true;
    }
    void pictures()
    {
        QFETCH(QString, what);
        QFETCH(bool, dark);
        // The theme is applied before the fixture exists, so the window is built in the right
        // colours.
        kit::ThemeManager::instance().apply(dark);
        MonitorsFixture f;
        if (what == QLatin1String("sources")) {
            QVERIFY(f.show(kit::locations::sources()));
            auto *screen = f.page<sources::SourcesScreen>();
            QVERIFY(waitUntil([&] { return screen->countLabel() != nullptr; }));
            f.window->resize(1280, 960);
        } else {
            // The index picks the tab to open: 1 for the notifications, 0 for the monitors.
            auto *screen = f.open(what == QLatin1String("notifications") ? 1 : 0);
            QVERIFY(screen);
            QVERIFY(waitUntil([&] {
                // One condition serves both tabs: if a notifications page is found, its rows are
                // awaited, otherwise the monitor cards are. An empty list would never satisfy it.
                if (auto *tab = f.page<monitors::NotificationsTab>())
                    return !tab->rows().isEmpty();
                auto *tab = f.page<monitors::MonitorsTab>();
                return tab && !tab->cards().isEmpty();
            }));
        }
        // Lets the event loop run a little longer once the data is in, so that pending layout and
        // painting are done before the picture is taken.
        QTest::qWait(150);
        const QString saved = testing::savePicture(f.window, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!saved.isEmpty());
    }
};

QTEST_MAIN(TestMonitorsRoad)
#include "tst_monitors_road.moc"
