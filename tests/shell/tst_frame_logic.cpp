/*
 * Checks the decision functions behind the application frame: the palette's text search, the fixed
 * tables of destinations, commands and shortcut help, and the rules that turn keys, widths and
 * locations into an action or an index. Table-driven tests come in pairs, a slot ending in _data
 * filling the rows and the slot of the same name running once per row. The functions get the
 * language, key or location as arguments, so no window is built and no test depends on another.
 * Optional answers are flattened to -1, which lets "nothing" stand in an int column.
 */
#include "shell/frame/sidebar_destinations.h"
#include "shell/palette/palette_commands.h"

#include <QTest>

using namespace tsy::shell;
using tsy::text::AppLocalizations;
using tsy::text::Language;

namespace {

// Turns the specs of one language into the commands the search works on, in the same order. The
// third member stays empty because the tests only compare titles and sizes and never run a
// command.
std::vector<PaletteCommand> commandsFor(Language language)
{
    std::vector<PaletteCommand> commands;
    // The shortcut is copied along with the keywords on purpose: without it the row "shortcuts are
    // not searched" would pass merely because there was nothing to find.
    for (const auto &spec : paletteCommandSpecs({language}))
        commands.push_back({spec.title, spec.icon, {}, spec.shortcut, spec.keywords});
    return commands;
}

// Keeps order and duplicates, so comparing two of these lists checks which commands matched and
// also in what order they came.
QStringList titles(const std::vector<PaletteCommand> &commands)
{
    QStringList out;
    for (const auto &c : commands)
        out << c.title;
    return out;
}

} // namespace

// QTest runs the private slots in the order declared and pairs data with test by name alone, so a
// slot and its _data partner must be renamed together. A failing QCOMPARE or QVERIFY leaves the
// slot at once; the table tests rely on this when they check a size before indexing by it.
class TestFrameLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldForSearch_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("folded");
        // Each accented letter becomes one base letter: five forms of a, one c, four e, four i,
        // one n, five o, four u and one y give the 25 letters expected.
        QTest::newRow("accents") << QString::fromUtf8("àâäáãçéèêëíìîïñóòôöõúùûüÿ") << "aaaaaceeeeiiiinooooouuuuy";
        QTest::newRow("capitals") << QString::fromUtf8("PARAMÈTRES") << "parametres";
        // Folding lowers the case and strips accents but does not spell letters out: œ does not
        // become "oe", nor ß "ss", and digits and punctuation pass through.
        QTest::newRow("others unchanged") << QString::fromUtf8("Go to: Ctrl+1 œ ß") << QString::fromUtf8("go to: ctrl+1 œ ß");
    }
    void foldForSearch()
    {
        QFETCH(QString, input);
        QFETCH(QString, folded);
        // The namespace is spelled out because this slot has the same name as the function and
        // would hide it.
        QCOMPARE(tsy::shell::foldForSearch(input), folded);
    }

    void matching_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fr without accent") << false << "parametres" << QStringList{QString::fromUtf8("Aller à : Paramètres")};
        QTest::newRow("fr capitals with accent")
            << false << QString::fromUtf8("PARAMÈTRES") << QStringList{QString::fromUtf8("Aller à : Paramètres")};
        // The English title has no "sombre"; the command is found through its keywords, which hold
        // French and English words whatever the language.
        QTest::newRow("en keywords") << true << "sombre" << QStringList{"Switch theme (light, dark, system)"};
        // Words are looked for separately and all must be found: "set" is in "Settings" and "go"
        // in "Go to". The other "Go to" titles lack "set" and drop out.
        QTest::newRow("en two words, any order") << true << "set go" << QStringList{"Go to: Settings"};
        QTest::newRow("extra blanks") << true << "  go   set " << QStringList{"Go to: Settings"};
        QTest::newRow("shortcuts are not searched") << true << "ctrl" << QStringList{};
        // The result follows the command table, with no ranking: "Go to: Search" stands at index 1
        // and "New search" at 13.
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
        QCOMPARE(int(all.size()), 25);
        // Three blanks hold no word to look for, so nothing can be filtered out and the 25
        // commands come back.
        QCOMPARE(matchingCommands(QStringLiteral("   "), all).size(), all.size());
    }

    // The exact texts of both languages, the routes and the shortcuts, row by row.
    void destinationTable()
    {
        // Columns are route, French label, English label. The order matters as much as the text,
        // since other tests expect positions in this table: "/dashboard" is 0, "/profile" 9 and
        // "/settings" 12.
        const QStringList expected[] = {
            {"/dashboard", "Tableau de bord", "Dashboard"},       {"/search", "Recherche", "Search"},
            {"/cv", "Mon CV", "My CV"},                           {"/saved", "Sauvegardées", "Saved"},
            {"/automation", "Candidatures auto", "Auto applications"}, {"/monitors", "Veilles", "Monitors"},
            {"/workspaces", "Espaces", "Workspaces"},             {"/sources", "Sources", "Sources"},
            {"/orgs", "Organisations", "Organisations"},          {"/profile", "Mon profil", "My profile"},
            {"/ai", "IA locale", "Local AI"},                     {"/help", "Aide & services", "Help & services"},
            {"/settings", "Paramètres", "Settings"},
        };
        const auto fr = sidebarDestinations({Language::French});
        const auto en = sidebarDestinations({Language::English});
        // The counts come first because the loop indexes both lists and the expected rows by the
        // same i; a shorter or longer list must stop the test before that.
        QCOMPARE(int(fr.size()), 13);
        QCOMPARE(int(en.size()), 13);
        for (std::size_t i = 0; i < fr.size(); ++i) {
            QCOMPARE(fr[i].route, expected[i][0]);
            QCOMPARE(en[i].route, expected[i][0]);
            QCOMPARE(fr[i].label, expected[i][1]);
            QCOMPARE(en[i].label, expected[i][2]);
        }
    }

    void commandTable()
    {
        // Texts are held as UTF-8 bytes, so they go through fromUtf8 before a comparison; the
        // accents and "à" would not survive a Latin-1 reading.
        struct Row {
            const char *fr, *en, *shortcut, *keywords;
            PaletteActionKind kind;
            const char *route;
        };
        const auto nav = PaletteActionKind::navigate;
        // The first thirteen rows repeat the sidebar's destinations in its order, and the first
        // nine of them carry Ctrl+1 to Ctrl+9. A destination moved in the sidebar therefore has to
        // move here too, with the digits dealt out again.
        const Row rows[] = {
            {"Aller à : Tableau de bord", "Go to: Dashboard", "Ctrl+1", "", nav, "/dashboard"},
            {"Aller à : Recherche", "Go to: Search", "Ctrl+2", "", nav, "/search"},
            {"Aller à : Mon CV", "Go to: My CV", "Ctrl+3", "", nav, "/cv"},
            {"Aller à : Sauvegardées", "Go to: Saved", "Ctrl+4", "", nav, "/saved"},
            {"Aller à : Candidatures auto", "Go to: Auto applications", "Ctrl+5", "", nav, "/automation"},
            {"Aller à : Veilles", "Go to: Monitors", "Ctrl+6", "", nav, "/monitors"},
            {"Aller à : Espaces", "Go to: Workspaces", "Ctrl+7", "", nav, "/workspaces"},
            {"Aller à : Sources", "Go to: Sources", "Ctrl+8", "", nav, "/sources"},
            {"Aller à : Organisations", "Go to: Organisations", "Ctrl+9", "", nav, "/orgs"},
            {"Aller à : Mon profil", "Go to: My profile", "", "", nav, "/profile"},
            {"Aller à : IA locale", "Go to: Local AI", "", "", nav, "/ai"},
            {"Aller à : Aide & services", "Go to: Help & services", "", "", nav, "/help"},
            {"Aller à : Paramètres", "Go to: Settings", "", "", nav, "/settings"},
            {"Nouvelle recherche", "New search", "Ctrl+F", "", nav, "/search"},
            {"Nouvelle veille", "New monitor", "", "", nav, "/monitors"},
            {"Ajouter une source", "Add a source", "", "", nav, "/sources"},
            {"Importer un CV", "Import a CV", "", "", nav, "/profile/cv"},
            {"Nouvel espace", "New workspace", "", "", nav, "/workspaces"},
            {"Changer de thème (clair, sombre, système)", "Switch theme (light, dark, system)", "",
             "theme sombre dark clair light", PaletteActionKind::cycleTheme, ""},
            {"Confidentialité", "Privacy", "", "", nav, "/settings?tab=2"},
            {"IA", "AI", "", "", nav, "/settings?tab=3"},
            {"Synchronisation", "Sync", "", "", nav, "/settings?tab=4"},
            {"Sauvegardes", "Backups", "", "", nav, "/settings?tab=5"},
            {"Raccourcis clavier", "Keyboard shortcuts", "F1", "", PaletteActionKind::showShortcuts, ""},
            {"Verrouiller", "Lock", "Ctrl+L", "", PaletteActionKind::lock, ""},
        };
        const auto fr = paletteCommandSpecs({Language::French});
        const auto en = paletteCommandSpecs({Language::English});
        QCOMPARE(int(fr.size()), 25);
        QCOMPARE(int(en.size()), 25);
        for (std::size_t i = 0; i < fr.size(); ++i) {
            const auto &row = rows[i];
            QCOMPARE(fr[i].title, QString::fromUtf8(row.fr));
            QCOMPARE(en[i].title, QString::fromUtf8(row.en));
            // Only the title depends on the language. Shortcut, keywords, kind and route are
            // checked against the same row for both.
            for (const auto *spec : {&fr[i], &en[i]}) {
                QCOMPARE(spec->shortcut, QString::fromUtf8(row.shortcut));
                QCOMPARE(spec->keywords, QString::fromUtf8(row.keywords));
                QCOMPARE(spec->kind, row.kind);
                // A route means something for navigation alone. The empty route in the theme,
                // shortcut help and lock rows fills the column and is not an expectation.
                if (row.kind == nav)
                    QCOMPARE(spec->route, QString::fromUtf8(row.route));
            }
        }
    }

    void shortcutHelpTable()
    {
        const QStringList expected[] = {
            {"Ctrl+K", "Palette de commandes", "Command palette"},
            {"Ctrl+F", "Nouvelle recherche", "New search"},
            {"Ctrl+1 … Ctrl+8", "Aller à une section du menu", "Go to a menu section"},
            {"Ctrl+L", "Verrouiller", "Lock"},
            {"F1 · Ctrl+/", "Afficher cette aide", "Show this help"},
            {"Alt+←", "Revenir à la page précédente", "Back to the previous page"},
            {"Échap", "Fermer une fenêtre de dialogue", "Close a dialog"},
        };
        const auto fr = shortcutHelpRows({Language::French});
        const auto en = shortcutHelpRows({Language::English});
        QCOMPARE(int(fr.size()), 7);
        QCOMPARE(int(en.size()), 7);
        // Descriptions are compared per language, while the key names are shared by both except in
        // the last row, index 6.
        for (std::size_t i = 0; i < fr.size(); ++i) {
            QCOMPARE(fr[i].keys, expected[i][0]);
            // The names of keys follow the language where they differ ("Échap" / "Esc").
            QCOMPARE(en[i].keys, i == 6 ? QStringLiteral("Esc") : expected[i][0]);
            QCOMPARE(fr[i].description, expected[i][1]);
            QCOMPARE(en[i].description, expected[i][2]);
        }
    }

    void themeCycleComesBack()
    {
        QString mode = QStringLiteral("system");
        QStringList seen;
        // Each answer is fed back as the next question: system gives light, light gives dark, dark
        // gives system. Three steps visit each mode once and end where they began.
        for (int i = 0; i < 3; ++i)
            seen << (mode = nextThemeModeName(mode));
        QCOMPARE(seen, (QStringList{"light", "dark", "system"}));
    }

    void selectedDestination_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::newRow("exact") << "/dashboard" << 0;
        // A page below a destination selects that destination, so "/profile/cv" lights entry 9
        // although it has no entry of its own.
        QTest::newRow("profile cv") << "/profile/cv" << 9;
        QTest::newRow("saved item") << "/saved/3" << 3;
        QTest::newRow("opportunity") << "/opportunities/1" << -1;
        QTest::newRow("packet") << "/packet/1" << -1;
        // The comparison is by leading text and not by whole path segments: "/settingsx" begins
        // with "/settings" and so selects entry 12.
        QTest::newRow("plain prefix") << "/settingsx" << 12;
    }
    void selectedDestination()
    {
        QFETCH(QString, location);
        QFETCH(int, selected);
        QCOMPARE(selectedDestinationIndex(location).value_or(-1), selected);
    }

    void collapseRule()
    {
        // The limit is 1100 and belongs to the expanded side: 1099 collapses, 1100 does not. With
        // the first argument true the sidebar is collapsed even at 1600, where width alone would
        // leave it open.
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
        // An extra Shift takes Ctrl+F out of the shortcuts, so the key combination is left to
        // others.
        QTest::newRow("ctrl+shift+f") << int(Qt::Key_F) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1 << -1;
        QTest::newRow("f without ctrl") << int(Qt::Key_F) << 0 << -1 << -1;
        QTest::newRow("ctrl+1") << int(Qt::Key_1) << ctrl << int(FrameShortcut::goToDestination) << 0;
        QTest::newRow("ctrl+9") << int(Qt::Key_9) << ctrl << int(FrameShortcut::goToDestination) << 8;
        // Qt adds KeypadModifier to keys of the numeric pad. It must be disregarded, or Ctrl+9
        // there would be lost; the digit 9 gives index 8 as on the main row.
        QTest::newRow("ctrl+keypad 9") << int(Qt::Key_9) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                       << int(FrameShortcut::goToDestination) << 8;
        // Destinations are counted from zero and digits from one, so a digit leads to digit minus
        // 1. Zero would give -1 and is no shortcut.
        QTest::newRow("ctrl+0") << int(Qt::Key_0) << ctrl << -1 << -1;
        QTest::newRow("ctrl+l") << int(Qt::Key_L) << ctrl << int(FrameShortcut::lock) << -1;
        QTest::newRow("f1") << int(Qt::Key_F1) << 0 << int(FrameShortcut::help) << -1;
        QTest::newRow("ctrl+f1") << int(Qt::Key_F1) << ctrl << -1 << -1;
        QTest::newRow("ctrl+/") << int(Qt::Key_Slash) << ctrl << int(FrameShortcut::help) << -1;
        const int alt = Qt::AltModifier;
        QTest::newRow("alt+left") << int(Qt::Key_Left) << alt << int(FrameShortcut::back) << -1;
        QTest::newRow("alt+right") << int(Qt::Key_Right) << alt << -1 << -1;
        QTest::newRow("left alone") << int(Qt::Key_Left) << 0 << -1 << -1;
        QTest::newRow("ctrl+alt+left") << int(Qt::Key_Left) << int(Qt::ControlModifier | Qt::AltModifier) << -1 << -1;
        QTest::newRow("the keyboard's back key") << int(Qt::Key_Back) << 0 << int(FrameShortcut::back) << -1;
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, kind);
        QFETCH(int, destination);
        // No scan code is passed, so these rows show what the key and its modifiers decide by
        // themselves.
        const auto got = frameShortcutFor(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(got ? int(got->kind) : -1, kind);
        // The destination is only meaningful for goToDestination; the -1 in the other rows is
        // filler and is never compared.
        if (got && got->kind == FrameShortcut::goToDestination)
            QCOMPARE(got->destination, destination);
    }

    // On French AZERTY the digits and "/" take Shift: the keys count by their position.
    void shortcutsByKeyPosition_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("scanCode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("destination");
        const int ctrl = int(Qt::ControlModifier);
        // Scan codes are asked of the functions under test and not written as numbers, because
        // native scan codes differ between platforms.
        const int one = int(digitRowScanCode(1));
        QTest::newRow("azerty ctrl+& is ctrl+1") << int(Qt::Key_Ampersand) << ctrl << one << int(FrameShortcut::goToDestination) << 0;
        QTest::newRow("azerty ctrl+é is ctrl+2") << int(Qt::Key_Eacute) << ctrl << int(digitRowScanCode(2))
                                                 << int(FrameShortcut::goToDestination) << 1;
        QTest::newRow("azerty ctrl+ç is ctrl+9") << int(Qt::Key_Ccedilla) << ctrl << int(digitRowScanCode(9))
                                                 << int(FrameShortcut::goToDestination) << 8;
        // Here the character decides: the key is already "/", though its scan code is one before
        // the slash place. Shift is allowed, since this layout needs it to type the character.
        QTest::newRow("azerty ctrl+shift+: is ctrl+/") << int(Qt::Key_Slash) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                      << int(slashScanCode()) - 1 << int(FrameShortcut::help) << -1;
        // Here the place decides: "!" is no shortcut character, but the key sits where "/" is on
        // the reference layout.
        QTest::newRow("azerty ctrl+! in the / place") << int(Qt::Key_Exclam) << ctrl << int(slashScanCode())
                                                      << int(FrameShortcut::help) << -1;
        QTest::newRow("qwerty ctrl+1") << int(Qt::Key_1) << ctrl << one << int(FrameShortcut::goToDestination) << 0;
        QTest::newRow("ctrl+alt+& stays out") << int(Qt::Key_Ampersand) << int(Qt::ControlModifier | Qt::AltModifier) << one << -1 << -1;
        QTest::newRow("& alone stays out") << int(Qt::Key_Ampersand) << 0 << one << -1 << -1;
        // One past the place of 9 is the place of 0. The row guards the upper end of the digit
        // range against being one too long.
        QTest::newRow("ctrl+0 place stays out") << int(Qt::Key_Agrave) << ctrl << int(digitRowScanCode(9)) + 1 << -1 << -1;
    }
    void shortcutsByKeyPosition()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, scanCode);
        QFETCH(int, kind);
        QFETCH(int, destination);
        const auto got = frameShortcutFor(key, Qt::KeyboardModifiers(modifiers), quint32(scanCode));
        QCOMPARE(got ? int(got->kind) : -1, kind);
        if (got && got->kind == FrameShortcut::goToDestination)
            QCOMPARE(got->destination, destination);
    }

    // In a right-to-left layout back points the other way.
    void backArrowFollowsTheDirection()
    {
        // The scan code is given as 0 just to reach the direction argument after it. Left must
        // stop working when Right takes over, so both arrows are asked.
        const auto rtl = [](int key) {
            const auto got = frameShortcutFor(key, Qt::AltModifier, 0, Qt::RightToLeft);
            return got ? int(got->kind) : -1;
        };
        QCOMPARE(rtl(Qt::Key_Right), int(FrameShortcut::back));
        QCOMPARE(rtl(Qt::Key_Left), -1);
    }

    // Backspace and Escape left unused go back, except in a field or with a popup or dialog open.
    void backspaceAndEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<bool>("popupOrDialog");
        QTest::addColumn<bool>("back");
        QTest::newRow("backspace on a button") << int(Qt::Key_Backspace) << 0 << false << false << true;
        QTest::newRow("escape on a button") << int(Qt::Key_Escape) << 0 << false << false << true;
        QTest::newRow("backspace in a field") << int(Qt::Key_Backspace) << 0 << true << false << false;
        QTest::newRow("escape in a field") << int(Qt::Key_Escape) << 0 << true << false << false;
        QTest::newRow("escape with a popup") << int(Qt::Key_Escape) << 0 << false << true << false;
        QTest::newRow("backspace with a dialog") << int(Qt::Key_Backspace) << 0 << false << true << false;
        // Any modifier in these two rows cancels the going back, even with no field, popup or
        // dialog in the way.
        QTest::newRow("shift+backspace") << int(Qt::Key_Backspace) << int(Qt::ShiftModifier) << false << false << false;
        QTest::newRow("ctrl+escape") << int(Qt::Key_Escape) << int(Qt::ControlModifier) << false << false << false;
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << false << false << false;
    }
    void backspaceAndEscape()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, typing);
        QFETCH(bool, popupOrDialog);
        QFETCH(bool, back);
        QCOMPARE(keyGoesBack(key, Qt::KeyboardModifiers(modifiers), typing, popupOrDialog), back);
    }
};

// No widget is created, so the variant of the main function without a GUI application is enough
// and needs no display.
QTEST_GUILESS_MAIN(TestFrameLogic)
#include "tst_frame_logic.moc"
