// Pictures of the four automation tabs, light and dark. With TSY_SCREENSHOT_DIR set (under
// Xvfb for real fonts) they go there, for docs/automation/; otherwise into a temporary folder.
#include "automation/automation_journal_tab.h"
#include "automation/automation_overview_tab.h"
#include "automation/automation_rules_tab.h"
#include "automation/smtp_account_tab.h"

#include "kit/theme/theme.h"

#include "automation_fixture.h"

#include <QComboBox>
#include <QTest>

using namespace tsy;
using namespace tsy::automation;
using namespace tsy::testing;

// Renders each automation tab in both themes and saves one picture per data row. pictures_data()
// supplies the tab number, the theme flag and a tag, and pictures() builds a new fixture for the
// row, fills it, opens the tab and waits for loaded content before saving under that tag. The
// theme is applied before the fixture is built because the theme manager is shared by the whole
// process, and it is set back to light at the end of the row.
class TestAutomationScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Four tabs times two themes give eight rows. The tag doubles as the picture's name, so tab 1
    // with dark set is saved as automation-rules-dark. The tab numbers must agree with the switch
    // in pictures().
    void pictures_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("dark");
        for (const auto &[name, tab] : {std::pair{"overview", 0}, std::pair{"rules", 1}, std::pair{"account", 2}, std::pair{"journal", 3}})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("automation-%1-%2").arg(QLatin1String(name), dark ? QLatin1String("dark") : QLatin1String("light"))))
                    << tab << dark;
    }
    void pictures()
    {
        QFETCH(int, tab);
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        AutomationFixture f;
        const QString cv = f.addCv(QStringLiteral("CV Développeuse C++"));
        f.addCv(QStringLiteral("CV Data"));
        f.store().makeReady(cv);
        QCOMPARE(f.store().enable().status, 200);
        f.store().evaluate();
        QVERIFY(f.open(tab));
        f.window->resize(1280, 1000);
        // A page pointer can still be null while the tab is opening, so it is tested before its
        // view is read. The overview tab must also have its CV box on index 0, otherwise the
        // picture could show no CV selected.
        const bool shown = waitUntil([&] {
            switch (tab) {
            case 0: {
                auto *t = f.page<AutomationOverviewTab>();
                return t && t->view()->shown() == kit::AsyncView::Shown::Data && f.find<QComboBox>(QStringLiteral("automationCv"))
                       && f.find<QComboBox>(QStringLiteral("automationCv"))->currentIndex() == 0;
            }
            case 1:
                return f.page<AutomationRulesTab>() && f.page<AutomationRulesTab>()->view()->shown() == kit::AsyncView::Shown::Data;
            case 2:
                return f.page<SmtpAccountTab>() && f.page<SmtpAccountTab>()->view()->shown() == kit::AsyncView::Shown::Data;
            default:
                return f.page<AutomationJournalTab>() && f.page<AutomationJournalTab>()->view()->shown() == kit::AsyncView::Shown::Data;
            }
        });
        QVERIFY(shown);
        QTest::qWait(200);
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        kit::ThemeManager::instance().apply(false);
    }
};

QTEST_MAIN(TestAutomationScreenshots)
#include "tst_automation_screenshots.moc"
