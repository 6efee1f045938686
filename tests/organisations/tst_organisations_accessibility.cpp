// The organisations as a screen reader and a keyboard meet them, on a paired device: the list
// and an organisation the user owns, named, with the focus where the user arrives, a heading
// per section, no two controls of one name and every action reached by Tab.
#include "a11y_walk.h"
#include "double_seeds.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "organisations/organisation_detail_screen.h"
#include "organisations/organisations_screen.h"
#include "shell/frame/app_frame.h"

#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { organisations, organisationDetail };

// The list of organisations, or an organisation the user owns, once their lists are shown;
// the widget whose tree a reader walks there.
QWidget *reach(Stop stop, FrameFixture &f)
{
    seedPairedDevice(*f.server);
    f.signInAndShow(stop == Stop::organisations ? kit::locations::organisations()
                                                : *kit::locations::organisation(QStringLiteral("org-1")));
    if (!activate(f.window))
        return nullptr;
    const bool shown = waitUntil([&] {
        if (stop == Stop::organisations) {
            auto *s = f.page<organisations::OrganisationsScreen>();
            return s && s->listView() && s->listView()->shown() == kit::AsyncView::Shown::Data;
        }
        auto *s = f.page<organisations::OrganisationDetailScreen>();
        return s && s->auditView() && s->auditView()->shown() == kit::AsyncView::Shown::Data
               && s->membersView()->shown() == kit::AsyncView::Shown::Data;
    }, 10000);
    return shown ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestOrganisationsAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("organisations") << Stop::organisations << "Organisations" << "Organisations";
        QTest::newRow("organisation") << Stop::organisationDetail << "Activity log" << "Leave";
    }
    void roadScreens() { roadScreenCase(reach); }

    // A heading per section, no two controls of one name, and every action reached by Tab.
    void collaborationSectionsAndKeys_data()
    {
        sectionsAndKeysColumns<Stop>();
        QTest::newRow("organisations") << Stop::organisations << QStringList{"Organisations"}
                                       << QStringList{"Join", "Create an organisation"}
                                       << QString() << QString();
        QTest::newRow("organisation") << Stop::organisationDetail << QStringList{"Members", "Activity log"}
                                      << QStringList{"Invite", "Leave", "Role of bea@example.org",
                                                     "Remove bea@example.org from the organisation"}
                                      << QString() << QString();
    }
    void collaborationSectionsAndKeys() { sectionsAndKeysCase(reach); }
};

QTEST_MAIN(TestOrganisationsAccessibility)
#include "tst_organisations_accessibility.moc"
