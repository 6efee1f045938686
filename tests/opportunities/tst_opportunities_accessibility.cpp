// An opportunity's detail as a screen reader and a keyboard meet it, reached by the router and
// opened over the dashboard: named, with the focus where the user arrives and its heading;
// opened over another page, its Back button named too.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "kit/navigation/push_over.h"
#include "opportunities/opportunity_detail_screen.h"
#include "shell/frame/app_frame.h"

#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { opportunityDetail, pushedDetail };

// The detail of an opportunity, gone to from the dashboard or opened over it; the widget
// whose tree a reader walks there.
QWidget *reach(Stop stop, FrameFixture &f)
{
    f.signInAndShow(kit::locations::dashboard());
    if (!activate(f.window))
        return nullptr;
    if (stop == Stop::pushedDetail)
        kit::pushOver(*f.container, kit::locations::opportunity(QStringLiteral("opp-001")));
    else
        f.router()->go(QStringLiteral("/opportunities/opp-001"));
    const bool shown = waitUntil([&] {
        auto *s = f.page<opportunities::OpportunityDetailScreen>();
        return s && s->detailView() && (stop != Stop::pushedDetail || backShown(f));
    }, 10000);
    return shown ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestOpportunitiesAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("opportunity detail") << Stop::opportunityDetail << "Overview" << "View tracking";
        // Back comes first on a pushed page, but the arrival starts on the page's own first control.
        QTest::newRow("opportunity detail pushed") << Stop::pushedDetail << "Overview" << "View tracking";
    }
    void roadScreens()
    {
        roadScreenCase(reach, [](Stop stop, FrameFixture &f, QWidget *) {
            if (stop == Stop::pushedDetail)
                verifyBackIsNamed(f);
        });
    }
};

QTEST_MAIN(TestOpportunitiesAccessibility)
#include "tst_opportunities_accessibility.moc"
