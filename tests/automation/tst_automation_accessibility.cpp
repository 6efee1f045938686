// The automation screen as a screen reader and a keyboard meet it, on each of its tabs reached
// from the tab bar by the arrows: named, with the focus where the user arrives and its
// heading, and every control reached by Tab.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "automation/automation_journal_tab.h"
#include "automation/automation_overview_tab.h"
#include "automation/automation_rules_tab.h"
#include "automation/automation_screen.h"
#include "automation/smtp_account_tab.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "shell/frame/app_frame.h"

#include <QTabBar>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

// In the order of the screen's tabs.
enum class Stop { automationOverview, automationRules, automationAccount, automationJournal };

// The automation screen on one of its tabs, reached as a keyboard user does: the tab bar,
// then the arrows; once the tab's content is shown.
QWidget *reach(Stop stop, FrameFixture &f)
{
    f.signInAndShow(kit::locations::automation());
    if (!activate(f.window))
        return nullptr;
    auto *screen = f.page<automation::AutomationScreen>();
    const auto shown = [](kit::AsyncView *view) { return view && view->shown() == kit::AsyncView::Shown::Data; };
    if (!screen || !waitUntil([&] { auto *t = f.page<automation::AutomationOverviewTab>(); return t && shown(t->view()); }, 10000))
        return nullptr;
    const int tab = int(stop) - int(Stop::automationOverview);
    if (tab == 0)
        return f.window;
    screen->tabBar()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < tab; ++i)
        QTest::keyClick(screen->tabBar(), Qt::Key_Right);
    const bool ready = waitUntil([&] {
        switch (stop) {
        case Stop::automationRules: {
            auto *t = f.page<automation::AutomationRulesTab>();
            return t && shown(t->view());
        }
        case Stop::automationAccount: {
            auto *t = f.page<automation::SmtpAccountTab>();
            return t && shown(t->view());
        }
        default: {
            auto *t = f.page<automation::AutomationJournalTab>();
            return t && shown(t->view());
        }
        }
    }, 10000);
    return ready ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestAutomationAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Each tab: nothing that takes the focus is nameless, the focus is where the user arrives,
    // and the page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("automation overview") << Stop::automationOverview << "Requirements to activate" << "Emergency Stop";
        QTest::newRow("automation rules") << Stop::automationRules << "Targeting criteria" << "Criteria and limits";
        QTest::newRow("automation account") << Stop::automationAccount << "Email account (SMTP)" << "E-mail account";
        QTest::newRow("automation journal") << Stop::automationJournal << "Automatic Applications" << "Journal";
    }
    void roadScreens() { roadScreenCase(reach); }

    // On each tab, Tab reaches every control of the page, one after the other, and comes back
    // to where it began.
    void tabReachesEveryControl_data()
    {
        stopColumn<Stop>();
        QTest::newRow("automation overview") << Stop::automationOverview;
        QTest::newRow("automation rules") << Stop::automationRules;
        QTest::newRow("automation account") << Stop::automationAccount;
        QTest::newRow("automation journal") << Stop::automationJournal;
    }
    void tabReachesEveryControl() { tabReachesEveryControlCase(reach); }
};

QTEST_MAIN(TestAutomationAccessibility)
#include "tst_automation_accessibility.moc"
