// Help & services as a screen reader and a keyboard meet it: named, with the focus where the
// user arrives and a heading per section.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "help/help_screen.h"
#include "kit/navigation/locations.h"
#include "shell/frame/app_frame.h"

#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { help };

// Help & services once the engine's answers are shown (the request form); the widget whose
// tree a reader walks there.
QWidget *reach(Stop, FrameFixture &f)
{
    f.signInAndShow(kit::locations::help());
    if (!activate(f.window))
        return nullptr;
    const bool shown = waitUntil([&] { return f.page<help::HelpScreen>() && f.page<help::HelpScreen>()->form(); });
    return shown ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestHelpAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("help") << Stop::help << "Help & services" << "Help & services";
    }
    void roadScreens() { roadScreenCase(reach); }

    // Each visible section title is a heading, so that a reader moving by headings finds every
    // part of the page.
    void sectionTitlesAreHeadings_data()
    {
        sectionTitlesColumns<Stop>();
        QTest::newRow("help") << Stop::help << QStringList{"Help & services", "New request", "Your requests"};
    }
    void sectionTitlesAreHeadings() { sectionTitlesCase(reach); }
};

QTEST_MAIN(TestHelpAccessibility)
#include "tst_help_accessibility.moc"
