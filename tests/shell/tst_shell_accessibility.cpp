// The frame as a screen reader and a keyboard meet it: the account menu, the palette and the
// shortcuts named where they open, the palette modal with a reported selection, snackbars
// announced, Enter on the sidebar and the account button, the focus given back after a dialog
// or a menu, the roles of the road from the welcome to the sidebar, a page change that puts
// the focus on the page, a road by keyboard alone, and the frame's shortcuts on a French
// keyboard. Each area's screens have their own accessibility test beside their other tests.
#include "a11y_walk.h"
#include "frame_fixture.h"

#include "accounts/profile_list.h"
#include "accounts/welcome_screen.h"
#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/settings/language_picker.h"
#include "kit/settings/settings.h"
#include "kit/widgets/item_list_view.h"
#include "dashboard/dashboard_page.h"
#include "opportunities/opportunity_detail_view.h"
#include "search/search_results_panel.h"
#include "search/search_screen.h"
#include "search_store.h"
#include "shell/frame/account_badge.h"
#include "shell/frame/app_frame.h"
#include "shell/frame/shortcuts_help_dialog.h"
#include "shell/frame/sidebar_destinations.h"
#include "shell/frame/sidebar_item.h"
#include "shell/palette/command_palette.h"
#include "tracking/application_board.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

enum class Stop { accountMenu, palette, shortcutsDialog };

shell::CommandPalette *shownPalette(QWidget *window)
{
    shell::CommandPalette *found = nullptr;
    waitUntil([&] {
        for (auto *p : window->findChildren<shell::CommandPalette *>())
            if (p->isVisible())
                found = p;
        return found != nullptr;
    }, 3000);
    return found;
}

int visiblePalettes(QWidget *window)
{
    int n = 0;
    for (auto *p : window->findChildren<shell::CommandPalette *>())
        n += p->isVisible() ? 1 : 0;
    return n;
}

QKeyEvent *key(int k, Qt::KeyboardModifiers mods, quint32 scanCode, const QString &text)
{
    return new QKeyEvent(QEvent::KeyPress, k, mods, scanCode, 0, 0, text);
}

// Signs in, shows the dashboard and opens `stop` from the keyboard; the widget whose tree a
// reader walks there.
QWidget *reach(Stop stop, FrameFixture &f)
{
    f.signInAndShow();
    if (!activate(f.window))
        return nullptr;
    auto *frame = f.frame();
    switch (stop) {
    case Stop::accountMenu:
        frame->accountBadge()->setFocus();
        QTest::keyClick(frame->accountBadge(), Qt::Key_Return);
        return waitUntil([] { return QApplication::activePopupWidget() != nullptr; }) ? QApplication::activePopupWidget() : nullptr;
    case Stop::palette:
        QTest::qWait(20);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        return shownPalette(f.window);
    case Stop::shortcutsDialog:
        QTest::qWait(20);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        return shownTopLevel<shell::ShortcutsHelpDialog>();
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestShellAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Each popup of the frame: nothing that takes the focus is nameless, the focus is where
    // the user arrives, and it says its heading or its own name.
    void roadScreens_data()
    {
        roadScreenColumns<Stop>();
        QTest::newRow("account menu") << Stop::accountMenu << "" << "Settings";
        QTest::newRow("palette") << Stop::palette << "" << "Search for a command or a page";
        QTest::newRow("shortcuts dialog") << Stop::shortcutsDialog << "Keyboard shortcuts" << "Close";
    }
    void roadScreens()
    {
        // Where the road has one, the name of the popup itself.
        roadScreenCase(reach, [](Stop stop, FrameFixture &, QWidget *root) {
            if (stop == Stop::accountMenu)
                QCOMPARE(a11yNode(root).name, QStringLiteral("Account menu"));
            if (stop == Stop::palette)
                QCOMPARE(a11yNode(root).name, QStringLiteral("Command palette"));
        });
    }

    void snackbarIsAnnounced()
    {
        A11yEvents events;
        FrameFixture f;
        f.signInAndShow();
        events.clear();
        kit::showMessageSnackbar(f.frame(), QStringLiteral("Copied to clipboard"));
        QCOMPARE(events.announcements(), QStringList{QStringLiteral("Copied to clipboard")});
    }

    // The palette is modal: Tab stays in it, Ctrl+K opens no second one, Down selects the
    // next row (the bus test sees the change reported), Escape gives the focus back where it was.
    void paletteIsModalAndReportsItsSelection()
    {
        FrameFixture f;
        f.signInAndShow();
        QVERIFY(activate(f.window));
        auto *item = f.frame()->items().at(2);
        item->setFocus();
        QTest::keyClick(item, Qt::Key_K, Qt::ControlModifier);
        auto *palette = shownPalette(f.window);
        QVERIFY(palette);
        QTRY_VERIFY(palette->field()->hasFocus());
        for (auto tab : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab}) {
            QTest::keyClick(QApplication::focusWidget(), tab, tab == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY(palette->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        QTest::qWait(20);
        QCOMPARE(visiblePalettes(f.window), 1);

        auto *list = palette->rowAt(0)->parentWidget();
        QCOMPARE(a11yNode(list).role, QAccessible::List);
        QCOMPARE(a11yNode(palette->rowAt(0)).role, QAccessible::ListItem);
        QVERIFY(a11yNode(palette->rowAt(0)).state.selected);
        QTest::keyClick(palette->field(), Qt::Key_Down);
        QCOMPARE(palette->highlighted(), 1);
        QVERIFY(a11yNode(palette->rowAt(1)).state.selected);
        QVERIFY(!a11yNode(palette->rowAt(0)).state.selected);

        QTest::keyClick(palette->field(), Qt::Key_Escape);
        QTRY_COMPARE(visiblePalettes(f.window), 0);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(item));
    }

    // Enter presses the focused button: a welcome button, a sidebar item, the account button.
    void enterPressesTheFocusedButton()
    {
        FrameFixture f;
        f.signInAndShow();
        QVERIFY(activate(f.window));
        auto *item = f.frame()->items().at(1);
        item->setFocus();
        QTest::keyClick(item, Qt::Key_Return);
        QTRY_COMPARE(f.location(), shell::sidebarDestinations({}).at(1).route);
        // Its description is the status line as plain text, not the rich-text tooltip.
        QCOMPARE(a11yNode(f.frame()->accountBadge()).description, QStringLiteral("Local mode"));
        f.frame()->accountBadge()->setFocus();
        QTest::keyClick(f.frame()->accountBadge(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(f.frame()->accountMenu()->isVisible());
        QCOMPARE(f.frame()->accountMenu()->activeAction(), f.frame()->accountMenu()->actions().constFirst());
        f.frame()->accountMenu()->close();
    }

    // After a dialog or a menu, the focus is back where it was.
    void dialogsAndMenusGiveTheFocusBack()
    {
        FrameFixture f;
        f.signInAndShow();
        QVERIFY(activate(f.window));
        auto *item = f.frame()->items().at(3);
        item->setFocus();
        QTest::keyClick(item, Qt::Key_F1);
        auto *help = shownTopLevel<shell::ShortcutsHelpDialog>();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTRY_VERIFY(help->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!help->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(item));

        auto *badge = f.frame()->accountBadge();
        badge->setFocus();
        QTest::keyClick(badge, Qt::Key_Return);
        QTRY_VERIFY(f.frame()->accountMenu()->isVisible());
        QTest::keyClick(f.frame()->accountMenu(), Qt::Key_Escape);
        QTRY_VERIFY(!f.frame()->accountMenu()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(badge));
    }

    // The language choice is a radio group whose arrows move without switching the
    // language; a profile card is a button; sidebar items are buttons marked selected.
    void rolesOnTheRoad()
    {
        FrameFixture f;
        f.startSettled();
        QVERIFY(f.show(kit::locations::welcome()));
        QVERIFY(activate(f.window));
        auto *picker = f.window->findChild<kit::LanguagePicker *>();
        QVERIFY(picker);
        QCOMPARE(a11yNode(picker).role, QAccessible::Grouping);
        QCOMPARE(a11yNode(picker).name, QStringLiteral("Language"));
        const auto english = a11yNode(picker->englishButton());
        QCOMPARE(english.role, QAccessible::RadioButton);
        QVERIFY(english.state.checked);
        QVERIFY(!a11yNode(picker->frenchButton()).state.checked);
        picker->englishButton()->setFocus();
        QTest::keyClick(picker->englishButton(), Qt::Key_Left);
        QVERIFY(picker->frenchButton()->hasFocus());
        QVERIFY(f.settings().locale != QStringLiteral("fr"));
        QCOMPARE(text::Localization::instance().language(), text::Language::English);
        // The profiles are a named list whose rows are read by their names.
        auto *list = f.page<accounts::WelcomeScreen>()->profileList();
        QVERIFY(list && list->isVisible());
        QCOMPARE(a11yNode(list).role, QAccessible::List);
        QCOMPARE(a11yNode(list).name, QStringLiteral("Profiles"));
        QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
        QVERIFY(rows && rows->childCount() >= 1);
        QCOMPARE(rows->child(0)->text(QAccessible::Name), ScreenFixture::kName);

        f.signIn();
        f.router()->go(kit::locations::dashboard());
        QTRY_VERIFY(f.frame());
        for (auto *item : f.frame()->items()) {
            const auto node = a11yNode(item);
            QCOMPARE(node.role, QAccessible::Button);
            QVERIFY(!node.state.checkable);
            QCOMPARE(node.state.selected, item->selected());
        }
    }

    // The road of a keyboard alone: a search, a result opened, saved, and its card moved on the
    // board, with Tab, Return, the frame's Ctrl+digit, the arrows and Ctrl+Right only.
    void keyboardOnlySearchSaveAndMove()
    {
        FrameFixture f;
        f.server->data<enginedouble::SearchDouble>().setNewRunStatus(QStringLiteral("completed"));
        f.signInAndShow(kit::locations::search(QStringLiteral("stage en informatique à Douala")));
        QVERIFY(activate(f.window));
        auto *screen = f.page<search::SearchScreen>();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->startButton()->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Search"), 10000);
        QVERIFY(tabUntil([&](QWidget *w) { return w == screen->startButton(); }));
        QTest::keyClick(screen->startButton(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screen->resultsPanel()->isVisible() && screen->resultsPanel()->cardList()->rowWidget(0), 10000);

        // The first result that is not saved yet, opened with Return.
        auto *cards = screen->resultsPanel()->cardList();
        QVERIFY(tabUntil([&](QWidget *w) { return w == cards->rowWidget(0); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        opportunities::OpportunityDetailView *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = f.page<opportunities::OpportunityDetailView>()) != nullptr, 10000);
        QVERIFY2(detail->saveButton(), "the first result is saved already");
        QPointer<QPushButton> save = detail->saveButton();
        QVERIFY(tabUntil([&](QWidget *w) { return w == save; }));
        QTest::keyClick(save, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(f.page<opportunities::OpportunityDetailView>()
                                     && f.page<opportunities::OpportunityDetailView>()->detail().savedId,
                                 10000);
        const QString savedId = *f.page<opportunities::OpportunityDetailView>()->detail().savedId;

        // Ctrl+4: Saved; Right on the tab row: its Board.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_4, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), kit::locations::saved(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("List"), 10000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        tracking::ApplicationBoard *board = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((board = f.page<tracking::ApplicationBoard>()) && board->boardView()
                                     && board->boardView()->cardOf(savedId),
                                 10000);
        tracking::BoardCard *card = board->boardView()->cardOf(savedId);
        const QString from = card->item().status.value_or(QString());
        QVERIFY(tabUntil([&](QWidget *w) { return w == board->boardView()->cardOf(savedId); }));

        // Ctrl+Right: the nearest column that takes it; the card is there, and still has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            auto *b = f.page<tracking::ApplicationBoard>();
            auto *moved = b && b->boardView() ? b->boardView()->cardOf(savedId) : nullptr;
            return moved && moved->item().status.value_or(QString()) != from;
        }(), 10000);
        const QString to = f.page<tracking::ApplicationBoard>()->boardView()->cardOf(savedId)->item().status.value_or(QString());
        QVERIFY(f.page<tracking::ApplicationBoard>()->boardView()->column(to));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<tracking::BoardCard *>(QApplication::focusWidget())
                                     && qobject_cast<tracking::BoardCard *>(QApplication::focusWidget())->item().id == savedId,
                                 10000);
    }

    // A page change puts the focus on the new page directly: it never passes through the
    // sidebar (whose Dashboard a reader would say on every move) or a control without a name.
    void pageChangeFocusesThePageDirectly_data()
    {
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("location");
        QTest::newRow("search") << 2 << kit::locations::search();
        QTest::newRow("saved") << 4 << kit::locations::saved();
        QTest::newRow("monitors") << 6 << kit::locations::monitors();
        QTest::newRow("sources") << 8 << kit::locations::sources();
    }
    void pageChangeFocusesThePageDirectly()
    {
        QFETCH(int, digit);
        QFETCH(QString, location);
        FrameFixture f;
        f.signInAndShow(kit::locations::settings());
        QVERIFY(activate(f.window));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && !f.frame()->sidebar()->isAncestorOf(QApplication::focusWidget()), 10000);
        QStringList passed;
        QWidget *sidebar = f.frame()->sidebar();
        const auto watch = connect(qApp, &QApplication::focusChanged, this, [&](QWidget *, QWidget *now) {
            if (now && (sidebar->isAncestorOf(now) || a11yNode(now).name.isEmpty()))
                passed << QStringLiteral("%1 '%2'").arg(QString::fromLatin1(now->metaObject()->className()), a11yNode(now).name);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), location, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && f.frame()->isAncestorOf(QApplication::focusWidget()) && !sidebar->isAncestorOf(QApplication::focusWidget()), 10000);
        QTest::qWait(200);
        disconnect(watch);
        QVERIFY2(passed.isEmpty(), qPrintable(passed.join(QStringLiteral(", "))));
    }

    // The icons inside the palette's field are no press targets a key cannot reach: each is a
    // named Tab stop or lets a press through to its field.
    void lineEditIconsAreReachableOrInert_data()
    {
        stopColumn<Stop>();
        QTest::newRow("palette") << Stop::palette;
    }
    void lineEditIconsAreReachableOrInert() { lineEditIconsCase(reach); }

    // A French AZERTY keyboard: Ctrl with the "&" key (where "1" takes Shift) is Ctrl+1,
    // and "/" (Shift+":" there) with Ctrl opens the shortcuts.
    void frenchLayoutShortcuts()
    {
        FrameFixture f;
        f.signInAndShow(kit::locations::settings());
        QVERIFY(activate(f.window));
        QTest::qWait(20);
        QApplication::postEvent(QApplication::focusWidget(), key(Qt::Key_Ampersand, Qt::ControlModifier, shell::digitRowScanCode(1), QStringLiteral("&")));
        QTRY_COMPARE(f.location(), QStringLiteral("/dashboard"));
        // The dashboard's data replaces its loading state, and the focus with it: the key goes after.
        QTRY_VERIFY_WITH_TIMEOUT(f.page<dashboard::DashboardPage>(), 10000);
        QTest::qWait(20);
        QApplication::postEvent(QApplication::focusWidget(),
                                key(Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier, shell::slashScanCode() - 1, QStringLiteral("/")));
        auto *help = shownTopLevel<shell::ShortcutsHelpDialog>();
        QVERIFY(help);
        help->reject();
    }
};

QTEST_MAIN(TestShellAccessibility)
#include "tst_shell_accessibility.moc"
