/*
 * Drives the application frame through simulated clicks, key presses and window sizes, and checks
 * what the user would then see: sidebar width, highlighted destination, dialogs, the account badge
 * and the cover shown while the profile locks. Most tests build a FrameFixture, sign in at a
 * location, act on the window and wait for the frame or router to reach the expected state; the
 * status line, initial and sidebar item are tested without a frame. The animation switch, the
 * language and the kept-layout switch are process-wide, so tests that change them set them back
 * for the tests that follow.
 */
#include "kit/a11y/accessibility.h"
#include "frame_fixture.h"

#include "connection/connectivity_chip.h"
#include "kit/dialogs/dialogs.h"
#include "kit/pageparts/key_chip.h"
#include "kit/theme/laid_out_text.h"
#include "shell/frame/lock_cover.h"
#include "shell/frame/sidebar_item.h"

#include "double_control.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

using namespace tsy;
using namespace tsy::testing;

namespace {

// Searches the top-level widgets because the dialog is a window of its own. The result stays null
// when no visible dialog turns up within the limit of 2000, so callers check it first.
shell::ShortcutsHelpDialog *openHelp(QWidget *window)
{
    shell::ShortcutsHelpDialog *found = nullptr;
    waitUntil([&] {
        for (auto *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<shell::ShortcutsHelpDialog *>(w); d && d->isVisible())
                found = d;
        }
        return found != nullptr;
    }, 2000);
    Q_UNUSED(window);
    return found;
}

// Matches by prefix and returns the first hit in menu order, or null when no action's text begins
// that way.
QAction *menuAction(QMenu *menu, const QString &startsWith)
{
    for (auto *a : menu->actions()) {
        if (a->text().startsWith(startsWith))
            return a;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data fills the table for the
// slot of the same name, which then runs once per row, so the two must be renamed together. A
// failed QVERIFY or QCOMPARE returns from the slot at once.
class TestAppFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tries both sides of the limit: 1099 gives the 72 wide sidebar without a collapse button,
    // 1100 the 248 wide one with it. The narrow form comes from the window's width alone, as the
    // stored setting is false throughout.
    void collapsesBelow1100()
    {
        FrameFixture f;
        f.signInAndShow(QStringLiteral("/dashboard"), 1099);
        auto *frame = f.frame();
        QVERIFY(!f.settings().sidebarCollapsed);
        QTRY_COMPARE(frame->sidebarWidth(), 72);
        QVERIFY(frame->narrow());
        QVERIFY(!frame->collapseButton()->isVisible());
        QVERIFY(frame->connectionChip()->compact());

        f.window->resize(1100, 800);
        QTRY_COMPARE(frame->sidebarWidth(), 248);
        QVERIFY(frame->collapseButton()->isVisible());
        QCOMPARE(frame->collapseButton()->toolTip(), QStringLiteral("Collapse menu"));
        QVERIFY(!frame->connectionChip()->compact());
        QVERIFY(!f.settings().sidebarCollapsed); // the preference never changed
    }

    // The collapse chevron stands on the destinations' icon column in both widths.
    void chevronOnTheIconColumn_data()
    {
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("expanded") << false;
        QTest::newRow("collapsed") << true;
    }
    void chevronOnTheIconColumn()
    {
        QFETCH(bool, collapsed);
        FrameFixture f;
        f.signInAndShow(QStringLiteral("/dashboard"));
        auto *frame = f.frame();
        if (collapsed)
            f.container->notifier(kit::settingsProvider)->toggleSidebarCollapsed();
        QTRY_COMPARE(frame->sidebarWidth(), collapsed ? 72 : 248);
        // Reaching the target width does not mean the children have been placed yet, so the layout
        // gets a moment before positions are read.
        QTest::qWait(50);
        auto *item = frame->items().front();
        QVERIFY(item);
        // Both centres are mapped to the frame because item and button need not share a parent. A
        // collapsed item has its icon in the middle; an expanded one has it at a fixed offset from
        // the left.
        const int iconCentre = item->mapTo(frame, QPoint(collapsed ? item->width() / 2 : shell::SidebarItem::kExpandedIconCentre, 0)).x();
        QToolButton *chevron = frame->collapseButton();
        const int chevronCentre = chevron->mapTo(frame, chevron->rect().center()).x();
        // One pixel is allowed for rounding: at a width of 40, width() / 2 gives 20, while
        // rect().center() gives 19.
        QVERIFY2(std::abs(iconCentre - chevronCentre) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(iconCentre).arg(chevronCentre)));
    }

    void toggleAnimatesAndPersists()
    {
        QString prefsFile;
        {
            FrameFixture f;
            prefsFile = f.dir.filePath(QStringLiteral("preferences.json"));
            // Switched on before the frame is shown, since the check of sidebarAnimating() below
            // needs a real transition.
            shell::AppFrame::setAnimationsEnabled(true);
            f.signInAndShow();
            auto *frame = f.frame();
            QTRY_COMPARE(frame->sidebarWidth(), 248);
            QTest::mouseClick(frame->collapseButton(), Qt::LeftButton);
            QVERIFY(f.settings().sidebarCollapsed);
            // Has to follow the click directly: the waiting comparison below runs the event loop,
            // which lets the animation finish.
            QVERIFY(frame->sidebarAnimating()); // on its way, not there at once
            QTRY_COMPARE_WITH_TIMEOUT(frame->sidebarWidth(), 72, 2000);
            QCOMPARE(frame->collapseButton()->toolTip(), QStringLiteral("Expand menu"));
            shell::AppFrame::setAnimationsEnabled(false);

            // A restart: a new container on the same preferences file.
            cells::Container again;
            again.overrideWith(kit::preferencesFileProvider, [prefsFile](cells::Ref) { return prefsFile; });
            again.overrideWith(kit::systemLanguageProvider, [](cells::Ref) { return QStringLiteral("en"); });
            // The second container shares only the file path with the first, and the setting
            // starts out false, so a true value here must have come through the file.
            QVERIFY(again.read(kit::settingsProvider).sidebarCollapsed);
        }
    }

    // Each new frame checks once, after its first paint, against the preferences file.
    void whatsNewAfterTheFirstPaint_data()
    {
        QTest::addColumn<QString>("stored"); // empty: none stored
        QTest::addColumn<bool>("shown");
        QTest::newRow("never seen") << "" << true;
        // The dialog depends on the stored version being different, not older, which is why 9.9.9
        // shows it too. These two literals must stay different from TSY_APP_VERSION, or their rows
        // would expect a dialog for the version already seen.
        QTest::newRow("an older version seen") << "2.0.0" << true;
        QTest::newRow("a newer version seen") << "9.9.9" << true;
        QTest::newRow("this version seen") << TSY_APP_VERSION << false;
    }
    void whatsNewAfterTheFirstPaint()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        FrameFixture f;
        const QString prefsFile = f.dir.filePath(QStringLiteral("preferences.json"));
        const QString key = kit::prefkeys::whatsNewSeenVersion;
        // Must come before the frame is shown, because the check after the first paint reads this
        // value.
        f.setWhatsNewSeen(stored);
        f.signInAndShow();
        f.frame()->grab(); // a paint, then the event loop's turn for the check
        QCoreApplication::processEvents();
        auto *dialog = f.frame()->findChild<kit::WhatsNewDialog *>();
        QCOMPARE(dialog != nullptr && dialog->isVisible(), shown);
        // Stored before the dialog opens, so it is never shown twice.
        QCOMPARE(kit::PreferencesStore(prefsFile).getString(key), std::optional<QString>(TSY_APP_VERSION));
        if (dialog)
            dialog->accept();
    }

    void selection_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("selected"); // empty: none
        QTest::newRow("profile cv") << "/profile/cv" << "My profile";
        QTest::newRow("saved item") << "/saved/3" << "Saved";
        // A page outside the sidebar's destinations highlights nothing, whereas /saved/3 still
        // highlights its parent, Saved.
        QTest::newRow("opportunity") << "/opportunities/1" << "";
        QTest::newRow("dashboard") << "/dashboard" << "Dashboard";
    }
    void selection()
    {
        QFETCH(QString, location);
        QFETCH(QString, selected);
        FrameFixture f;
        f.signInAndShow(location);
        QStringList highlighted;
        for (auto *item : f.frame()->items()) {
            if (item->selected())
                highlighted << item->destination().label;
            QCOMPARE(kit::a11y::isSelected(item), item->selected()); // what accessibility tools read
        }
        // Collecting every highlighted label also catches two items selected at once. An empty
        // expectation must become an empty list, since a list holding one empty string would not
        // compare equal to it.
        QCOMPARE(highlighted, selected.isEmpty() ? QStringList{} : QStringList{selected});
    }

    void clickingAnItemNavigates()
    {
        FrameFixture f;
        f.signInAndShow();
        // Index 5 is the sixth destination, so this test depends on the order of the sidebar.
        QTest::mouseClick(f.frame()->items()[5], Qt::LeftButton);
        QCOMPARE(f.location(), QStringLiteral("/monitors"));
    }

    void shortcuts()
    {
        FrameFixture f;
        f.signInAndShow();
        auto *frame = f.frame();
        // The key presses go to the focus widget, so focus must have settled within the frame
        // first.
        QTRY_VERIFY(frame->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == frame);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(f.location(), QStringLiteral("/orgs"));
        // Navigation may have replaced the page that held the focus, so the old pointer must not
        // be used again.
        focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_0, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        // One comparison covers both keys above: Ctrl+0 has no destination, and Ctrl+Shift+F must
        // not count as Ctrl+F.
        QCOMPARE(f.location(), QStringLiteral("/orgs"));
        QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(f.location(), QStringLiteral("/search"));
    }

    void helpKeys_data()
    {
        // Key and modifiers travel through the table as plain ints and are cast back to their Qt
        // types in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F1") << int(Qt::Key_F1) << 0;
        QTest::newRow("Ctrl+/") << int(Qt::Key_Slash) << int(Qt::ControlModifier);
    }
    void helpKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        FrameFixture f;
        f.signInAndShow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        auto *help = openHelp(f.window);
        QVERIFY(help);
        QCOMPARE(help->width(), 420);
        // The count comes before the index below, because a failure here ends the test before
        // element 2 of a shorter list is read.
        QVERIFY(help->findChildren<kit::KeyChip *>().size() == 7);
        QCOMPARE(help->findChildren<kit::KeyChip *>()[2]->keys(), QString::fromUtf8("Ctrl+1 … Ctrl+8"));
        QTest::keyClick(help, Qt::Key_Escape);
        QTRY_VERIFY(!help->isVisible());
    }

    void badgeShowsAccountAndLocks()
    {
        FrameFixture f;
        f.signInAndShow();
        auto *badge = f.frame()->accountBadge();
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->toolTip(), text::plainToolTip(QStringLiteral("Ada Lovelace"))); // the name shown as typed
        QCOMPARE(badge->statusLine(), QStringLiteral("Local mode"));
        auto *menu = f.frame()->accountMenu();
        QStringList labels, shortcuts;
        for (auto *a : menu->actions()) {
            labels << a->text();
            shortcuts << a->shortcut().toString();
        }
        // The shortcut is shown beside the item, not part of its name.
        QCOMPARE(labels, (QStringList{"Settings", "Lock", "Keyboard shortcuts", "Sign out"}));
        QCOMPARE(shortcuts, (QStringList{"", "Ctrl+L", "F1", ""}));
        // Drops the requests made while signing in, so the count at the end covers only what the
        // menu item sends.
        f.engine().clearRequests();
        menuAction(menu, QStringLiteral("Lock"))->trigger();
        QVERIFY(waitUntil([&] { return f.location().startsWith(QStringLiteral("/login")); }));
        QCOMPARE(f.requestsTo(QStringLiteral("/auth/lock")), 1);
    }

    void failedLockShowsTheError()
    {
        FrameFixture f;
        f.signInAndShow();
        // Destroying the server makes the request fail at the connection, unlike the refusals
        // elsewhere, which are answers with status 500.
        f.server.reset(); // the engine is gone: the lock cannot reach it
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(f.window) != nullptr; }));
        QCOMPARE(kit::Snackbar::shownIn(f.window)->kind(), kit::Snackbar::Kind::Error);
    }

    // Ctrl+L takes the page's data off the screen at once and keeps them off whatever the
    // engine answers: later, with a refusal, or not at all (the client's time-out, here 1 s).
    void lockHidesThePageAtOnce_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("locked, late") << "locked";
        QTest::newRow("refused") << "refused";
        QTest::newRow("no answer") << "none";
    }
    void lockHidesThePageAtOnce()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, answer);
        FrameFixture f;
        // The limit of 1000 ms lies between the two delays used below: an answer after 500 ms
        // still arrives in time, one after 5000 ms counts as none.
        f.container->overrideWithValue(engine::engineClientTimeoutProvider, engine::EngineClientTimeouts{1000ms, 1000ms});
        f.signInAndShow(kit::locations::settings());
        // The page may be deleted along with its frame during the lock; a QPointer then reads as
        // null instead of dangling.
        QPointer<QWidget> page = f.router()->currentPage();
        QVERIFY(page && page->isVisible());
        QVERIFY(f.frame()->sidebar()->isVisible());
        if (answer == QLatin1String("refused"))
            testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/auth/lock"), 500,
                              QStringLiteral("internal_error"));
        f.server->setDelay("POST", QStringLiteral("/api/v1/auth/lock"), answer == QLatin1String("none") ? 5000ms : 500ms);
        // With the status request held back as well, the client cannot learn the sign-in state by
        // asking again after the time-out.
        if (answer == QLatin1String("none"))
            f.server->setDelay("GET", QStringLiteral("/api/v1/auth/status"), 5000ms);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        // This and the following checks run without waiting, so the page must be hidden while the
        // key press is still being handled, before any answer can arrive.
        QVERIFY(!page->isVisible());
        QVERIFY(!f.frame()->sidebar()->isVisible());
        QVERIFY(f.frame()->lockCover()->isVisible());
        QCOMPARE(f.frame()->lockCover()->titleLabel()->text(), QStringLiteral("Locking…"));
        QVERIFY(!page->isAncestorOf(QApplication::focusWidget()));

        // Until the lock is over, one way or the other, the page never shows again.
        bool pageSeen = false;
        // Runs at every poll and notes any sighting of the page on the way. The lock is over when
        // the frame has gone or the cover reports failure.
        const auto over = [&] {
            auto *frame = f.frame();
            if (page && page->isVisible())
                pageSeen = true;
            return !frame || frame->lockCover()->progress() == accounts::LockProgress::failed;
        };
        QVERIFY(waitUntil(over, 20000));
        QVERIFY(!pageSeen);
        if (answer == QLatin1String("locked")) {
            QVERIFY(waitUntil([&] { return f.location().startsWith(QStringLiteral("/login")); }));
            return;
        }
        if (!f.frame()) {
            // Unanswered, the sign-in state could not be read either: the start-up screen.
            QCOMPARE(answer, QStringLiteral("none"));
            return;
        }
        auto *cover = f.frame()->lockCover();
        QCOMPARE(cover->titleLabel()->text(), QStringLiteral("The profile could not be locked"));
        QVERIFY(cover->retryButton()->isVisible() && cover->backButton()->isVisible());
        // The page must be hidden but still alive, because the back button shows this same page
        // again.
        QVERIFY(page && !page->isVisible());
        // Ctrl+digit does not open another page behind the cover.
        const QString before = f.location();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(f.location(), before);
        cover->backButton()->click();
        QVERIFY(page && page->isVisible());
        QVERIFY(f.frame()->sidebar()->isVisible());
        QVERIFY(!cover->isVisible());
    }

    // A failed lock tried again from the cover locks.
    void lockTriedAgainFromTheCover()
    {
        FrameFixture f;
        f.signInAndShow();
        // Only the first request is refused, so the retry gets through; together they make the
        // count of 2 below.
        testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/auth/lock"), 500,
                          QStringLiteral("internal_error"));
        f.frame()->lock();
        QVERIFY(waitUntil([&] { return f.frame()->lockCover()->progress() == accounts::LockProgress::failed; }));
        f.frame()->lockCover()->retryButton()->click();
        QVERIFY(waitUntil([&] { return f.location().startsWith(QStringLiteral("/login")); }));
        QCOMPARE(f.count("POST", QStringLiteral("/auth/lock")), 2);
        // Unlocked again: the new frame shows its page.
        testing::run(f.auth()->unlockProfile(f.addProfile(), ScreenFixture::kPassword));
        f.router()->go(kit::locations::dashboard());
        // Frame and page may both be null while the router builds the new ones, so each is tested
        // before use.
        QVERIFY(waitUntil([&] { return f.frame() && f.router()->currentPage() && f.router()->currentPage()->isVisible(); }));
        QVERIFY(!f.frame()->locking());
    }

    void statusLine_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("line");
        QTest::newRow("synced en") << "synced" << false << "Synced";
        QTest::newRow("synced fr") << "synced" << true << QString::fromUtf8("Synchronisé");
        QTest::newRow("local en") << "local" << false << "Local mode";
        // Only the exact text "synced" gives the synced line; "team" and the capitalised "Synced"
        // both fall back to local mode.
        QTest::newRow("other fr") << "team" << true << "Mode local";
        QTest::newRow("case counts") << "Synced" << false << "Local mode";
    }
    void statusLine()
    {
        QFETCH(QString, mode);
        QFETCH(bool, french);
        QFETCH(QString, line);
        // Set before the badge is built and given its account, so its text is made in the row's
        // language.
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        shell::AccountBadge badge;
        accounts::Account account;
        account.displayName = QStringLiteral("Ada");
        account.accountMode = mode;
        badge.setAccount(account);
        QCOMPARE(badge.statusLine(), line);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    void avatarInitial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("plain") << "ada" << "A";
        QTest::newRow("accent") << QString::fromUtf8("élodie") << QString::fromUtf8("É");
        // A name of nothing but spaces counts as empty and gets the question mark.
        QTest::newRow("empty") << "  " << "?";
        // The letter and its combining accent are two code points but one visible character. The
        // initial keeps both and must not be composed into a single É, as the comparison is by
        // code unit.
        QTest::newRow("combining") << QString::fromUtf8("e\u0301mile") << QString::fromUtf8("E\u0301");
    }
    void avatarInitial()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(shell::avatarInitial(name), initial);
    }
    // A destination looks as drawText draws it while its highlight fades, its label and
    // glyph drawn from kept layouts; after a change of label or width it shows the new one,
    // never the text it kept.
    void sidebarItemLooksAsDrawTextDrawsIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("fading in") << "";
        QTest::newRow("elided") << "narrow";
        QTest::newRow("collapsed") << "collapse";
        QTest::newRow("new label") << "label";
    }
    void sidebarItemLooksAsDrawTextDrawsIt()
    {
        QFETCH(QString, change);
        // Without animations the highlight would have no running fade to stop halfway.
        shell::AppFrame::setAnimationsEnabled(true);
        QWidget window;
        auto *item = new shell::SidebarItem(shell::sidebarDestinations(text::current()).at(3), &window);
        item->setGeometry(0, 0, 224, 40);
        window.resize(240, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        item->setSelected(true);
        auto *fade = item->findChild<QVariantAnimation *>();
        QVERIFY(fade);
        // Pausing and setting a fixed time, such as 50 for a duration of 150, gives every
        // rendering the same partial highlight. A running fade would make the images differ.
        fade->pause();
        fade->setCurrentTime(fade->duration() / 3);
        // Renders the window with kept layouts or with plain drawText, then switches the layouts
        // on again. DrawChildren alone leaves out the window's own background, so the item is
        // drawn over the white fill.
        const auto rendered = [&](bool laidOut) {
            kit::LaidOutText::setEnabled(laidOut);
            QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            kit::LaidOutText::setEnabled(true);
            return image;
        };
        const QImage before = rendered(true);
        // This first rendering also gives the item a layout to keep, which the change below must
        // make it discard.
        QCOMPARE(before, rendered(false));
        if (change == "narrow")
            item->setGeometry(0, 0, 110, 40);
        else if (change == "collapse")
            item->setCollapsed(true);
        else if (change == "label")
            item->setDestination({item->destination().route, QStringLiteral("Saved offerz"), item->destination().icon});
        QApplication::processEvents();
        const QImage after = rendered(true);
        QCOMPARE(after, rendered(false));
        // Proves that the change was visible; otherwise two equally outdated images would pass the
        // comparison above. The "fading in" row changes nothing and is left out.
        if (!change.isEmpty())
            QVERIFY(after != before);
        fade->stop();
        shell::AppFrame::setAnimationsEnabled(false);
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestAppFrame)
#include "tst_app_frame.moc"
