// The AI settings tab and the local AI screen as a screen reader and a keyboard meet them:
// named, with the focus where the user arrives and a heading per section; every control
// reached by Tab, and no two controls called the same (a provider's and a model's buttons
// say theirs).
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "ai/local_ai_engine_panel.h"
#include "ai/local_ai_screen.h"
#include "ai/model_catalog_card.h"
#include "ai_store.h"
#include "kit/navigation/locations.h"
#include "settings/ai_settings_tab.h"
#include "shell/frame/app_frame.h"

#include <QTest>

#include <string>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { aiSettings, localAi };

// The settings' AI tab with two providers, or the local AI screen with its model catalogue;
// the widget whose tree a reader walks there.
QWidget *reach(Stop stop, FrameFixture &f)
{
    auto &ai = f.server->data<enginedouble::AiStore>();
    for (const char *id : {"a", "b"})
        ai.seedProvider({{"id", id}, {"kind", "groq"}, {"display_name", std::string("Groq ") + id}, {"model", "llama"},
                         {"enabled", true}, {"key_required", true}, {"has_key", true}});
    f.signInAndShow(stop == Stop::aiSettings ? kit::locations::settings(3) : kit::locations::localAi());
    if (!activate(f.window))
        return nullptr;
    const bool shown = waitUntil([&] {
        if (stop == Stop::aiSettings)
            return f.page<settings::AiSettingsTab>() && f.page<settings::AiSettingsTab>()->providerCards().size() == 2;
        auto *screen = f.page<ai::LocalAiScreen>();
        return screen && !screen->enginePanel()->catalogCards().isEmpty();
    });
    return shown ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestAiAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("settings: AI") << Stop::aiSettings << "Providers and fallback order" << "AI";
        QTest::newRow("local AI") << Stop::localAi << "Local AI Engine (Ollama)"
                                  << "You are using personal API keys for certain providers.";
    }
    void roadScreens() { roadScreenCase(reach); }

    // Tab reaches every control of the page, one after the other, and comes back to where it began.
    void tabReachesEveryControl_data()
    {
        stopColumn<Stop>();
        QTest::newRow("settings: AI") << Stop::aiSettings;
        QTest::newRow("local AI") << Stop::localAi;
    }
    void tabReachesEveryControl() { tabReachesEveryControlCase(reach); }

    // Where a card repeats its buttons, each button's name says its object, so no two controls
    // a reader reaches are called the same.
    void sameButtonsSayTheirObject_data()
    {
        sameButtonsColumns<Stop>();
        QTest::newRow("settings: AI, French") << Stop::aiSettings << true;
        QTest::newRow("local AI") << Stop::localAi << false;
    }
    void sameButtonsSayTheirObject() { sameButtonsCase(reach); }

    // Each visible section title is a heading, so that a reader moving by headings finds every
    // part of the page.
    void sectionTitlesAreHeadings_data()
    {
        sectionTitlesColumns<Stop>();
        QTest::newRow("settings: AI") << Stop::aiSettings
                                      << QStringList{"Artificial intelligence", "Providers and fallback order", "Model per task", "Usage"};
        QTest::newRow("local AI") << Stop::localAi
                                  << QStringList{"Local AI & Models", "Built-in Cloud AI (Tessaryn)", "Cloud processing consent",
                                                 "Local AI Engine (Ollama)", "Installed models", "Recommended model catalog",
                                                 "llama3.2:3b", "Why use local AI?"};
    }
    void sectionTitlesAreHeadings() { sectionTitlesCase(reach); }
};

QTEST_MAIN(TestAiAccessibility)
#include "tst_ai_accessibility.moc"
