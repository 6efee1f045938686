// Pictures of the tracking sheet, light and dark, in its two layouts, and of the add-event
// dialog. With TSY_SCREENSHOT_DIR set (under Xvfb for real fonts) the pictures go there, for
// the documentation; otherwise into a temporary folder.
#include "tracking_fixture.h"

#include "kit/forms/form_field.h"
#include "kit/pageparts/sheet_blocks.h"
#include "kit/theme/theme.h"
#include "tracking/add_event_dialog.h"
#include "tracking/notes_card.h"

#include <QLineEdit>
#include <QtTest>

using namespace tsy;
using namespace tsy::tracking;
using namespace tsy::testing;

// Takes one picture per data row and names it after the row, so renaming a row renames its file.
// Each row sets the theme, builds a fixture of its own, waits until the content to be shown is
// there and then saves the picture; an empty path from the saving fails the row.
class TestTrackingScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void sheet_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("french");
        // The layout expected for the width: 1600 gives two columns and 1000 gives one, which also
        // makes the page longer, hence the 2500 height.
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("tracking-sheet-wide") << 1600 << 1500 << false << false << true;
        QTest::newRow("tracking-sheet-wide-dark") << 1600 << 1500 << true << true << true;
        QTest::newRow("tracking-sheet-narrow") << 1000 << 2500 << false << true << false;
        QTest::newRow("tracking-sheet-narrow-dark") << 1000 << 2500 << true << false << false;
    }
    void sheet()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        QFETCH(bool, french);
        QFETCH(bool, sideBySide);
        // Applied before the window is built, so that its widgets start out in the right colours.
        kit::ThemeManager::instance().apply(dark);
        TrackingFixture f;
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        auto *view = f.showSheet(QStringLiteral("saved-1"), width);
        QVERIFY(view);
        f.window->resize(width, height);
        // The notes load apart from the sheet; a picture taken sooner would show the card still
        // waiting.
        QTRY_COMPARE_WITH_TIMEOUT(view->notesCard()->shown(), NotesCard::Shown::notes, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(view->blocks()->sideBySide(), sideBySide, 10000);
        QTest::qWait(150);
        QVERIFY(!savePicture(f.window, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }

    void addEventDialog_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("tracking-add-event") << false;
        QTest::newRow("tracking-add-event-dark") << true;
    }
    void addEventDialog()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        TrackingFixture f;
        f.openWindow();
        // Declared after the fixture and so destroyed before it: the window, its parent, never
        // gets to delete a dialog that lives on the stack.
        AddEventDialog dialog(f.window);
        dialog.titleField()->lineEdit()->setText(QStringLiteral("Interview with the panel"));
        dialog.locationField()->lineEdit()->setText(QStringLiteral("Dakar, Plateau"));
        // Returns at once, where exec() would block the test until the dialog closed.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        QVERIFY(!savePicture(&dialog, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }
};

QTEST_MAIN(TestTrackingScreenshots)
#include "tst_tracking_screenshots.moc"
