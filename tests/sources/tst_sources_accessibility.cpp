// The sources screen as a screen reader and a keyboard meet it: named, with the focus where
// the user arrives and its heading; Tab through every control and icon button (the focus ring
// on each); switches named by their source; Return on the header's button, a filter chip and
// a row's switch and settings, the focus given back or kept; the icons in its search field.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "kit/navigation/locations.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/toggle_switch.h"
#include "shell/frame/app_frame.h"
#include "sources/source_row.h"
#include "sources/sources_screen.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { sources };

// The sources screen once its list is shown; the widget whose tree a reader walks there.
QWidget *reach(Stop, FrameFixture &f)
{
    f.signInAndShow(kit::locations::sources());
    if (!activate(f.window))
        return nullptr;
    const bool shown = waitUntil([&] {
        auto *s = f.page<sources::SourcesScreen>();
        return s && s->countLabel() && !s->rows().isEmpty();
    }, 10000);
    return shown ? f.window : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestSourcesAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Nothing that takes the focus is nameless, the focus is where the user arrives, and the
    // page says its heading.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("sources") << Stop::sources << "Sources" << "Add a source";
    }
    void roadScreens() { roadScreenCase(reach); }

    // Tab reaches every control of the page, one after the other, and comes back to where it began.
    void tabReachesEveryControl_data()
    {
        stopColumn<Stop>();
        QTest::newRow("sources") << Stop::sources;
    }
    void tabReachesEveryControl() { tabReachesEveryControlCase(reach); }

    // Each source's switch is a check box named "Turn on or off: " and the source's name.
    void switchesAreNamed_data()
    {
        stopColumn<Stop>();
        QTest::newRow("sources") << Stop::sources;
    }
    void switchesAreNamed()
    {
        switchesCase(reach, [](FrameFixture &f) {
            QStringList names;
            for (auto *row : f.page<sources::SourcesScreen>()->rows())
                if (row->enabledSwitch())
                    names << QStringLiteral("Turn on or off: ") + row->source().name;
            return names;
        });
    }

    // Return presses the focused button: the header's Add, a filter chip, a row's switch and
    // its settings button.
    void enterPressesTheScreensButtons_data()
    {
        stopColumn<Stop>();
        QTest::newRow("sources") << Stop::sources;
    }
    void enterPressesTheScreensButtons()
    {
        QFETCH(Stop, stop);
        FrameFixture f;
        QVERIFY(reach(stop, f));
        auto *screen = f.page<sources::SourcesScreen>();
        f.answerNextDialog(QDialog::Rejected);
        pressEnter(screen->addButton());
        QTRY_COMPARE(f.dialogs.answered(), QStringList{QStringLiteral("tsy::sources::AddSourceDialog")});
        // The dialog dismissed, its window gone, the focus is back on the button that opened it.
        QTRY_VERIFY(!QApplication::activeModalWidget() && QApplication::activeWindow() == screen->window());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->addButton()));
        pressEnter(screen->filterChips().at(4));
        QTRY_COMPARE(screen->filter(), sources::SourceFilter::failing);
        QPointer<sources::SourceRow> row = screen->rows().front();
        const QString id = row->source().id;
        pressEnter(row->enabledSwitch());
        QTRY_COMPARE(f.count("PATCH", QStringLiteral("/sources/") + id), 1);
        // Read again, the row keeps the focus on its switch.
        QTRY_VERIFY(f.count("GET", QStringLiteral("/sources")) >= 2 && screen->row(id)
                    && screen->row(id)->settingsButton()->isEnabled());
        QVERIFY(QApplication::focusWidget() == screen->row(id)->enabledSwitch());
        f.answerNextDialog(QDialog::Rejected);
        pressEnter(screen->row(id)->settingsButton());
        QTRY_COMPARE(f.dialogs.answered().size(), 2);
        QCOMPARE(f.dialogs.answered().back(), QStringLiteral("tsy::sources::SourceSettingsDialog"));
    }

    // The page's title is a heading, so that a reader moving by headings finds it.
    void sectionTitlesAreHeadings_data()
    {
        sectionTitlesColumns<Stop>();
        QTest::newRow("sources") << Stop::sources << QStringList{"Sources"};
    }
    void sectionTitlesAreHeadings() { sectionTitlesCase(reach); }

    // The icons inside line edits are no press targets a key cannot reach: each is a named
    // Tab stop or lets a press through to its field.
    void lineEditIconsAreReachableOrInert_data()
    {
        stopColumn<Stop>();
        QTest::newRow("sources") << Stop::sources;
    }
    void lineEditIconsAreReachableOrInert() { lineEditIconsCase(reach); }

    // The icon buttons of the screen and the sidebar's: each has a plain name a reader says,
    // Tab reaches it, and it shows the focus ring while it has the keyboard focus and only
    // then. Return, Enter and Space press one.
    void iconButtonsOnTheScreens_data()
    {
        stopColumn<Stop>();
        QTest::newRow("sources") << Stop::sources;
    }
    void iconButtonsOnTheScreens() { iconButtonsCase(reach); }
};

QTEST_MAIN(TestSourcesAccessibility)
#include "tst_sources_accessibility.moc"
