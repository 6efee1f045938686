// The settings as a screen reader and a keyboard meet them: each tab's sections headed, its
// controls named in plain text and every one reached by Tab; About with the focus where the
// user arrives; the account tab's buttons named apart.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "settings/account_security_tab.h"
#include "settings/updates_section.h"
#include "shell/frame/app_frame.h"

#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { about };

// The About tab once the engine's answers are shown (the Updates card's buttons); the widget
// whose tree a reader walks there.
QWidget *reach(Stop, FrameFixture &f)
{
    f.signInAndShow(kit::locations::settings(7));
    if (!activate(f.window))
        return nullptr;
    const bool shown = waitUntil([&] {
        return f.page<settings::UpdatesSection>() && f.page<settings::UpdatesSection>()->checkButton();
    });
    return shown ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestSettingsAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("about") << Stop::about << "Updates" << "About";
    }
    void roadScreens() { roadScreenCase(reach); }

    void accountSecurityButtonsAndSections()
    {
        FrameFixture f;
        f.signInAndShow(kit::locations::settings(0));
        QVERIFY(activate(f.window));
        QTRY_VERIFY_WITH_TIMEOUT(f.page<settings::AccountSecurityTab>(), 10000);
        auto *tab = f.page<settings::AccountSecurityTab>();
        verifySectionsHeadedAndNamedApart(tab, {"Profile", "Language & appearance", "Security", "Danger zone"});
    }

    // Each settings tab as a reader and a keyboard meet it: its section titles are headings,
    // nothing that takes the focus is nameless or described in markup, and Tab reaches every
    // control of the tab and comes back where it began.
    void settingsTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("account & security") << 0 << QStringList{"Profile", "Language & appearance", "Security", "Danger zone"};
        QTest::newRow("preferences") << 1 << QStringList{"Notifications", "Tracking and start-up", "Score weighting", "Network"};
        QTest::newRow("privacy") << 2 << QStringList{"Stored data", "Data sent to third parties", "Consents", "Portability",
                                                     "Selective erasure"};
        QTest::newRow("backups") << 5 << QStringList{"Backups", "History"};
        QTest::newRow("maintenance") << 6 << QStringList{"Storage used", "Tools"};
        QTest::newRow("about") << 7 << QStringList{"Updates", "Publisher & author", "Licence"};
    }
    void settingsTabs()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, sections);
        FrameFixture f;
        f.signInAndShow(kit::locations::settings(tab));
        QVERIFY(activate(f.window));
        QWidget *page = f.router()->currentPage();
        QVERIFY(page);
        verifyHeadingsShown(f.window, sections);
        if (QTest::currentTestFailed())
            return;
        const QStringList unnamed = unnamedFocusables(f.window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        const QStringList marked = describedInMarkup(f.window);
        QVERIFY2(marked.isEmpty(), qPrintable(marked.join(QStringLiteral(", "))));
        verifyTabReachesEveryControl(page, f.window, 3);
    }
};

QTEST_MAIN(TestSettingsAccessibility)
#include "tst_settings_accessibility.moc"
