// The workspaces as a screen reader and a keyboard meet them, on a paired device: the list and
// a workspace with opportunities, searches and a note, named, with the focus where the user
// arrives, a heading per section, no two controls of one name, every action reached by Tab,
// and Return on a workspace opening it.
#include "a11y_walk.h"
#include "double_seeds.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"
#include "shell/frame/app_frame.h"
#include "workspaces/workspace_detail_screen.h"
#include "workspaces/workspaces_screen.h"

#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { workspaces, workspaceDetail };

// The list of workspaces, or a workspace, once shown; the widget whose tree a reader walks there.
QWidget *reach(Stop stop, FrameFixture &f)
{
    seedPairedDevice(*f.server);
    f.signInAndShow(stop == Stop::workspaces ? kit::locations::workspaces() : *kit::locations::workspace(QStringLiteral("ws-1")));
    if (!activate(f.window))
        return nullptr;
    const bool shown = waitUntil([&] {
        if (stop == Stop::workspaces) {
            auto *s = f.page<workspaces::WorkspacesScreen>();
            return s && s->listView() && s->listView()->shown() == kit::AsyncView::Shown::Data;
        }
        auto *s = f.page<workspaces::WorkspaceDetailScreen>();
        return s && s->page();
    }, 10000);
    return shown ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestWorkspacesAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("workspaces") << Stop::workspaces << "Workspaces" << "Archived";
        QTest::newRow("workspace") << Stop::workspaceDetail << "Notes" << "More actions";
    }
    void roadScreens() { roadScreenCase(reach); }

    // A heading per section, no two controls of one name, and every action reached by Tab;
    // Enter opens what a card or row leads to.
    void collaborationSectionsAndKeys_data()
    {
        sectionsAndKeysColumns<Stop>();
        QTest::newRow("workspaces") << Stop::workspaces << QStringList{"Workspaces"} << QStringList{"Archived", "New workspace"}
                                    << "Candidatures 2027" << "/workspaces/ws-1";
        QTest::newRow("workspace") << Stop::workspaceDetail << QStringList{"Candidatures 2027", "Opportunities", "Searches", "Notes"}
                                   << QStringList{"More actions", "New note", "Add a note", "Run 'Stages Douala' again", "Delete the note"}
                                   << QString() << QString();
    }
    void collaborationSectionsAndKeys() { sectionsAndKeysCase(reach); }
};

QTEST_MAIN(TestWorkspacesAccessibility)
#include "tst_workspaces_accessibility.moc"
