// Pictures of the onboarding wizard's first and last steps, light and dark. With
// TSY_SCREENSHOT_DIR set (under Xvfb for real fonts) they go there, for docs/onboarding/;
// otherwise into a temporary folder.
#include "profile/onboarding_wizard.h"

#include "kit/navigation/locations.h"
#include "kit/theme/theme.h"
#include "profile_store.h"
#include "screen_fixture.h"

#include <QPushButton>
#include <QtTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::testing;

namespace {

// Stands in for the whole stored profile, so the steps have content to draw. The adjacent raw
// strings join into one JSON text, so each piece but the last must end with its comma inside the
// quotes. The top level has to stay an object, as as_object() throws on anything else.
const char kProfile[] =
    R"({"general":{"full_name":"Awa Ndiaye","country_code":"CM","city":"Douala","professional_status":"employed",)"
    R"("current_occupation":"Data analyst","experience_years":4,"summary_approved":true,)"
    R"("summary_text":"Awa Ndiaye. Currently Data analyst. Skills: Python, Data analysis."},)"
    R"("skills":[{"name":"Python","level":4,"is_primary":true},{"name":"Data analysis"}],)"
    R"("languages":[{"language_code":"fr","cefr_level":"native"},{"language_code":"en","cefr_level":"C1"}],)"
    R"("links":[{"kind":"linkedin","url":"https://www.linkedin.com/in/awa-ndiaye"}],)"
    R"("objectives":{"items":[{"objective_id":1}],"custom":[{"label":"Mentoring"}]}})";

} // namespace

class TestOnboardingScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<int>("step");
        // Steps count from zero, so 6 is the seventh. The row names double as picture names.
        QTest::addColumn<bool>("dark");
        QTest::newRow("onboarding-step1-light") << 0 << false;
        QTest::newRow("onboarding-step1-dark") << 0 << true;
        QTest::newRow("onboarding-step7-light") << 6 << false;
        QTest::newRow("onboarding-step7-dark") << 6 << true;
    }
    void pictures()
    {
        QFETCH(int, step);
        QFETCH(bool, dark);
        ScreenFixture f;
        f.signIn();
        kit::ThemeManager::instance().apply(dark);
        // Filled before the wizard is shown, because the steps are built from the profile it reads
        // on opening.
        f.server->data<enginedouble::ProfileDouble>().replace(boost::json::parse(kProfile).as_object());
        QVERIFY(f.show(kit::locations::onboarding()));
        f.window->resize(1280, 800);
        profile::OnboardingPage *page = nullptr;
        QVERIFY(waitUntil([&] { return (page = f.page<profile::OnboardingPage>()) != nullptr; }));
        // Relies on each click moving the step before it returns; nothing here waits between
        // clicks.
        while (page->step() < step)
            page->nextButton()->click();
        // Runs the event loop so that pending layout and painting are done before the picture is
        // taken.
        QTest::qWait(300);
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        // The theme manager is shared by the whole process, so light is put back. A check failing
        // earlier skips this, but the next row applies its own theme anyway.
        kit::ThemeManager::instance().apply(false);
    }
};

QTEST_MAIN(TestOnboardingScreenshots)
#include "tst_onboarding_screenshots.moc"
