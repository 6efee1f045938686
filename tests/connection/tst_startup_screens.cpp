/*
 * Checks what the user sees while the engine starts, fails or answers badly: texts in two
 * languages, the failure panel, the busy bar, the notice about failing status reads, and the move
 * from /startup to /welcome. ScreenFixture swaps in a scripted supervisor, so a test publishes an
 * EngineState and reads the view's widgets right after. AuthFixture brings an engine double whose
 * authentication replies can be made to fail, and AppOnDouble runs the application itself on such
 * a double. The language is shared by the whole process; init() puts it back to English, so a test
 * may end in French.
 */
#include "accounts/welcome_screen.h"
#include "app_on_double.h"
#include "auth_fixture.h"
#include "engine_connection/engine_supervisor.h"
#include "connection/busy_bar.h"
#include "connection/startup_screens.h"
#include "platform/plugins/plugins_provider.h"
#include "qt_plugins.h"
#include "shell/root/root_app.h"
#include "shell/router/routes.h"
#include "kit/settings/settings.h"
#include "shell/startup/app_entry.h"
#include "fake_desktop.h"
#include "scripted_supervisor.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tsy;
using namespace tsy::engine;

// Makes the optional known to Qt's meta-type system, through which addColumn and QFETCH store and
// fetch it. The macro specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<tsy::engine::EngineFailure>)

namespace {

using tsy::testing::RecordingUrlOpener;
using tsy::testing::ScriptedSupervisor;

// Shows a real EngineStartupView over a scripted supervisor and a recording URL opener. The
// overrides are set before the view is built, because the view takes its supervisor from the
// container.
struct ScreenFixture {
    ScreenFixture()
    {
        shell::installRoutes();
        // Names a folder inside the temporary one without creating it, so the logs test can tell
        // whether the button makes it.
        qputenv("TSY_DATA_DIR", tmp.filePath(QStringLiteral("never-made")).toUtf8());
        opener = std::make_shared<RecordingUrlOpener>();
        plugins::Plugins p;
        p.urlOpener = opener;
        container.overrideWithValue(plugins::pluginsProvider, p);
        // The factory fills the supervisor member when the provider is first read; until then the
        // pointer is null. Building and showing the view brings that read about, so tests can
        // publish as soon as the fixture exists. The lambda holds this, so the fixture must stay
        // where it was built.
        container.overrideWith(engineSupervisorProvider,
                               [this](cells::Ref) { return supervisor = std::make_shared<ScriptedSupervisor>(); });
        view = std::make_unique<connection::EngineStartupView>(container);
        view->resize(1000, 700);
        view->show();
    }
    // The temporary folder goes away with the fixture, so the variable must not keep pointing into
    // it for the next test.
    ~ScreenFixture() { qunsetenv("TSY_DATA_DIR"); }

    // Members are destroyed in reverse order: the view goes first, while the container it was
    // given still exists, and the folder goes last.
    QTemporaryDir tmp;
    cells::Container container;
    std::shared_ptr<RecordingUrlOpener> opener;
    std::shared_ptr<ScriptedSupervisor> supervisor;
    std::unique_ptr<connection::EngineStartupView> view;
};

// Sets only the run state and its reason; message, logs and stage keep their defaults, and a test
// adds what it needs.
EngineState failed(EngineFailure failure)
{
    EngineState s;
    s.state = EngineRunState::failed;
    s.failure = failure;
    return s;
}

} // namespace

class TestStartupScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a row that ended in
    // French does not affect the next one.
    void init() { text::Localization::instance().setLanguage(text::Language::English); }

    // One row for each failure reason, plus one without a reason. The notFound text differs by
    // platform, since the advice for a development set-up does.
    void failureTexts_data()
    {
        QTest::addColumn<std::optional<EngineFailure>>("failure");
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("en");
        QTest::newRow("notFound") << std::optional(EngineFailure::notFound)
#ifdef Q_OS_WIN
            << QString::fromUtf8("Le moteur Tessaryn est introuvable. Réinstallez l'application ou, en développement, exécutez « launch-dev.ps1 -Setup ».")
            << QStringLiteral("The Tessaryn engine could not be found. Reinstall the application or, in development, run \"launch-dev.ps1 -Setup\".");
#else
            << QString::fromUtf8("Le moteur Tessaryn est introuvable. Réinstallez l'application ou, en développement, créez l'environnement virtuel du moteur (engine/.venv).")
            << QStringLiteral("The Tessaryn engine could not be found. Reinstall the application or, in development, create the engine's virtual environment (engine/.venv).");
#endif
        QTest::newRow("alreadyRunning") << std::optional(EngineFailure::alreadyRunning)
            << QString::fromUtf8("Tessaryn est déjà ouvert pour cet utilisateur. Fermez l'autre fenêtre avant de réessayer.")
            << QStringLiteral("Tessaryn is already open for this user. Close the other window, then retry.");
        QTest::newRow("handshakeTimeout") << std::optional(EngineFailure::handshakeTimeout)
            << QString::fromUtf8("Le moteur n'a pas répondu à temps. Votre antivirus bloque peut-être son lancement.")
            << QStringLiteral("The engine did not answer in time. Your antivirus may be blocking it.");
        QTest::newRow("crashed") << std::optional(EngineFailure::crashed)
            << QString::fromUtf8("Le moteur s'est arrêté plusieurs fois de suite.")
            << QStringLiteral("The engine stopped several times in a row.");
        QTest::newRow("versionMismatch") << std::optional(EngineFailure::versionMismatch)
            << QString::fromUtf8("Le moteur installé ne correspond pas à cette version de l’application. Réinstallez Tessaryn pour réparer l’installation.")
            << QStringLiteral("The installed engine does not match this version of the app. Reinstall Tessaryn to repair the installation.");
        QTest::newRow("identityMismatch") << std::optional(EngineFailure::identityMismatch)
            << QString::fromUtf8("Un autre programme a répondu à la place du moteur Tessaryn. Par sécurité, l’application ne lui a pas fait confiance. Fermez les autres services locaux puis redémarrez le moteur.")
            << QStringLiteral("Another program answered where the Tessaryn engine should be. For safety the app did not trust it. Close other local services and restart the engine.");
        const QString healthFr = QString::fromUtf8("Le moteur a démarré mais ne répond pas aux vérifications.");
        const QString healthEn = QStringLiteral("The engine started but does not pass its health checks.");
        QTest::newRow("healthTimeout") << std::optional(EngineFailure::healthTimeout) << healthFr << healthEn;
        // A failed state without a reason falls back to the health-check text, so this row expects
        // the same strings as healthTimeout.
        QTest::newRow("no failure") << std::optional<EngineFailure>() << healthFr << healthEn;
    }
    // Publishes the failure in English, then switches language with the panel already open. The
    // same panel pointer is read again, so the labels must be translated in place and not by
    // building a new panel.
    void failureTexts()
    {
        QFETCH(std::optional<EngineFailure>, failure);
        QFETCH(QString, fr);
        QFETCH(QString, en);
        ScreenFixture f;
        EngineState s;
        s.state = EngineRunState::failed;
        s.failure = failure;
        f.supervisor->publishState(s);
        auto *panel = f.view->failurePanel();
        QVERIFY(panel);
        QCOMPARE(panel->explanationLabel()->text(), en);
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("The local engine could not start"));
        QCOMPARE(panel->restartButton()->text(), QStringLiteral("Restart the engine"));
        QCOMPARE(panel->openLogsButton()->text(), QStringLiteral("Open the logs folder"));
        QCOMPARE(panel->detailsToggle()->text(), QStringLiteral("Technical details"));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(panel->explanationLabel()->text(), fr);
        QCOMPARE(panel->titleLabel()->text(), QString::fromUtf8("Le moteur local n'a pas pu démarrer"));
        QCOMPARE(panel->restartButton()->text(), QStringLiteral("Relancer le moteur"));
        QCOMPARE(panel->openLogsButton()->text(), QStringLiteral("Ouvrir le dossier des journaux"));
        QCOMPARE(panel->detailsToggle()->text(), QString::fromUtf8("Détails techniques"));
        QCOMPARE(panel->copyButton()->text(), QStringLiteral("Copier"));
    }

    // The stage is optional, and absent differs from empty: no value hides the line, while an
    // empty string still shows "Starting: " with nothing after it. Run states travel as int and
    // are cast back in the test.
    void statusAndStageLines_data()
    {
        QTest::addColumn<int>("runState");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<std::optional<QString>>("stage");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("stageLine"); // "-": hidden
        // With two restarts published, the text reads "attempt 2 of 3": the count is shown as it
        // is, without adding one.
        QTest::newRow("restarting 2") << int(EngineRunState::restarting) << 2 << std::optional<QString>()
                                      << QString::fromUtf8("The engine stopped. Restarting (attempt 2 of 3)…") << "-";
        QTest::newRow("starting, empty stage") << int(EngineRunState::starting) << 0 << std::optional(QString())
                                               << QString::fromUtf8("Starting the local engine…") << "Starting: ";
        QTest::newRow("starting, stage") << int(EngineRunState::starting) << 0 << std::optional(QStringLiteral("db"))
                                         << QString::fromUtf8("Starting the local engine…") << "Starting: db";
        // The engine is ready but the view is still up, so it keeps the starting text and does not
        // go blank.
        QTest::newRow("ready moment") << int(EngineRunState::ready) << 0 << std::optional<QString>()
                                      << QString::fromUtf8("Starting the local engine…") << "-";
    }
    void statusAndStageLines()
    {
        QFETCH(int, runState);
        QFETCH(int, restarts);
        QFETCH(std::optional<QString>, stage);
        QFETCH(QString, status);
        QFETCH(QString, stageLine);
        ScreenFixture f;
        EngineState s;
        s.state = EngineRunState(runState);
        s.restarts = restarts;
        s.stage = stage;
        f.supervisor->publishState(s);
        // None of these states is a failure, so the progress view must be the one in place before
        // its labels are read.
        QVERIFY(!f.view->failurePanel());
        QCOMPARE(f.view->statusLabel()->text(), status);
        QCOMPARE(f.view->stageLabel()->isVisible(), stageLine != QStringLiteral("-"));
        if (stageLine != QStringLiteral("-"))
            QCOMPARE(f.view->stageLabel()->text(), stageLine);
        QCOMPARE(f.view->progressBar()->width(), 220);
        text::Localization::instance().setLanguage(text::Language::French);
        // Only the restarting row is checked in French: its number has to survive the language
        // switch, not just the sentence.
        if (runState == int(EngineRunState::restarting))
            QCOMPARE(f.view->statusLabel()->text(),
                     QString::fromUtf8("Le moteur s'est arrêté. Redémarrage (tentative 2 sur 3)…"));
    }

    void copyPutsTheEightyOneDetailLinesOnTheClipboard()
    {
        ScreenFixture f;
        EngineState s = failed(EngineFailure::notFound);
        s.message = QStringLiteral("Engine not found. Searched: /opt/a, /opt/b");
        for (int i = 1; i <= 80; ++i)
            s.logs << QStringLiteral("[err] line %1").arg(i);
        f.supervisor->publishState(s);
        auto *panel = f.view->failurePanel();
        // The details have to be opened first; the box and the copy button are then used as a user
        // would.
        QTest::mouseClick(panel->detailsToggle(), Qt::LeftButton);
        QVERIFY(panel->detailsBox()->isVisible());
        QCOMPARE(panel->detailsBox()->height(), 220);
        // Empties the clipboard so that text left from before cannot satisfy the checks below.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(panel->copyButton(), Qt::LeftButton);
        const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 81);
        QCOMPARE(lines.first(), *s.message);
        QCOMPARE(lines.last(), QStringLiteral("[err] line 80"));
        // Box and clipboard must hold the same text, so what is copied is what was on screen.
        QCOMPARE(panel->detailsBox()->toPlainText(), QGuiApplication::clipboard()->text());
    }

    // Uses the panel alone, without the startup view, so its width is set directly. Going from 900
    // to 300 and back shows that the layout changes both ways. The checks retry because a resize
    // takes effect through the event loop.
    void actionsStackWhenThePanelIsNarrow()
    {
        cells::Container container;
        connection::EngineFailurePanel panel(container, failed(EngineFailure::crashed));
        panel.resize(900, 600);
        panel.show();
        QTRY_VERIFY(!panel.actionsStacked());
        panel.resize(300, 700);
        QTRY_VERIFY(panel.actionsStacked());
        // Stacked, the restart button lies below the logs button: a larger y is further down.
        QTRY_VERIFY(panel.restartButton()->y() > panel.openLogsButton()->y());
        panel.resize(900, 600);
        QTRY_VERIFY(!panel.actionsStacked());
    }

    // The click has to create two missing levels, never-made and logs, before the URL is handed
    // over. The recording opener keeps the URL, so the test can require exactly one request for
    // that folder.
    void openLogsFolderCreatesItAndAsksTheOpener()
    {
        ScreenFixture f;
        f.supervisor->publishState(failed(EngineFailure::crashed));
        const QString logs = f.tmp.filePath(QStringLiteral("never-made/logs"));
        QVERIFY(!QDir(logs).exists());
        QTest::mouseClick(f.view->failurePanel()->openLogsButton(), Qt::LeftButton);
        QVERIFY(QDir(logs).exists());
        QCOMPARE(QDir(logs).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
        QCOMPARE(f.opener->opened, QList<QUrl>{QUrl::fromLocalFile(logs)});
    }

    // Leaving the failed state removes the panel, so failurePanel() is null again and the status
    // line is back in use.
    void restartGivesWayToTheProgressView()
    {
        ScreenFixture f;
        f.supervisor->publishState(failed(EngineFailure::identityMismatch));
        QVERIFY(f.view->failurePanel());
        EngineState starting;
        starting.state = EngineRunState::starting;
        f.supervisor->publishState(starting);
        QVERIFY(!f.view->failurePanel());
        QCOMPARE(f.view->statusLabel()->text(), QString::fromUtf8("Starting the local engine…"));
    }

    // Engine ready, but GET /auth/status keeps failing: after the third failure the page
    // says so and offers a read now, while the controller's own schedule goes on.
    void aStatusReadThatKeepsFailingOffersRetry()
    {
        testing::AuthFixture f;
        // The override is set before the view is built and publishReady() is called. With a first
        // delay of one hour, the controller's retry stays pending during the test, so the counts
        // below come only from reads made here.
        f.container->overrideWith(accounts::authRetryDelaysProvider, [](cells::Ref) {
            return std::vector<std::chrono::milliseconds>{std::chrono::hours(1)}; // only the reads made here
        });
        // Three failures match the three reads made before the click; the fourth read gets a
        // proper answer.
        f.engine().failNextStatus(3);
        connection::EngineStartupView view(*f.container);
        view.resize(1000, 700);
        view.show();
        QVERIFY(view.retryButton()->isHidden()); // engine not ready yet
        f.publishReady();
        // This first read is started by the engine becoming ready, so the test has to wait for it.
        // The next two are run to their end by run(), and their counts can be compared at once.
        QVERIFY(testing::waitUntil([&] { return f.auth()->failedStatusReads() == 1; }));
        QVERIFY(view.retryButton()->isHidden());
        testing::run(f.auth()->refreshAuthStatus());
        QCOMPARE(f.auth()->failedStatusReads(), 2);
        QVERIFY(view.retryButton()->isHidden());
        QVERIFY(view.notAnsweringLabel()->isHidden());

        testing::run(f.auth()->refreshAuthStatus());
        QCOMPARE(f.auth()->failedStatusReads(), 3);
        QVERIFY(view.notAnsweringLabel()->isVisible());
        QCOMPARE(view.notAnsweringLabel()->text(), QStringLiteral("The engine does not answer."));
        QCOMPARE(view.notAnsweringLabel()->textFormat(), Qt::PlainText);
        QVERIFY(view.retryButton()->isVisible());
        QCOMPARE(view.retryButton()->text(), QStringLiteral("Retry"));
        // Showing the button must not cancel the controller's own pending retry.
        QVERIFY(f.auth()->retryScheduled());

        QTest::mouseClick(view.retryButton(), Qt::LeftButton);
        QVERIFY(testing::waitUntil([&] { return !accounts::isUnknown(f.state()); }));
        // Three failed reads plus the one from the click make 4, so the click sent one request and
        // no other read slipped in. The success also puts the failure count back to 0.
        QCOMPARE(f.requestsTo(QStringLiteral("/auth/status")), 4);
        QCOMPARE(f.auth()->failedStatusReads(), 0);
        QVERIFY(view.retryButton()->isHidden());
        QVERIFY(view.notAnsweringLabel()->isHidden());
    }

    // The sign of life paints at a low pace while shown and not at all while hidden.
    void busyBarPacesItselfAndRestsWhenHidden()
    {
        ScreenFixture f;
        auto *bar = f.view->progressBar();
        // The bar's animation follows its visibility, so the window has to be on screen before the
        // state is read.
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        QVERIFY(bar->animating());
        QCOMPARE(bar->frameInterval(), connection::BusyBar::kFrame);
        QVERIFY(connection::BusyBar::kFrame >= std::chrono::milliseconds(40)); // at most 25 frames a second
        // Hiding the parent view is enough to stop the bar, and showing it starts the bar again,
        // both without waiting for the event loop.
        f.view->hide();
        QVERIFY(!bar->animating());
        f.view->show();
        QVERIFY(bar->animating());
        f.supervisor->publishState(failed(EngineFailure::crashed));
        QVERIFY(!bar->animating()); // the failure panel took its place
    }

    // After its first seconds the bar stands still and only its line of elapsed time changes,
    // once a second: each second is painted once, nothing in between.
    void busyBarSettlesAndTicksOnceASecond()
    {
        using namespace std::chrono_literals;
        ScreenFixture f;
        auto *bar = f.view->progressBar();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // The slide time is changed while hidden because a show begins a new run; the run that
        // starts next then lasts 200 ms.
        f.view->hide();
        bar->setSlidesFor(200ms);
        f.view->show();
        QVERIFY(bar->animating());
        QVERIFY(bar->elapsedText().isEmpty());
        QTRY_VERIFY(bar->settled());
        QVERIFY(!bar->animating());
        QCOMPARE(bar->elapsedText(), QStringLiteral("Time elapsed: 0 s"));
        // Settled, the timer is slower than the animation frame but may be shorter than a full
        // tick, so the check is a range and not an exact value.
        QVERIFY(bar->frameInterval() > connection::BusyBar::kFrame);
        QVERIFY(bar->frameInterval() <= connection::BusyBar::kTick);

        // Notes the bar's text at each paint event. Returning false lets the event go on to the
        // bar, so watching does not stop the painting.
        struct PaintedLines : QObject {
            connection::BusyBar *bar;
            QStringList lines;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    lines << bar->elapsedText();
                return false;
            }
        } painted;
        // The filter object is declared after the fixture and so is destroyed before the bar; Qt
        // drops a destroyed filter by itself.
        painted.bar = bar;
        bar->installEventFilter(&painted);
        // Two ticks (the settled bar's first paint may come after the filter too).
        const QString zero = QStringLiteral("Time elapsed: 0 s");
        // Counts the painted lines that are past zero. With "0 s", "1 s", "2 s" that is 3 - 1 = 2,
        // which ends the wait.
        QTRY_VERIFY_WITH_TIMEOUT(painted.lines.size() - painted.lines.count(zero) >= 2, 5000);
        // removeDuplicates() changes the list and returns how many entries it took out, so it
        // works on a copy. A second paint within the same second would give the same line twice
        // and a result above 0.
        QStringList once = painted.lines;
        QCOMPARE(once.removeDuplicates(), 0); // every line painted once
        // Either line is accepted, because a late timer on a busy machine may step over the first
        // second.
        QVERIFY(painted.lines.contains(QStringLiteral("Time elapsed: 1 s")) || painted.lines.contains(QStringLiteral("Time elapsed: 2 s")));
        QCOMPARE(bar->accessibleDescription(), bar->elapsedText());

        text::Localization::instance().setLanguage(text::Language::French);
        // Only the beginning is compared, since the number of seconds may have moved on by now.
        QVERIFY(bar->elapsedText().startsWith(QStringLiteral("Temps écoulé : ")));
        text::Localization::instance().setLanguage(text::Language::English);
        // Shown again, the bar starts afresh.
        f.view->hide();
        f.view->show();
        QVERIFY(bar->animating());
        QVERIFY(bar->elapsedText().isEmpty());
    }

    // What the notice says depends on how the reads fail; the details name the request.
    void statusReadTroubleIsExplained_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("request");
        const QString unreadable = QStringLiteral("The engine answers but its answer cannot be read.");
        const QString unreadableFr = QStringLiteral("Le moteur répond, mais sa réponse est illisible.");
        const QString silent = QStringLiteral("The engine does not answer.");
        const QString silentFr = QStringLiteral("Le moteur ne répond pas.");
        QTest::newRow("profiles malformed") << "profiles" << unreadable << unreadableFr << "GET /auth/profiles";
        QTest::newRow("status not an object") << "garbled" << unreadable << unreadableFr << "GET /auth/status";
        QTest::newRow("status never answered") << "hold" << silent << silentFr << "GET /auth/status";
    }
    void statusReadTroubleIsExplained()
    {
        QFETCH(QString, fault);
        QFETCH(QString, en);
        QFETCH(QString, fr);
        QFETCH(QString, request);
        testing::AuthFixture f;
        // Two quick re-reads, then none the test does not ask for.
        f.container->overrideWith(accounts::authRetryDelaysProvider, [](cells::Ref) {
            using namespace std::chrono_literals;
            // The first read plus the two quick ones give three failures, the number at which the
            // notice is due; the hour then keeps the schedule quiet.
            return std::vector<std::chrono::milliseconds>{20ms, 20ms, std::chrono::hours(1)};
        });
        // The patience of 300 ms is shorter than the client's time-outs of 1500 ms, so a notice
        // can be due while a held read is still unanswered.
        f.container->overrideWithValue(connection::statusReadPatienceProvider, std::chrono::milliseconds(300));
        f.container->overrideWithValue(engine::engineClientTimeoutProvider,
                                       engine::EngineClientTimeouts{std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)});
        // 1000 is far more than the reads made here, so these two faults last until they are set
        // to 0 below. The held status is a single one, so the read after it is answered without
        // further help.
        if (fault == QLatin1String("profiles"))
            f.engine().breakNextProfiles(1000);
        else if (fault == QLatin1String("garbled"))
            f.engine().garbleNextStatus(1000);
        else
            f.engine().holdNextStatus(1);
        connection::EngineStartupView view(*f.container);
        view.resize(1000, 700);
        view.show();
        f.publishReady();
        QTRY_VERIFY_WITH_TIMEOUT(view.notAnsweringLabel()->isVisible(), 5000);
        QCOMPARE(view.notAnsweringLabel()->text(), en);
        QVERIFY(view.retryButton()->isVisible());
        QVERIFY(view.statusReadDetails()->isVisible());
        // Only the start is compared, since the rest of the details depends on the failure; on a
        // mismatch the full text is printed.
        QVERIFY2(view.statusReadDetails()->details().startsWith(request), qPrintable(view.statusReadDetails()->details()));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(view.notAnsweringLabel()->text(), fr);
        QCOMPARE(view.retryButton()->text(), QStringLiteral("Réessayer"));
        text::Localization::instance().setLanguage(text::Language::English);

        // The engine mends; Retry reads again and settles the state (an unanswered read gives
        // way at the client's time-out, and the retry runs after it).
        f.engine().breakNextProfiles(0);
        f.engine().garbleNextStatus(0);
        // Taken after the double is mended and just before the click. The number of earlier reads
        // varies with the fault, so the test asks for more than this count and not for a fixed
        // total.
        const int before = f.requestsTo(QStringLiteral("/auth/status"));
        QTest::mouseClick(view.retryButton(), Qt::LeftButton);
        QVERIFY(testing::waitUntil([&] { return !accounts::isUnknown(f.state()); }));
        QVERIFY(f.requestsTo(QStringLiteral("/auth/status")) > before);
        QVERIFY(view.notAnsweringLabel()->isHidden());
        QVERIFY(view.statusReadDetails()->isHidden());
    }

    // The application against the engine double, as the run command starts it.
    void withTheDoubleTheStartupScreenGivesWayToTheRedirectsPage_data()
    {
        QTest::addColumn<QStringList>("doubleArgs");
        QTest::addColumn<bool>("fails");
        QTest::newRow("normal start") << QStringList{} << false;
        QTest::newRow("never prints PORT") << QStringList{"--no-port"} << true;
    }
    // Runs the application from /startup to one of two ends: the router moves on to /welcome, or
    // the startup page stays and shows the failure.
    void withTheDoubleTheStartupScreenGivesWayToTheRedirectsPage()
    {
        QFETCH(QStringList, doubleArgs);
        QFETCH(bool, fails);
        // Only the engine that never prints its port gets a short wait: a sanitized double
        // on a busy machine can take longer than that to print it.
        testing::AppOnDouble run(doubleArgs, [fails](EngineSupervisor::Config &config) {
            if (fails)
                config.portWait = std::chrono::milliseconds(300);
        });
        run.start();
        cells::Container &container = run.container;
        auto app = container.read(kit::routerProvider);
        // Read right after start(), before the event loop has run again, so the router must
        // already be on the startup page.
        QCOMPARE(app->router->location(), QStringLiteral("/startup"));
        // The pointer is used again only in the failing case, where the page stays; in a normal
        // start the router replaces this page.
        auto *view = qobject_cast<connection::EngineStartupView *>(app->router->currentPage());
        QVERIFY(view);

        if (fails) {
            // 200 ms lies within the 300 ms port wait, so there must be no panel yet. The longer
            // wait that follows then covers the time-out itself.
            QTest::qWait(200);
            QCOMPARE(app->router->location(), QStringLiteral("/startup"));
            QVERIFY(!view->failurePanel());
            QTRY_VERIFY_WITH_TIMEOUT(view->failurePanel() != nullptr, 15000);
            QCOMPARE(app->router->location(), QStringLiteral("/startup"));
            // Compared through failureExplanation() and not by literal, since failureTexts checks
            // the wording; what matters here is which reason was reported.
            QCOMPARE(view->failurePanel()->explanationLabel()->text(),
                     connection::failureExplanation(EngineFailure::handshakeTimeout, text::current()));
        } else {
            // The generous limit leaves a slow double time to start, and the comparison ends as
            // soon as the location matches.
            QTRY_COMPARE_WITH_TIMEOUT(app->router->location(), QStringLiteral("/welcome"), 15000);
            QVERIFY(qobject_cast<accounts::WelcomeScreen *>(app->router->currentPage()));
        }
    }
};

// The test class lives in a .cpp file, so its moc output is included below, where the full class
// is known.
QTEST_MAIN(TestStartupScreens)
#include "tst_startup_screens.moc"
