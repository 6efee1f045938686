// Pictures of the organisations and workspaces, light and dark, with a paired device: the
// list of organisations, one the user owns, the workspaces, and a workspace with its
// opportunities, searches and notes. With TSY_SCREENSHOT_DIR set (under Xvfb for real
// fonts) they go there, for docs/collaboration/; otherwise into a temporary folder.
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"

#include "workspaces_fixture.h"

#include <QTest>

using namespace tsy;
using namespace tsy::testing;

class TestCollaborationScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("organisations-%s", theme) << kit::locations::organisations() << dark;
            QTest::addRow("organisation-%s", theme) << *kit::locations::organisation(QStringLiteral("org-1")) << dark;
            QTest::addRow("workspaces-%s", theme) << kit::locations::workspaces() << dark;
            QTest::addRow("workspace-%s", theme) << *kit::locations::workspace(QStringLiteral("ws-1")) << dark;
        }
    }
    void pictures()
    {
        QFETCH(QString, location);
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        WorkspacesFixture f;
        QVERIFY(f.openPaired(location));
        f.window->resize(1280, location.contains(QLatin1String("ws-1")) ? 1700 : 1000);
        QVERIFY(waitUntil([&] {
            QWidget *page = f.router()->currentPage();
            if (!page || !page->findChildren<kit::LoadingState *>().isEmpty())
                return false;
            if (auto *d = f.detail())
                return d->page() != nullptr;
            if (auto *o = f.OrgsFixture::detail())
                return o->auditView() && o->auditView()->shown() == kit::AsyncView::Shown::Data;
            return true;
        }, WorkspacesFixture::kPatience));
        QTest::qWait(200);
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        kit::ThemeManager::instance().apply(false);
    }
};

QTEST_MAIN(TestCollaborationScreenshots)
#include "tst_collaboration_screenshots.moc"
