// Pictures of the draft editor with its warnings and of the packet page, light and dark.
// With TSY_SCREENSHOT_DIR set (under Xvfb for real fonts) the pictures go there, for the
// documentation; otherwise into a temporary folder.
#include "drafts_fixture.h"

#include "kit/theme/theme.h"

#include <QtTest>

using namespace tsy;
using namespace tsy::tracking;
using namespace tsy::testing;

namespace json = boost::json;

// Qt Test runs each slot once per row of its _data function. A row applies its theme, fills a
// fresh fixture with one draft, opens the view and saves a picture named after the row's tag, so
// renaming a row renames its picture. No pixels are compared: a changed look still passes as long
// as savePicture returns something non-empty.
class TestPacketScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void editor_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("draft-editor") << false;
        QTest::newRow("draft-editor-dark") << true;
    }
    void editor()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        DraftsFixture f;
        f.makeDraft(QStringLiteral("saved-1"), true);
        QVERIFY(f.showSheet(QStringLiteral("saved-1"), 1400));
        f.window->resize(1400, 1000);
        auto *editor = f.openFirstDraft();
        QVERIFY(editor);
        // Keeps the event loop running so that pending resize and paint events are handled before
        // the picture.
        QTest::qWait(150);
        QVERIFY(!savePicture(editor, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }

    void packet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("french");
        QTest::newRow("packet") << false << false;
        // Dark and French change together: two pictures cover both themes and both languages.
        QTest::newRow("packet-dark") << true << true;
    }
    void packet()
    {
        QFETCH(bool, dark);
        QFETCH(bool, french);
        kit::ThemeManager::instance().apply(dark);
        DraftsFixture f;
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        f.makeDraft(QStringLiteral("saved-1"), true);
        // Set before showPacket, so the page opens on a cv with one integrity issue.
        f.packets().setKeys(json::object{{"cv", json::object{{"integrity_ok", false}, {"integrity_issues", json::array{"Team lead at Acme (2021–2023)"}}}}});
        auto *view = f.showPacket(QStringLiteral("saved-1"), 1280);
        QVERIFY(view);
        f.window->resize(1280, 2300);
        QTest::qWait(150);
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        // The language lives in a shared instance that outlasts the row.
        text::Localization::instance().setLanguage(text::Language::English);
    }
};

QTEST_MAIN(TestPacketScreenshots)
#include "tst_packet_screenshots.moc"
