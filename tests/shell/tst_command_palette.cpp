/*
 * Drives the command palette with synthetic keys and clicks and checks what it highlights,
 * matches, chooses and runs. Two tests put a palette built from numbered dummy commands on a bare
 * window, which isolates its own behaviour; the rest sign in to a full frame, open the palette
 * with Ctrl+K and watch the location or the stored theme. In a frame, a command takes effect after
 * the palette closes, so those tests poll for the outcome instead of reading it right after the
 * key.
 */
#include "frame_fixture.h"

#include "shell/palette/command_palette.h"
#include "kit/theme/contrast.h"
#include "kit/theme/theme.h"

#include <QLineEdit>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

// The palette of the running frame, once it is open.
shell::CommandPalette *openPalette(QWidget *window)
{
    // The key goes to whichever widget has the focus, so a window must be active with a focused
    // widget before this is called.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    shell::CommandPalette *palette = nullptr;
    // The search is repeated on each poll because the palette may not exist yet. The wait's own
    // result is dropped: if no palette ever turns up the caller gets null, hence the check after
    // most calls.
    waitUntil([&] {
        palette = window->findChild<shell::CommandPalette *>();
        return palette && palette->isVisible();
    });
    return palette;
}

// The commands capture this object's address, so it must outlive them and stay where it is; the
// tests declare it before the window that owns the palette, and so it is destroyed last.
struct Recorded {
    QStringList ran;
    std::vector<shell::PaletteCommand> commands(int count)
    {
        std::vector<shell::PaletteCommand> out;
        for (int i = 0; i < count; ++i) {
            const QString title = QStringLiteral("Command %1").arg(i);
            out.push_back({title, kit::icons::search, [this, title] { ran << title; }, {}, {}});
        }
        return out;
    }
};

} // namespace

class TestCommandPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // With five rows, Up from row 0 wraps to row 4 and Down from row 4 wraps back to 0.
    void arrowsWrapAndTypingResets()
    {
        Recorded r;
        QWidget window;
        window.resize(900, 700);
        window.show();
        auto *palette = new shell::CommandPalette(r.commands(5), &window);
        palette->open();
        QCOMPARE(palette->highlighted(), 0);
        QTest::keyClick(palette->field(), Qt::Key_Up);
        QCOMPARE(palette->highlighted(), 4);
        QTest::keyClick(palette->field(), Qt::Key_Down);
        QCOMPARE(palette->highlighted(), 0);
        QTest::keyClick(palette->field(), Qt::Key_Down);
        QTest::keyClick(palette->field(), Qt::Key_Down);
        QCOMPARE(palette->highlighted(), 2);
        // Moves the highlight off row 2 by typing alone: "comm" begins every title, so row 2 is
        // still a match and the return to 0 comes from the edit. One Down then makes Return choose
        // "Command 1".
        QTest::keyClicks(palette->field(), QStringLiteral("comm"));
        QCOMPARE(palette->highlighted(), 0);
        QTest::keyClick(palette->field(), Qt::Key_Down);
        QTest::keyClick(palette->field(), Qt::Key_Return);
        QVERIFY(palette->chosen().has_value());
        QCOMPARE(palette->chosen()->title, QStringLiteral("Command 1"));
        QVERIFY(r.ran.isEmpty()); // the dialog only chooses; showCommandPalette runs it
        delete palette;
    }

    // The highlighted row, as painted, stands out from the panel in both themes.
    void highlightStandsOutOnThePanel_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void highlightStandsOutOnThePanel()
    {
        QFETCH(bool, dark);
        // The helper itself: black on white is 21:1, the same colour 1:1.
        QCOMPARE(kit::contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(kit::contrastRatio(QColor("#E8EDF4"), QColor("#E8EDF4")), 1.0);
        // Two near-identical greys must score close to 1, so that a faint highlight could not pass
        // the 3.0 threshold below.
        QVERIFY(kit::contrastRatio(QColor("#DFE4EC"), QColor("#E8EDF4")) < 1.1);

        // Applied before the palette is built, so that it is created and painted under the theme
        // being tested.
        kit::ThemeManager::instance().apply(dark);
        Recorded r;
        QWidget window;
        window.resize(900, 700);
        window.show();
        auto *palette = new shell::CommandPalette(r.commands(3), &window);
        palette->open();
        auto *panel = palette->findChild<QFrame *>(QStringLiteral("palettePanel"));
        QVERIFY(panel);
        const auto rows = palette->findChildren<QFrame *>(QStringLiteral("paletteRow"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(palette->highlighted(), 0);
        const QImage image = panel->grab().toImage();
        const auto backgroundOf = [&](QWidget *row) {
            // The image's origin is the panel's corner, so the row's point is mapped to the panel
            // first. It lies 6 px in from the row's left edge, at mid-height.
            return image.pixelColor(row->mapTo(panel, QPoint(6, row->height() / 2)));
        };
        const QColor panelColor = image.pixelColor(4, image.height() / 2);
        QCOMPARE(backgroundOf(rows[1]), panelColor); // a plain row shows the panel
        const double ratio = kit::contrastRatio(backgroundOf(rows[0]), panelColor);
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("highlight contrast %1:1").arg(ratio, 0, 'f', 2)));
        delete palette;
        // The theme manager is one instance for the whole process; light is put back for the tests
        // that follow.
        kit::ThemeManager::instance().apply(false);
    }

    void shortcutTextMatchesNothing()
    {
        FrameFixture f;
        f.signInAndShow();
        auto *palette = openPalette(f.window);
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("ctrl"));
        QVERIFY(palette->matches().empty());
        QVERIFY(palette->emptyLabel()->isVisible());
        QCOMPARE(palette->emptyLabel()->text(), QStringLiteral("No matching command."));
        QTest::keyClick(palette->field(), Qt::Key_Down); // nothing to move
        QTest::keyClick(palette->field(), Qt::Key_Return);
        // Lets the event loop run, so that a close or a navigation wrongly queued by Return would
        // have happened before the two checks.
        QTest::qWait(20);
        QVERIFY(palette->isVisible());
        QCOMPARE(f.location(), QStringLiteral("/dashboard"));
    }

    void escapeRunsNothing()
    {
        FrameFixture f;
        f.signInAndShow();
        auto *palette = openPalette(f.window);
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("orga"));
        QTest::keyClick(palette->field(), Qt::Key_Escape);
        // Waits for the palette to be destroyed, not just hidden, before checking that the
        // location has not moved.
        QVERIFY(waitUntil([&] { return f.window->findChild<shell::CommandPalette *>() == nullptr; }));
        QCOMPARE(f.location(), QStringLiteral("/dashboard"));
    }

    void enterAndClickRunAfterClosing()
    {
        FrameFixture f;
        f.signInAndShow();
        auto *palette = openPalette(f.window);
        QTest::keyClicks(palette->field(), QStringLiteral("go set"));
        // A single match leaves no doubt about which command Return runs.
        QCOMPARE(int(palette->matches().size()), 1);
        QTest::keyClick(palette->field(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return f.location() == QStringLiteral("/settings"); }));
        // The new location can be reached before the closed palette is deleted, so a hidden one is
        // accepted too.
        QVERIFY(f.window->findChild<shell::CommandPalette *>() == nullptr || !f.window->findChild<shell::CommandPalette *>()->isVisible());

        palette = openPalette(f.window);
        QTest::keyClicks(palette->field(), QStringLiteral("new monitor"));
        QTest::mouseClick(palette->rowAt(0), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return f.location() == QStringLiteral("/monitors"); }));
    }

    // Runs the same command three times from the system mode. The expected order is light, dark,
    // system, so the third step ends where the cycle began.
    void themeCycleStoresEachStep()
    {
        FrameFixture f;
        f.signInAndShow();
        QCOMPARE(f.settings().themeMode, kit::ThemeMode::system);
        QList<kit::ThemeMode> seen;
        for (int i = 0; i < 3; ++i) {
            auto *palette = openPalette(f.window);
            QVERIFY(palette);
            QTest::keyClicks(palette->field(), QStringLiteral("sombre"));
            QTest::keyClick(palette->field(), Qt::Key_Return);
            const auto before = seen.size();
            // The mode is read once the palette is gone, which also keeps the next round from
            // finding the old one. The predicate appends as it succeeds, so the size check after
            // it proves that it succeeded exactly once.
            QVERIFY(waitUntil([&] {
                if (f.window->findChild<shell::CommandPalette *>())
                    return false;
                seen << f.settings().themeMode;
                return true;
            }));
            QCOMPARE(seen.size(), before + 1);
            // Stored at each step: a restart reads it back.
            cells::Container again;
            const QString prefs = f.dir.filePath(QStringLiteral("preferences.json"));
            // A new container holds no settings in memory, so pointing it at the fixture's file
            // makes the read show what was written to disk.
            again.overrideWith(kit::preferencesFileProvider, [prefs](cells::Ref) { return prefs; });
            QCOMPARE(again.read(kit::settingsProvider).themeMode, seen.last());
        }
        QCOMPARE(seen, (QList<kit::ThemeMode>{kit::ThemeMode::light, kit::ThemeMode::dark, kit::ThemeMode::system}));
    }
};

// Supplies a main() with a QApplication, which widgets need. The .moc include below it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCommandPalette)
#include "tst_command_palette.moc"
