// Pictures of the AI tab of the settings and of the local AI page while a model downloads,
// light and dark, in the signed-in frame. With TSY_SCREENSHOT_DIR set (under Xvfb for real
// fonts) they go there, for the documentation; otherwise into a temporary folder.
#include "ai/ai_usage_card.h"
#include "ai/local_ai_engine_panel.h"
#include "ai/local_ai_screen.h"
#include "ai/model_catalog_card.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"
#include "settings/ai_settings_tab.h"

#include "ai_store.h"
#include "double_control.h"
#include "page_fixture.h"

#include <QProgressBar>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

using namespace tsy;
namespace bj = boost::json;

class TestAiScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<bool>("settings"); // else the local AI page
        QTest::addColumn<bool>("dark");
        QTest::newRow("ai-settings-light") << true << false;
        QTest::newRow("ai-settings-dark") << true << true;
        QTest::newRow("local-ai-download-light") << false << false;
        QTest::newRow("local-ai-download-dark") << false << true;
    }
    void pictures()
    {
        QFETCH(bool, settings);
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        testing::PageFixture f;
        auto &ai = f.server->data<enginedouble::AiStore>();
        ai.seedProvider({{"id", "mine"}, {"kind", "mistral"}, {"display_name", "Mistral (work)"}, {"model", "mistral-small"},
                         {"enabled", true}, {"key_required", true}, {"has_key", true},
                         {"last_test_at", "2026-12-16T09:30:00Z"}, {"last_test_ok", true}, {"consents", bj::array{"profile_to_ai"}}});
        ai.seedProvider({{"id", "here"}, {"kind", "ollama"}, {"display_name", "Ollama"}, {"model", "qwen2.5:7b"},
                         {"is_local", true}, {"enabled", false}});
        ai.seedDemoUsage();
        // A download under way, which the page finds in the status and follows: 42 % along,
        // slow enough to stay there for the picture.
        ai.setJobDuration(1000 * 1000);
        ai.setJobHead(420 * 1000);
        QVERIFY(ai.pullModel(QStringLiteral("llama3.2:3b")));
        f.signIn();
        QVERIFY(f.show(settings ? kit::locations::settings(3) : kit::locations::localAi(), 1280));
        f.window->resize(1280, settings ? 1500 : 1900);
        if (settings) {
            QVERIFY(testing::waitUntil([&] {
                auto *tab = f.page<settings::AiSettingsTab>();
                return tab && tab->providerCards().size() == 2 && tab->usageCard()->table()->rowCount() == 3;
            }));
        } else {
            QVERIFY(testing::waitUntil([&] {
                auto *screen = f.page<ai::LocalAiScreen>();
                auto *card = screen ? screen->enginePanel()->catalogCard(QStringLiteral("llama3.2:3b")) : nullptr;
                return card && card->progressBar()->isVisible()
                       && screen->findChildren<kit::LoadingState *>().isEmpty();
            }));
        }
        QTest::qWait(200);
        QVERIFY(!testing::savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        kit::ThemeManager::instance().apply(false);
    }
};

QTEST_MAIN(TestAiScreenshots)
#include "tst_ai_screenshots.moc"
