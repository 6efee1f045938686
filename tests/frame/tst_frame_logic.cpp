/*
 * Checks the palette, sidebar and shortcut rules as plain functions, with no window and no engine.
 * Qt Test runs each slot once for every row its "_data" twin adds, so most cases are data and the
 * slot holds just the comparison. The palette tests build their commands from the specs the
 * application declares, so a change to that table shows up here as a changed title, count or
 * position. Destinations are compared as zero-based indexes, and -1 stands for an empty optional
 * in the rows.
 */
#include "shell/frame/sidebar_destinations.h"
#include "shell/palette/palette_commands.h"

#include <QTest>

using namespace tsy::shell;
using tsy::text::AppLocalizations;
using tsy::text::Language;

namespace {

// Turns the specs of one language into palette commands. The third member stays empty because
// these tests compare titles and run no command.
std::vector<PaletteCommand> commandsFor(Language language)
{
    std::vector<PaletteCommand> commands;
    for (const auto &spec : paletteCommandSpecs({language}))
        commands.push_back({spec.title, spec.icon, {}, spec.shortcut, spec.keywords});
    return commands;
}

// Keeps the order of the commands, so comparing two lists of titles checks the ranking as well as
// the matches.
QStringList titles(const std::vector<PaletteCommand> &commands)
{
    QStringList out;
    for (const auto &c : commands)
        out << c.title;
    return out;
}

} // namespace

class TestFrameLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldForSearch_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("folded");
        // Folding is letter for letter: 25 accented letters give 25 plain ones.
        QTest::newRow("accents") << QString::fromUtf8("àâäáãçéèêëíìîïñóòôöõúùûüÿ") << "aaaaaceeeeiiiinooooouuuuy";
        QTest::newRow("capitals") << QString::fromUtf8("PARAMÈTRES") << "parametres";
        // Case is lowered, but œ and ß are not spelled out as "oe" or "ss".
        QTest::newRow("others unchanged") << QString::fromUtf8("Go to: Ctrl+1 œ ß") << QString::fromUtf8("go to: ctrl+1 œ ß");
    }
    void foldForSearch()
    {
        QFETCH(QString, input);
        QFETCH(QString, folded);
        QCOMPARE(tsy::shell::foldForSearch(input), folded);
    }

    void matching_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The query has no accent and the title has one, so both sides must be folded before they
        // are compared.
        QTest::newRow("fr without accent") << false << "parametres" << QStringList{QString::fromUtf8("Aller à : Paramètres")};
        QTest::newRow("fr capitals with accent")
            << false << QString::fromUtf8("PARAMÈTRES") << QStringList{QString::fromUtf8("Aller à : Paramètres")};
        // "sombre" is not in the English title, so this row passes only if the keywords are
        // searched too.
        QTest::newRow("en keywords") << true << "sombre" << QStringList{"Switch theme (light, dark, system)"};
        // Words are looked for one by one: "set" is found inside "Settings" and "go" before it,
        // though "set go" as a whole is not in the title.
        QTest::newRow("en two words, any order") << true << "set go" << QStringList{"Go to: Settings"};
        QTest::newRow("extra blanks") << true << "  go   set " << QStringList{"Go to: Settings"};
        // Commands such as the one on Ctrl+F do carry this text in their shortcut, yet none may be
        // returned.
        QTest::newRow("shortcuts are not searched") << true << "ctrl" << QStringList{};
        QTest::newRow("list order kept")
            << true << "search" << QStringList{"Go to: Search", "New search"};
    }
    void matching()
    {
        QFETCH(bool, english);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(matchingCommands(query, commandsFor(english ? Language::English : Language::French))), expected);
    }

    void blankQueryMatchesAll()
    {
        const auto all = commandsFor(Language::English);
        // The total is pinned: adding or removing a command means changing it here, and usually
        // the positions in commandTable.
        QCOMPARE(int(all.size()), 25);
        QCOMPARE(matchingCommands(QStringLiteral("   "), all).size(), all.size());
    }

    // Reads the specs by position, so a command inserted in the middle shifts every index after
    // it. Position 8 carries Ctrl+9 because positions start at 0 and digits at 1; position 9 has
    // no digit left and so no shortcut.
    void commandTable()
    {
        const auto specs = paletteCommandSpecs({Language::English});
        QCOMPARE(specs[8].title, QStringLiteral("Go to: Organisations"));
        QCOMPARE(specs[8].shortcut, QStringLiteral("Ctrl+9"));
        QCOMPARE(specs[8].route, QStringLiteral("/orgs"));
        QVERIFY(specs[9].shortcut.isEmpty());
        QCOMPARE(specs[13].shortcut, QStringLiteral("Ctrl+F"));
        QCOMPARE(specs[14].route, QStringLiteral("/monitors"));
        QCOMPARE(specs[17].route, QStringLiteral("/workspaces"));
        QCOMPARE(specs[18].kind, PaletteActionKind::cycleTheme);
        QCOMPARE(specs[22].route, QStringLiteral("/settings?tab=5"));
        QCOMPARE(specs[23].kind, PaletteActionKind::showShortcuts);
        QCOMPARE(specs[24].kind, PaletteActionKind::lock);
        QCOMPARE(specs[24].shortcut, QStringLiteral("Ctrl+L"));
    }

    void themeCycleComesBack()
    {
        QString mode = QStringLiteral("system");
        QStringList seen;
        // Each result is the next input: system gives light, light gives dark, and dark must lead
        // back to system.
        for (int i = 0; i < 3; ++i)
            seen << (mode = nextThemeModeName(mode));
        // The inner parentheses keep the commas of the list from being read as separate macro
        // arguments.
        QCOMPARE(seen, (QStringList{"light", "dark", "system"}));
    }

    void selectedDestination_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::newRow("exact") << "/dashboard" << 0;
        QTest::newRow("profile cv") << "/profile/cv" << 9;
        // A page below a destination keeps it selected. The 3 expected is the position in the
        // sidebar, not the 3 of the path.
        QTest::newRow("saved item") << "/saved/3" << 3;
        QTest::newRow("opportunity") << "/opportunities/1" << -1;
        QTest::newRow("packet") << "/packet/1" << -1;
        // The comparison is on the text alone: no slash is needed after "/settings" for position
        // 12 to be selected.
        QTest::newRow("plain prefix") << "/settingsx" << 12;
    }
    void selectedDestination()
    {
        QFETCH(QString, location);
        QFETCH(int, selected);
        QCOMPARE(selectedDestinationIndex(location).value_or(-1), selected);
    }

    // With false the width decides, and 1100 is the first width that stays open; with true the
    // sidebar is collapsed even at 1600.
    void collapseRule()
    {
        QVERIFY(sidebarCollapsedFor(false, 1099));
        QVERIFY(!sidebarCollapsedFor(false, 1100));
        QVERIFY(sidebarCollapsedFor(true, 1600));
    }

    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("kind"); // -1: nothing
        QTest::addColumn<int>("destination");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("ctrl+k") << int(Qt::Key_K) << ctrl << int(FrameShortcut::palette) << -1;
        QTest::newRow("ctrl+f") << int(Qt::Key_F) << ctrl << int(FrameShortcut::search) << -1;
        QTest::newRow("ctrl+shift+f") << int(Qt::Key_F) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1 << -1;
        QTest::newRow("f without ctrl") << int(Qt::Key_F) << 0 << -1 << -1;
        QTest::newRow("ctrl+1") << int(Qt::Key_1) << ctrl << int(FrameShortcut::goToDestination) << 0;
        QTest::newRow("ctrl+9") << int(Qt::Key_9) << ctrl << int(FrameShortcut::goToDestination) << 8;
        // Qt adds the keypad modifier to digits typed there; it must be ignored, or the keypad
        // would not navigate.
        QTest::newRow("ctrl+keypad 9") << int(Qt::Key_9) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                       << int(FrameShortcut::goToDestination) << 8;
        // Digits 1 to 9 map to positions 0 to 8, so 0 has no destination.
        QTest::newRow("ctrl+0") << int(Qt::Key_0) << ctrl << -1 << -1;
        QTest::newRow("ctrl+l") << int(Qt::Key_L) << ctrl << int(FrameShortcut::lock) << -1;
        QTest::newRow("f1") << int(Qt::Key_F1) << 0 << int(FrameShortcut::help) << -1;
        QTest::newRow("ctrl+f1") << int(Qt::Key_F1) << ctrl << -1 << -1;
        QTest::newRow("ctrl+/") << int(Qt::Key_Slash) << ctrl << int(FrameShortcut::help) << -1;
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, kind);
        QFETCH(int, destination);
        const auto got = frameShortcutFor(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(got ? int(got->kind) : -1, kind);
        // The destination has a meaning for this kind alone; the -1 in the other rows is not
        // compared.
        if (got && got->kind == FrameShortcut::goToDestination)
            QCOMPARE(got->destination, destination);
    }
};

QTEST_GUILESS_MAIN(TestFrameLogic)
#include "tst_frame_logic.moc"
