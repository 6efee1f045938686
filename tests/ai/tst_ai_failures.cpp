// Each engine call of the local AI page and of the AI settings tab made to fail once, in
// French: a read shows its card's error panel with Retry (which then reads again), an action
// says the catalogue's text in a snackbar, and the switches, the models, the downloads and
// the routing stay as the engine last said.
#include "ai/builtin_cloud_ai_card.h"
#include "ai/local_ai_engine_panel.h"
#include "ai/local_ai_screen.h"
#include "ai/ai_provider_card.h"
#include "ai/model_catalog_card.h"
#include "ai/model_jobs.h"
#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "settings/ai_settings_tab.h"
#include "shell/frame/app_frame.h"

#include "ai_store.h"
#include "double_control.h"
#include "failed_calls.h"
#include "screen_fixture.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tsy;
using tsy::testing::Fault;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

// Runs one data-driven test over a single signed-in fixture: each row arms one fault on the engine
// double, drives a widget into making that call, and checks what the user is told and what the
// cards still show. The rows build on each other, so their order matters. The read rows build the
// page that the rows up to cancelJob act on, jobPoll starts the download that cancelJob tries to
// stop, and settingsRead opens the tab used by the rest. The order of these values matters too,
// because the test picks its branch with a comparison against cancelJob.
enum class Step { localStatusRead, builtinRead, builtinSwitch, builtinRevoke, selectModel, deleteModel, pull, jobPoll,
                  cancelJob, settingsRead, masterSwitch, routing, providerSwitch, providerDelete };

const QString kInstalled = QStringLiteral("hf.co/u/m:Q4");
const QString kPulled = QStringLiteral("llama3.2:3b");

// The screen is a child of the window, which deletes it, so the raw pointer is valid for as long
// as the Page lives. The window is declared first because members are built in that order and the
// screen's constructor takes its address.
struct Page {
    QWidget window;
    ai::LocalAiScreen *screen;
    explicit Page(testing::ScreenFixture &f) : screen(new ai::LocalAiScreen(*f.container, 40ms, &window))
    {
        window.resize(1100, 1400);
        window.show();
    }
    ai::LocalAiEnginePanel *panel() const { return screen->enginePanel(); }
    ai::BuiltinCloudAiCard *builtin() const { return screen->builtinCard(); }
};

// Must be called before the click that opens the dialog: it only registers the answer, which then
// presses the confirm button. It expects that next dialog to be a ConfirmDialog.
void confirmNext(testing::ScreenFixture &f)
{
    f.answerNextDialog([](QDialog *d) { qobject_cast<kit::ConfirmDialog *>(d)->confirmButton()->click(); });
}

} // namespace

// Lets a Step travel through the data table as a QVariant, which QFETCH needs. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestAiFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ScreenFixture> f;
    // Declared after the fixture so that it is destroyed before it, as the screen is built on the
    // fixture's container.
    std::unique_ptr<Page> page;

    bool freshPage()
    {
        // The old page goes before the new one is built. With a plain assignment both would exist
        // for a moment, the old one would still watch its cells, and the new page could be served
        // from them without making the read that is meant to fail.
        page.reset();
        QTest::qWait(0); // the cells nothing watches now go: the new page reads them anew
        page = std::make_unique<Page>(*f);
        return true;
    }
    // Waits until both cards show data. A read row waits only for its own card after Retry, so the
    // action rows call this before they touch any widget.
    bool settled()
    {
        return waitUntil([&] {
            return page->panel()->view()->shown() == kit::AsyncView::Shown::Data
                   && page->builtin()->view()->shown() == kit::AsyncView::Shown::Data;
        });
    }
    settings::AiSettingsTab *tab() { return f->page<settings::AiSettingsTab>(); }
    bool toldWrite(QWidget *window, Fault fault)
    {
        return testing::toldWriteError(window, fault);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Long enough for a message to still be on screen when a check looks for it; init()
        // removes it before the next row.
        kit::Snackbar::setDuration(60s);
        shell::AppFrame::setAnimationsEnabled(false);
        f = std::make_unique<testing::ScreenFixture>();
        f->signIn(); // the AI paths are the open profile's
        // Cells are dropped as soon as nothing watches them, which is what lets freshPage() force
        // new reads after one turn of the event loop.
        f->container->setKeepUnwatchedFor(0ms);
        // The selected model is not kInstalled, so the selectModel row has something to change. A
        // job lasts 600000 ms, ten minutes, so the download started in jobPoll is still running
        // when cancelJob needs it.
        testing::doubleControl(*f->server, QStringLiteral("ai/local"),
                               R"({"runtime":"running","installed":[{"name":"qwen2.5:7b"},{"name":"hf.co/u/m:Q4"}],)"
                               R"("selected_model":"qwen2.5:7b","job_ms":600000})");
        // Exactly one provider, enabled: the settings rows wait for one card and address it as
        // index 0.
        auto &ai = f->server->data<enginedouble::AiStore>();
        ai.seedProvider(bj::object{{"id", "a"}, {"kind", "mistral"}, {"display_name", "A"}, {"model", "m"}, {"is_local", false},
                                   {"key_required", true}, {"has_key", true}, {"enabled", true}});
        text::Localization::instance().setLanguage(text::Language::French);
    }
    void cleanupTestCase()
    {
        // The page is released first because its screen uses the fixture's container.
        page.reset();
        f.reset();
    }
    // Qt Test calls this before each data row. A message left from the row before could satisfy
    // the next check for an error, or break the jobPoll check that none is shown. Deleting a null
    // pointer does nothing, so a window without a snackbar is fine.
    void init()
    {
        if (page)
            delete kit::Snackbar::shownIn(&page->window);
        if (f->window)
            delete kit::Snackbar::shownIn(f->window);
    }

    void aFailedCallLeavesTheCardsAsTheyWere_data()
    {
        // Paths with a placeholder such as {id} are templates for arming the fault, while the
        // request counts in the test use the concrete path. Keep the rows in this order: an action
        // row run by itself finds no page or tab to work on.
        testing::failedCallColumns<Step>();
        QTest::newRow("GET local status") << "GET" << "/ai/local/status" << Fault::internal << Step::localStatusRead;
        QTest::newRow("GET builtin") << "GET" << "/ai/builtin" << Fault::busy << Step::builtinRead;
        QTest::newRow("PUT builtin (switch)") << "PUT" << "/ai/builtin" << Fault::internal << Step::builtinSwitch;
        QTest::newRow("DELETE builtin consents") << "DELETE" << "/ai/builtin/consents" << Fault::busy << Step::builtinRevoke;
        QTest::newRow("PUT local selected") << "PUT" << "/ai/local/selected" << Fault::conflict << Step::selectModel;
        QTest::newRow("DELETE local model") << "DELETE" << "/ai/local/models/{name}" << Fault::internal << Step::deleteModel;
        QTest::newRow("POST local pull") << "POST" << "/ai/local/pull" << Fault::busy << Step::pull;
        QTest::newRow("GET local job (poll)") << "GET" << "/ai/local/jobs/{id}" << Fault::internal << Step::jobPoll;
        QTest::newRow("DELETE local job (cancel)") << "DELETE" << "/ai/local/jobs/{id}" << Fault::conflict << Step::cancelJob;
        QTest::newRow("GET ai settings") << "GET" << "/ai/settings" << Fault::internal << Step::settingsRead;
        QTest::newRow("PUT ai settings (master switch)") << "PUT" << "/ai/settings" << Fault::busy << Step::masterSwitch;
        QTest::newRow("PUT ai routing") << "PUT" << "/ai/routing/{task}" << Fault::internal << Step::routing;
        QTest::newRow("PATCH ai provider (switch)") << "PATCH" << "/ai/providers/{id}" << Fault::conflict << Step::providerSwitch;
        QTest::newRow("DELETE ai provider") << "DELETE" << "/ai/providers/{id}" << Fault::internal << Step::providerDelete;
    }
    void aFailedCallLeavesTheCardsAsTheyWere()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);

        if (step == Step::localStatusRead || step == Step::builtinRead) {
            // Armed before the page exists, since building the page is what sends the read.
            testing::failOnce(*f->server, method, path, fault);
            freshPage();
            QWidget *card = step == Step::localStatusRead ? static_cast<QWidget *>(page->panel()) : page->builtin();
            kit::AsyncView *view = step == Step::localStatusRead ? page->panel()->view() : page->builtin()->view();
            QVERIFY2(waitUntil([&] { return testing::showsReadError(card, fault); }), testing::toldText(&page->window));
            QVERIFY(!testing::engineWordsShownRaw(&page->window));
            // The fault was good for one call only, so the read sent by Retry succeeds and the
            // view must reach its data.
            testing::shownErrorState(card)->retryButton()->click();
            QVERIFY(waitUntil([&] { return view->shown() == kit::AsyncView::Shown::Data; }));
            return;
        }

        // The two read steps have already returned, so this range covers builtinSwitch to
        // cancelJob.
        if (step <= Step::cancelJob) {
            QVERIFY(page && settled());
            QWidget *window = &page->window;
            ai::LocalAiEnginePanel *panel = page->panel();
            switch (step) {
            case Step::builtinSwitch: {
                testing::failOnce(*f->server, method, path, fault); // first: it runs the loop
                // Looked up after the fault is armed, because the card may be rebuilt while the
                // loop runs. The check below asks the card for its switch again for the same
                // reason.
                kit::ToggleSwitch *toggle = page->builtin()->enabledSwitch();
                QVERIFY(toggle);
                const bool was = toggle->isChecked();
                toggle->click();
                QVERIFY2(toldWrite(window, fault), testing::toldText(window));
                QCOMPARE(page->builtin()->enabledSwitch()->isChecked(), was);
                break;
            }
            case Step::builtinRevoke: {
                // The consent given first, so that the card offers to revoke it.
                const int reads = f->count("GET", QStringLiteral("/ai/builtin"));
                page->builtin()->consentButton()->click();
                // The higher count shows that the card's data was asked for again after the
                // consent; the wait that follows shows that the answer has reached the button.
                // Only then does a second click revoke instead of giving consent.
                QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/ai/builtin")) > reads; }));
                QVERIFY(waitUntil([&] {
                    return page->builtin()->consentButton()
                           && page->builtin()->consentButton()->text() == QStringLiteral("Révoquer le consentement");
                }));
                testing::failOnce(*f->server, method, path, fault);
                page->builtin()->consentButton()->click();
                QVERIFY2(toldWrite(window, fault), testing::toldText(window));
                // The button is enabled again once the failed call is over, so the text is
                // compared in its final state.
                QVERIFY(waitUntil([&] { return page->builtin()->consentButton()->isEnabled(); }));
                QCOMPARE(page->builtin()->consentButton()->text(), QStringLiteral("Révoquer le consentement"));
                break;
            }
            case Step::selectModel:
                QVERIFY(waitUntil([&] { return panel->modelRadio(kInstalled); }));
                QVERIFY(panel->modelRadio(QStringLiteral("qwen2.5:7b"))->isChecked());
                testing::failOnce(*f->server, method, path, fault);
                panel->modelRadio(kInstalled)->click();
                QVERIFY2(toldWrite(window, fault), testing::toldText(window));
                // The click checks the other radio at once, before the engine answers, so the test
                // waits for the selection to move back. The radio is tested for null because the
                // list may be rebuilt meanwhile.
                QVERIFY(waitUntil([&] {
                    return panel->modelRadio(QStringLiteral("qwen2.5:7b")) && panel->modelRadio(QStringLiteral("qwen2.5:7b"))->isChecked()
                           && !panel->modelRadio(kInstalled)->isChecked();
                }));
                break;
            case Step::deleteModel:
                QVERIFY(waitUntil([&] { return panel->deleteButton(kInstalled); }));
                confirmNext(*f);
                testing::failOnce(*f->server, method, path, fault);
                panel->deleteButton(kInstalled)->click();
                QVERIFY2(toldWrite(window, fault), testing::toldText(window));
                // The model was not deleted, so both its delete button and its radio must still be
                // there.
                QVERIFY(panel->deleteButton(kInstalled));
                QVERIFY(panel->modelRadio(kInstalled));
                break;
            case Step::pull: {
                QVERIFY(waitUntil([&] { return panel->catalogCard(kPulled); }));
                confirmNext(*f);
                testing::failOnce(*f->server, method, path, fault);
                panel->catalogCard(kPulled)->downloadButton()->click();
                QVERIFY2(toldWrite(window, fault), testing::toldText(window));
                // A pull that was refused leaves no job behind. The download button must then be
                // usable again, which the jobPoll row relies on to start the real download.
                QVERIFY(!panel->modelJobs()->job(kPulled));
                QVERIFY(waitUntil([&] {
                    return panel->catalogCard(kPulled)->downloadButton()->isVisible() && panel->catalogCard(kPulled)->downloadButton()->isEnabled();
                }));
                break;
            }
            case Step::jobPoll: {
                // A download that runs (for minutes), followed by the page's timer.
                confirmNext(*f);
                panel->catalogCard(kPulled)->downloadButton()->click();
                QVERIFY(waitUntil([&] { return panel->modelJobs()->job(kPulled) && panel->modelJobs()->polling(); }));
                const QString jobPath = QStringLiteral("/ai/local/jobs/") + panel->modelJobs()->job(kPulled)->id;
                const int polls = f->count("GET", jobPath);
                // Armed only once polling runs, so the fault hits a poll of this job. Of the next
                // two requests one may be the failed one, so the second is needed to show that the
                // timer went on: from 3 counted polls, the test waits for 5.
                testing::failOnce(*f->server, method, path, fault);
                // A failed poll is silent: the next tick asks again, and the download goes on being shown.
                QVERIFY(waitUntil([&] { return f->count("GET", jobPath) >= polls + 2; }));
                QVERIFY(panel->modelJobs()->polling());
                QVERIFY(panel->modelJobs()->job(kPulled)->running());
                QVERIFY(panel->catalogCard(kPulled)->progressBar()->isVisible());
                QVERIFY(!kit::Snackbar::shownIn(window));
                // The job is left running on purpose, as the cancelJob row starts from it.
                return;
            }
            case Step::cancelJob: {
                QVERIFY(panel->modelJobs()->job(kPulled) && panel->modelJobs()->job(kPulled)->running());
                testing::failOnce(*f->server, method, path, fault);
                panel->catalogCard(kPulled)->cancelButton()->click();
                QVERIFY2(toldWrite(window, fault), testing::toldText(window));
                QVERIFY(panel->modelJobs()->job(kPulled)->running());
                QVERIFY(panel->catalogCard(kPulled)->cancelButton()->isVisible());
                page.reset(); // the download is left to the double
                // Returns instead of breaking, because the window pointer used by the check after
                // the switch died with the page.
                return;
            }
            default: QFAIL("no such step");
            }
            QVERIFY(!testing::engineWordsShownRaw(window));
            return;
        }

        if (step == Step::settingsRead) {
            // Armed before the settings are shown, since opening them sends the read.
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(f->show(kit::locations::settings(3)));
            QVERIFY(tab());
            QVERIFY2(waitUntil([&] { return testing::showsReadError(tab(), fault); }), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            testing::shownErrorState(tab())->retryButton()->click();
            QVERIFY(waitUntil([&] { return tab()->masterSwitch() && tab()->providerCards().size() == 1; }));
            return;
        }

        // The this-> is needed: inside its own initialiser the plain name would mean the new local
        // variable, not the method. The tab is the one the settingsRead row opened.
        auto *tab = this->tab();
        QVERIFY(tab && waitUntil([&] { return tab->masterSwitch() && tab->providerCards().size() == 1; }));
        switch (step) {
        case Step::masterSwitch: {
            const bool was = tab->masterSwitch()->isChecked();
            testing::failOnce(*f->server, method, path, fault);
            QTest::mouseClick(tab->masterSwitch(), Qt::LeftButton);
            QVERIFY2(toldWrite(f->window, fault), testing::toldText(f->window));
            QCOMPARE(tab->masterSwitch()->isChecked(), was);
            // Turned on for the rows after it, which need the routing card.
            QTest::mouseClick(tab->masterSwitch(), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return tab->masterSwitch()->isChecked(); }));
            break;
        }
        case Step::routing: {
            testing::failOnce(*f->server, method, path, fault); // runs the loop: the card may be built again
            QComboBox *box = nullptr;
            QVERIFY(waitUntil([&] { return (box = tab->routingBox(QStringLiteral("translation"))) != nullptr; }));
            const int was = box->currentIndex();
            box->setCurrentIndex(1);
            // QComboBox sends activated only when a user picks an entry, not from setCurrentIndex,
            // so the signal is sent by hand to stand for the pick.
            emit box->activated(1);
            QVERIFY2(toldWrite(f->window, fault), testing::toldText(f->window));
            // The box is looked up again on each try, as the routing card may have been rebuilt
            // since the pick.
            QVERIFY(waitUntil([&] { return tab->routingBox(QStringLiteral("translation"))->currentIndex() == was; }));
            break;
        }
        case Step::providerSwitch: {
            const bool was = tab->providerCards().at(0)->enabledSwitch()->isChecked();
            testing::failOnce(*f->server, method, path, fault);
            QTest::mouseClick(tab->providerCards().at(0)->enabledSwitch(), Qt::LeftButton);
            QVERIFY2(toldWrite(f->window, fault), testing::toldText(f->window));
            // The switch may move with the click and return only when the failure arrives, so this
            // waits instead of comparing at once.
            QVERIFY(waitUntil([&] { return tab->providerCards().at(0)->enabledSwitch()->isChecked() == was; }));
            break;
        }
        case Step::providerDelete:
            confirmNext(*f);
            testing::failOnce(*f->server, method, path, fault);
            tab->providerCards().at(0)->deleteAction()->trigger();
            QVERIFY2(toldWrite(f->window, fault), testing::toldText(f->window));
            // The seeded provider is the only one, so a count of 1 means that the failed deletion
            // removed nothing.
            QCOMPARE(tab->providerCards().size(), 1);
            break;
        default: QFAIL("no such step");
        }
        // Reached by the settings rows that break out of the switch: the message must be the
        // catalogue's text, not the engine's own words.
        QVERIFY(!testing::engineWordsShownRaw(f->window));
    }
};

QTEST_MAIN(TestAiFailures)
#include "tst_ai_failures.moc"
