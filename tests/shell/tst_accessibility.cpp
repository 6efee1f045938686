// The road so far as a screen reader and a keyboard meet it: every focusable element
// named, the focus where the user arrives, each page's heading, the form errors and
// snackbars announced, the palette modal with a reported selection, Enter on buttons,
// and the frame's shortcuts on a French keyboard.
#include "dashboard/dashboard_page.h"
#include "profile/profile_cards.h"
#include "profile/profile_screen.h"
#include "profile/cv_import_review.h"
#include "profile/cv_import_screen.h"
#include "profile/completeness_card.h"
#include "profile/objectives_card.h"
#include "profile/onboarding_wizard.h"
#include "profile/record_form.h"
#include "profile/summary_card.h"
#include "a11y_probe.h"
#include "auth_fixture.h"
#include "frame_fixture.h"

#include "accounts/login_screen.h"
#include "accounts/profile_list.h"
#include "accounts/register_screen.h"
#include "accounts/welcome_screen.h"
#include "connection/connectivity_chip.h"
#include "kit/a11y/accessibility.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/theme/contrast.h"
#include "kit/theme/theme.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/compact_row.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/item_list_view.h"
#include "help/help_screen.h"
#include "kit/pageparts/async_view.h"
#include "cv/cv_documents_screen.h"
#include "cv/cv_editor.h"
#include "cv_store.h"
#include "ai/local_ai_engine_panel.h"
#include "ai/local_ai_screen.h"
#include "ai/model_catalog_card.h"
#include "ai_store.h"
#include "settings/ai_settings_tab.h"
#include "kit/settings/language_picker.h"
#include "settings/account_security_tab.h"
#include "settings/updates_section.h"
#include "kit/settings/settings.h"
#include "kit/widgets/toggle_switch.h"
#include "monitors/monitor_card.h"
#include "monitors/monitors_screen.h"
#include "monitors/monitors_tab.h"
#include "monitors/notification_row.h"
#include "monitors/notifications_tab.h"
#include "automation/automation_journal_tab.h"
#include "automation/automation_overview_tab.h"
#include "automation/automation_rules_tab.h"
#include "automation/automation_screen.h"
#include "automation/smtp_account_tab.h"
#include "opportunities/opportunity_detail_screen.h"
#include "opportunities/opportunity_detail_view.h"
#include "search/keyword_chips_editor.h"
#include "search/search_api.h"
#include "search/search_criteria.h"
#include "search/search_criteria_panel.h"
#include "kit/format/countries.h"
#include "search/search_history_tab.h"
#include "search/search_results_panel.h"
#include "search/search_run_controller.h"
#include "search/search_screen.h"
#include "search_store.h"
#include "shell/frame/account_badge.h"
#include "shell/frame/app_frame.h"
#include "shell/frame/shortcuts_help_dialog.h"
#include "shell/frame/sidebar_destinations.h"
#include "shell/frame/sidebar_item.h"
#include "shell/palette/command_palette.h"
#include "sources/source_row.h"
#include "sources/sources_screen.h"
#include "organisations/organisation_detail_screen.h"
#include "organisations/organisations_screen.h"
#include "sync/account_security_card.h"
#include "sync/sync_devices_card.h"
#include "sync/sync_tab.h"
#include "sync_store.h"
#include "workspaces/workspace_detail_screen.h"
#include "workspaces/workspaces_screen.h"
#include "tracking/tracking_sheet_view.h"
#include "tracking/application_packet_screen.h"
#include "tracking/application_board.h"
#include "tracking/saved_list_tab.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace tsy;
using namespace tsy::testing;

namespace {

// The places the data rows name and reach() brings a fixture to. The four automation values must
// stay next to each other and in the order of the screen's tabs, since reachAutomation() subtracts
// automationOverview from the stop to get a tab index: automationAccount gives 2. A new value with
// no case in reach() falls through to its last switch and ends on the page a plain sign-in shows.
enum class Stop { welcome, chooseProfile, registration, recoveryPhrase, login, dashboard, accountMenu, palette,
                  shortcutsDialog, connectionDialog, unlock, help, about, trackingSheet, opportunityDetail,
                  monitors, notifications, sources, savedScreen, savedBoard, packet,
                  searchCriteria, searchResults, searchHistory, pushedDetail, pushedSheet, pushedPacket, profile,
                  cvImport, cvImportReview, cvDocuments, cvEditor, profileForm, aiSettings, localAi,
                  syncPanel, syncPaired, organisations, organisationDetail, workspaces, workspaceDetail,
                  automationOverview, automationRules, automationAccount, automationJournal,
                  onboarding, onboardingLast };

// Asks for activation and waits until the window system grants it. QApplication::focusWidget() is
// null while no window of the program is active, so the focus checks and key presses that follow
// depend on this. False when the wait times out, which callers turn into a null result or a failed
// check.
bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Polls for up to 3 seconds and gives null when no such window appears. The cast accepts
// subclasses too, so shownTopLevel<QDialog>() finds a dialog of whatever class. The loop does not
// stop at a match: with several shown, the last one in Qt's list is returned.
template <class T>
T *shownTopLevel()
{
    T *found = nullptr;
    waitUntil([&] {
        for (auto *w : QApplication::topLevelWidgets()) {
            // A dialog object may still exist after it was closed, so being in the list is not
            // enough: it has to be visible.
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                found = t;
        }
        return found != nullptr;
    }, 3000);
    return found;
}

// The palette counterpart of shownTopLevel(): it searches the descendants of `window` instead of
// the top-level widgets, with the same 3 second limit and the same null on failure. Hidden
// palettes are passed over, so one left from an earlier opening does not count.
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

// Counts at this instant, without waiting. A caller that has just pressed a key must let the event
// loop run first, or poll the count with a QTRY macro: 1 expected after a second Ctrl+K, 0 after
// Escape.
int visiblePalettes(QWidget *window)
{
    int n = 0;
    for (auto *p : window->findChildren<shell::CommandPalette *>())
        n += p->isVisible() ? 1 : 0;
    return n;
}

// The accessible name of what has the focus now (the active item of a menu).
QString focusName()
{
    // Asked before the focus widget, because the arrows in an open menu move its active action and
    // not the focus. A menu with no active item gives an empty name, so a polling comparison goes
    // on waiting.
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        return menu->activeAction() ? menu->activeAction()->text() : QString();
    // No focus widget at all, as in an inactive window, gives an empty name rather than a crash.
    // Callers poll this function while a page is still loading.
    QWidget *w = QApplication::focusWidget();
    return w ? a11yNode(w).name : QString();
}

// Types into the four fields by key events, as a user would, with one password for both the
// password and its confirmation, so that a mismatch never adds an error of its own. An empty
// `name` types nothing and leaves that field blank, which is how the missing name is tested. The
// terms box and the submit button are left to the caller.
void fillRegistration(accounts::RegisterScreen *r, const QString &name, const QString &email, const QString &password)
{
    QTest::keyClicks(r->nameField()->lineEdit(), name);
    QTest::keyClicks(r->emailField()->lineEdit(), email);
    QTest::keyClicks(r->passwordField()->lineEdit(), password);
    QTest::keyClicks(r->confirmField()->lineEdit(), password);
}

// Builds a key press that carries a native scan code, which QTest::keyClick() has no parameter
// for. The event is on the heap because it is meant for QApplication::postEvent(), which takes
// ownership and deletes it. The native virtual key and native modifiers are left at 0.
QKeyEvent *key(int k, Qt::KeyboardModifiers mods, quint32 scanCode, const QString &text)
{
    return new QKeyEvent(QEvent::KeyPress, k, mods, scanCode, 0, 0, text);
}

// What Tab stops at: shown, enabled, taking the Tab focus, and no scrolling container.
bool takesTab(const QWidget *w)
{
    // The bit test lets TabFocus, StrongFocus and WheelFocus through and turns away NoFocus and
    // ClickFocus. isVisibleTo() asks whether the widget would show with its window, so the answer
    // does not depend on the window itself being on screen.
    return w->isEnabled() && w->isVisibleTo(w->window()) && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QScrollArea *>(w)
           && w->window()->windowType() != Qt::Popup; // a drop-down's closed list is no part of the page
}

// Presses Tab from the focused widget until the focus comes back to it (or there is none, or
// as many presses as `window` has widgets): the widgets the focus went through.
QSet<QWidget *> tabAround(QWidget *window)
{
    // The starting widget is not in the result, because the loop ends when the focus returns to
    // it; callers therefore treat it as reached on their own. With nothing focused at the start
    // the set is empty.
    QSet<QWidget *> reached;
    QWidget *start = QApplication::focusWidget();
    // Limits the walk when the focus circles among other widgets and does not come back to the
    // start. A round trip cannot need more presses than there are widgets in the window.
    const int bound = int(window->findChildren<QWidget *>().size());
    for (int i = 0; start && i < bound; ++i) {
        // The key goes to whatever has the focus now, not to the start, since each press moves it
        // on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        reached << now;
    }
    return reached;
}

// Whether `shot` of a focusable part shows the focus ring: its left edge, halfway down, in
// the theme's ring colour.
bool ringDrawn(const QImage &shot)
{
    // Looks at the leftmost pixel column over the middle third of the height, which keeps clear of
    // the corners. More than half of those rows must match: a picture 36 high is read from row 12
    // to row 23, and 7 of the 12 have to be in the ring's colour. An empty picture gives false.
    const QColor ring = kit::currentTheme().focusRing();
    int matching = 0;
    const int from = shot.height() / 3, to = 2 * shot.height() / 3;
    for (int y = from; y < to; ++y) {
        const QColor c = shot.pixelColor(0, y);
        // The three channel differences are added up, so a sum below 40 still matches. That leaves
        // room for blending at the edge, where the drawn colour is not exactly the theme's.
        if (std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) < 40)
            ++matching;
    }
    return matching * 2 > to - from;
}

// Presses Return on `w` with the focus on it, as a keyboard user does.
void pressEnter(QWidget *w)
{
    // A disabled widget ignores key events, so callers wait until a button is enabled before they
    // come here. The focus is given with the Tab reason, the one a keyboard user's arrival has, as
    // opposed to a click.
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w, Qt::Key_Return);
}

// The names that two or more shown, focusable controls under `root` share (the sidebar
// `outside` left out: a page's tab may well be called as its destination): a reader cannot
// tell such buttons apart without looking at the screen.
QStringList sharedNames(QWidget *root, QWidget *outside = nullptr)
{
    // Counts the accessible names and reports those seen more than once with their number: two
    // shown buttons called Run give "Run (2)", and an empty list means that the names all differ.
    // Controls that take the focus by click alone count as well, unlike in takesTab().
    QHash<QString, int> seen;
    for (auto *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || qobject_cast<QScrollArea *>(w))
            continue;
        if (outside && outside->isAncestorOf(w))
            continue;
        const QString name = a11yNode(w).name;
        // Nameless controls are left out here, or they would all be reported as sharing the empty
        // name. unnamedFocusables() is the check for those.
        if (!name.isEmpty())
            ++seen[name];
    }
    QStringList shared;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > 1)
            shared << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    // A QHash has no stable order; sorting makes a failure message read the same from run to run.
    shared.sort();
    return shared;
}

// The index of the criteria row that holds `w` (-1 above the rows).
int criteriaRowOf(QWidget *w)
{
    // Climbs from `w` through its parents to the nearest LabelledRow and returns that row's place
    // in its parent's layout, counted from 0. The numbers are good for comparing two controls of
    // the same panel, as the reading-order check does.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *row = qobject_cast<kit::LabelledRow *>(p))
            return row->parentWidget()->layout()->indexOf(row);
    return -1;
}

// Presses Tab on what has the focus until `reached` holds for it; false when `limit` presses
// did not get there.
bool tabUntil(const std::function<bool(QWidget *)> &reached, int limit = 250)
{
    // The loop looks at `limit` + 1 widgets but presses Tab `limit` times; the last round only
    // looks. The widget that has the focus at the start is tested before the first press, so a
    // target already focused costs no key.
    for (int i = 0; i <= limit; ++i) {
        QWidget *w = QApplication::focusWidget();
        if (w && reached(w))
            return true;
        // With nothing focused the key goes to the active window instead, so that a walk can
        // start, or go on after a focused widget has been replaced.
        if (i < limit)
            QTest::keyClick(w ? w : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return false;
}

} // namespace

// Makes Stop known to QVariant, which QTest::addColumn<Stop>() and QFETCH need to carry it from a
// data function to its test. The macro specialises a Qt template and so has to stand at global
// scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(Stop)

class TestAccessibility : public QObject {
    Q_OBJECT

    // The monitors screen on its Monitors or Notifications tab, or the sources screen, once
    // their lists are shown. The Notifications tab is reached as a keyboard user does: the tab
    // bar, then the arrow.
    QWidget *reachFeature(Stop stop, FrameFixture &f)
    {
        // Monitors and Notifications are tabs of one screen, so both start at the monitors
        // location; the sources have their own. Null is returned when the window does not become
        // active or the content is not there within 10 seconds.
        f.signInAndShow(stop == Stop::sources ? kit::locations::sources() : kit::locations::monitors());
        if (!activate(f.window))
            return nullptr;
        if (stop == Stop::sources) {
            const bool shown = waitUntil([&] {
                // f.page() is asked again at each poll and may be null until the page is built. A
                // count label together with at least one row is taken as the sign that the list
                // has loaded.
                auto *s = f.page<sources::SourcesScreen>();
                return s && s->countLabel() && !s->rows().isEmpty();
            }, 10000);
            return shown ? f.window : nullptr;
        }
        auto *screen = f.page<monitors::MonitorsScreen>();
        if (!screen || !waitUntil([&] {
                auto *tab = f.page<monitors::MonitorsTab>();
                return tab && !tab->cards().isEmpty();
            }, 10000))
            return nullptr;
        if (stop == Stop::notifications) {
            screen->tabBar()->setFocus(Qt::TabFocusReason);
            // One press of Right moves from the first tab to the second. The Monitors cards were
            // awaited above, so the key is not sent into a screen that is still loading.
            QTest::keyClick(screen->tabBar(), Qt::Key_Right);
            if (!waitUntil([&] {
                    auto *tab = f.page<monitors::NotificationsTab>();
                    return tab && !tab->rows().isEmpty();
                }, 10000))
                return nullptr;
        }
        return f.window;
    }

    // The automation screen on one of its tabs, reached as a keyboard user does: the tab bar,
    // then the arrows; once the tab's content is shown.
    QWidget *reachAutomation(Stop stop, FrameFixture &f)
    {
        // Opens the screen on its first tab and waits for the overview's data even when another
        // tab is wanted, since the way there starts from that tab's place in the bar. Null on a
        // timeout or when the window stays inactive.
        f.signInAndShow(kit::locations::automation());
        if (!activate(f.window))
            return nullptr;
        auto *screen = f.page<automation::AutomationScreen>();
        // A view not made yet counts as not shown, and so does one in a state other than Data,
        // such as loading. The polls below go on until the content itself stands there.
        const auto shown = [](kit::AsyncView *view) { return view && view->shown() == kit::AsyncView::Shown::Data; };
        if (!screen || !waitUntil([&] { auto *t = f.page<automation::AutomationOverviewTab>(); return t && shown(t->view()); }, 10000))
            return nullptr;
        // The distance in the enum is the tab's index and also the number of Right presses:
        // automationOverview gives 0 and returns at once, automationJournal gives 3.
        const int tab = int(stop) - int(Stop::automationOverview);
        if (tab == 0)
            return f.window;
        screen->tabBar()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < tab; ++i)
            QTest::keyClick(screen->tabBar(), Qt::Key_Right);
        // Each tab has a class of its own, so the wait asks for the page that belongs to the stop.
        // The default stands for the journal, because the overview has returned before this point.
        const bool ready = waitUntil([&] {
            switch (stop) {
            case Stop::automationRules: {
                auto *t = f.page<automation::AutomationRulesTab>();
                return t && shown(t->view());
            }
            case Stop::automationAccount: {
                auto *t = f.page<automation::SmtpAccountTab>();
                return t && shown(t->view());
            }
            default: {
                auto *t = f.page<automation::AutomationJournalTab>();
                return t && shown(t->view());
            }
            }
        }, 10000);
        return ready ? f.window : nullptr;
    }

    // Brings the fixture to `stop`; the widget whose tree a reader walks there.
    QWidget *reach(Stop stop, ScreenFixture &f)
    {
        // Null means that the place was not reached, and callers check for it. The result is a
        // popup or a dialog where the stop is one, otherwise the whole window. The casts to
        // FrameFixture are unchecked: apart from the signed-out stops in the first group and the
        // two onboarding stops, `f` has to be a FrameFixture.
        switch (stop) {
        case Stop::welcome:
        case Stop::chooseProfile:
        case Stop::registration:
        case Stop::login:
        case Stop::recoveryPhrase: {
            f.startSettled();
            // The recovery phrase is shown after a registration, so it starts from the same form.
            // Welcome and chooseProfile share one location: which of the two appears depends on
            // whether the fixture already has a profile.
            const QString where = stop == Stop::login ? kit::locations::login()
                                  : stop == Stop::registration || stop == Stop::recoveryPhrase ? kit::locations::registration()
                                                                                               : kit::locations::welcome();
            if (!f.show(where) || !activate(f.window))
                return nullptr;
            if (stop == Stop::recoveryPhrase) {
                auto *r = f.page<accounts::RegisterScreen>();
                QTest::qWait(20);
                fillRegistration(r, QStringLiteral("Grace"), QStringLiteral("grace@example.org"),
                                 QStringLiteral("a long enough password"));
                r->termsBox()->setChecked(true);
                // Submitted by Return on the button, not by a click, because the road has to work
                // from the keyboard. The phrase view may not exist until the registration has gone
                // through, so the wait tests the pointer before its visibility.
                r->submitButton()->setFocus();
                QTest::keyClick(r->submitButton(), Qt::Key_Return);
                if (!waitUntil([&] { return r->phraseView() && r->phraseView()->isVisible(); }))
                    return nullptr;
            }
            return f.window;
        }
        case Stop::monitors:
        case Stop::notifications:
        case Stop::sources:
            return reachFeature(stop, static_cast<FrameFixture &>(f));
        case Stop::syncPanel:
        case Stop::syncPaired:
            return reachSync(stop, static_cast<FrameFixture &>(f));
        case Stop::organisations:
        case Stop::organisationDetail:
        case Stop::workspaces:
        case Stop::workspaceDetail:
            return reachCollaboration(stop, static_cast<FrameFixture &>(f));
        case Stop::automationOverview:
        case Stop::automationRules:
        case Stop::automationAccount:
        case Stop::automationJournal:
            return reachAutomation(stop, static_cast<FrameFixture &>(f));
        case Stop::profile:
        case Stop::profileForm: {
            auto &frame = static_cast<FrameFixture &>(f);
            frame.signInAndShow(kit::locations::profile());
            if (!activate(frame.window))
                return nullptr;
            const bool shown = waitUntil([&] {
                auto *s = frame.page<profile::ProfileScreen>();
                return s && s->page();
            }, 10000);
            // Both the failure and the plain profile stop end here. Below this line the page is
            // known to be there, which the chain of calls to the edit button depends on.
            if (!shown || stop == Stop::profile)
                return shown ? frame.window : nullptr;
            // The general information's form, opened by the keyboard.
            QPushButton *edit = frame.page<profile::ProfileScreen>()->page()->generalInfo()->editButton();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            // The dialog and not the window is the root, so the caller's name and heading checks
            // cover the form alone and leave out the page behind it.
            return shownTopLevel<profile::RecordFormDialog>();
        }
        case Stop::cvImport:
        case Stop::cvImportReview: {
            auto &frame = static_cast<FrameFixture &>(f);
            frame.signInAndShow(kit::locations::profileCv());
            if (!activate(frame.window))
                return nullptr;
            auto *s = frame.page<profile::CvImportScreen>();
            if (!s)
                return nullptr;
            if (stop == Stop::cvImport)
                return frame.window;
            // The review needs a real file to import. It lies in the fixture's own directory and
            // is closed before the import starts, so that its content is written out when it is
            // read.
            const QString path = frame.dir.filePath(QStringLiteral("cv.txt"));
            QFile cv(path);
            if (!cv.open(QIODevice::WriteOnly))
                return nullptr;
            // These two lines fix what later checks look for: the skills become the item read as
            // "Accept 'Python, SQL'", the experience the one read as "Edit 'Analyst · Acme ·
            // 2020-03'". Changing the text means changing those names too.
            cv.write("Skills: Python, SQL\nExperience: Analyst | Acme | 2020-03\n");
            cv.close();
            // The file to choose is set before the click, because the click is what asks for it.
            frame.chooseNextFile(path);
            s->chooseButton()->click();
            return waitUntil([&] { return s->reviewList() != nullptr; }, 10000) ? frame.window : nullptr;
        }
        case Stop::cvDocuments:
        case Stop::cvEditor: {
            auto &frame = static_cast<FrameFixture &>(f);
            // The CV is put on the server double before the sign-in, so that the document list
            // finds it when the screen first reads it. Its title is the heading the editor stop is
            // checked for.
            frame.server->data<enginedouble::CvDouble>().create(
                boost::json::object{{"title", "Dev CV"}, {"language", "en"}, {"data", boost::json::object{{"summary", "Qt."}}}});
            frame.signInAndShow(kit::locations::cvDocuments());
            if (!activate(frame.window))
                return nullptr;
            // Looks the card up afresh at each call, since the screen and its cards may not exist
            // yet or may have been made again; null until then.
            const auto card = [&] { auto *s = frame.page<cv::CvDocumentsScreen>(); return s ? s->findChild<QWidget *>(QStringLiteral("CvDocumentCard")) : nullptr; };
            if (!waitUntil([&] { return card() != nullptr; }, 10000))
                return nullptr;
            if (stop == Stop::cvEditor) {
                // The first icon button of the card is the one that opens the editor, so the order
                // of the buttons on the card matters here. The editor may stand before its content
                // has loaded, hence the wait for both.
                card()->findChildren<kit::IconButton *>().at(0)->click();
                if (!waitUntil([&] { auto *e = frame.page<cv::CvDocumentsScreen>()->editor(); return e && e->editContent(); }, 10000))
                    return nullptr;
            }
            // The offscreen platform lets the window go inactive while the cards come in.
            if (!activate(frame.window))
                return nullptr;
            return frame.window;
        }
        case Stop::onboarding:
        case Stop::onboardingLast: {
            f.signIn();
            if (!f.show(kit::locations::onboarding()) || !activate(f.window))
                return nullptr;
            profile::OnboardingPage *wizard = nullptr;
            // The assignment inside the condition keeps the page that ended the wait, so `wizard`
            // is not null below.
            if (!waitUntil([&] { return (wizard = f.page<profile::OnboardingPage>()) != nullptr; }, 10000))
                return nullptr;
            if (stop == Stop::onboardingLast) {
                // Continue by keyboard to the last step, where the same button reads Finish.
                wizard->nextButton()->setFocus(Qt::TabFocusReason);
                // One press fewer than there are steps: with kSteps at 7 this sends 6, going from
                // step() 0 to step() 6. The button is the same object throughout, so it can be
                // pressed again without being looked up.
                for (int step = 1; step < profile::OnboardingPage::kSteps; ++step)
                    QTest::keyClick(wizard->nextButton(), Qt::Key_Return);
                // Catches a step that refused to go on. Without it the caller would check an
                // earlier step under the name of the last one.
                if (wizard->step() != profile::OnboardingPage::kSteps - 1)
                    return nullptr;
            }
            return f.window;
        }
        // These stops need the signed-in frame and are handled after the switch. Because they are
        // listed and there is no default, a compiler that warns about unhandled enum values can
        // point at a Stop added later.
        case Stop::dashboard:
        case Stop::accountMenu:
        case Stop::palette:
        case Stop::shortcutsDialog:
        case Stop::connectionDialog:
        case Stop::unlock:
        case Stop::trackingSheet:
        case Stop::opportunityDetail:
        case Stop::savedScreen:
        case Stop::savedBoard:
        case Stop::packet:
        case Stop::searchCriteria:
        case Stop::searchResults:
        case Stop::searchHistory:
        case Stop::pushedDetail:
        case Stop::pushedSheet:
        case Stop::pushedPacket:
            break;
        case Stop::aiSettings:
        case Stop::localAi: {
            auto &ff = static_cast<FrameFixture &>(f);
            auto &ai = f.server->data<enginedouble::AiStore>();
            // Two providers that differ in their id and display name, so that their cards repeat
            // the same buttons for different objects. The wait below expects exactly two cards, so
            // a provider added here changes that number as well.
            for (const char *id : {"a", "b"})
                ai.seedProvider({{"id", id}, {"kind", "groq"}, {"display_name", std::string("Groq ") + id}, {"model", "llama"},
                                 {"enabled", true}, {"key_required", true}, {"has_key", true}});
            ff.signInAndShow(stop == Stop::aiSettings ? kit::locations::settings(3) : kit::locations::localAi());
            if (!activate(f.window))
                return nullptr;
            // The settings tab is ready when both seeded providers have cards; the local AI screen
            // when its engine panel has filled its catalogue. A page that is still null counts as
            // not ready.
            const bool shown = waitUntil([&] {
                if (stop == Stop::aiSettings)
                    return f.page<settings::AiSettingsTab>() && f.page<settings::AiSettingsTab>()->providerCards().size() == 2;
                auto *screen = f.page<ai::LocalAiScreen>();
                return screen && !screen->enginePanel()->catalogCards().isEmpty();
            });
            return shown ? f.window : nullptr;
        }
        case Stop::help:
        case Stop::about: {
            auto &ff = static_cast<FrameFixture &>(f);
            ff.signInAndShow(stop == Stop::help ? kit::locations::help() : kit::locations::settings(7));
            if (!activate(f.window))
                return nullptr;
            // Once the engine's answers are shown: the request form, the Updates card's buttons.
            const bool shown = waitUntil([&] {
                // The page alone is not enough in either case: the form and the check button are
                // made later than the widgets that hold them, so each pointer is tested on its
                // own.
                return stop == Stop::help ? f.page<help::HelpScreen>() && f.page<help::HelpScreen>()->form()
                                          : f.page<settings::UpdatesSection>()
                                                && f.page<settings::UpdatesSection>()->checkButton();
            });
            return shown ? f.window : nullptr;
        }
        }
        auto &ff = static_cast<FrameFixture &>(f);
        if (stop == Stop::trackingSheet) {
            ff.signInAndShow(*kit::locations::savedItem(QStringLiteral("saved-1")));
            // The sheet takes the focus on the turn after it replaces its loading state.
            if (!activate(f.window) || !waitUntil([&] {
                    auto *sheet = f.page<tracking::TrackingSheetView>();
                    // isAncestorOf() gives false for a null widget, so the poll simply goes on
                    // while nothing has the focus.
                    return sheet && sheet->isAncestorOf(QApplication::focusWidget());
                }, 10000))
                return nullptr;
            return f.window;
        }
        if (stop == Stop::savedScreen) {
            ff.signInAndShow(kit::locations::saved());
            if (!activate(f.window) || !waitUntil([&] {
                    auto *tab = f.page<tracking::SavedListTab>();
                    return tab && tab->listView();
                }, 10000))
                return nullptr;
            return f.window;
        }
        if (stop == Stop::savedBoard) {
            ff.signInAndShow(kit::locations::saved(1));
            if (!activate(f.window) || !waitUntil([&] {
                    auto *board = f.page<tracking::ApplicationBoard>();
                    // A card in the preparing column is the sign of a loaded board: the columns
                    // themselves could stand there empty before the applications have been read.
                    return board && board->boardView() && !board->boardView()->column(QStringLiteral("preparing"))->cards().isEmpty();
                }, 10000))
                return nullptr;
            return f.window;
        }
        if (stop == Stop::packet) {
            ff.signInAndShow(*kit::locations::packet(QStringLiteral("saved-1")));
            if (!activate(f.window) || !waitUntil([&] { return f.page<tracking::ApplicationPacketView>() != nullptr; }, 10000))
                return nullptr;
            return f.window;
        }
        // These groups leave before the sign-in below, because their helpers sign in on their own
        // with a starting location that fits them.
        if (stop == Stop::searchCriteria || stop == Stop::searchResults || stop == Stop::searchHistory)
            return reachSearch(stop, ff);
        if (stop == Stop::pushedDetail || stop == Stop::pushedSheet || stop == Stop::pushedPacket)
            return reachPushed(stop, ff);
        // The remaining stops all start from the page that a plain sign-in shows. Those that need
        // more than this page open a menu, a dialog or another page from it in the switch below.
        ff.signInAndShow();
        if (!activate(f.window))
            return nullptr;
        auto *frame = ff.frame();
        switch (stop) {
        case Stop::accountMenu:
            frame->accountBadge()->setFocus();
            QTest::keyClick(frame->accountBadge(), Qt::Key_Return);
            // A menu is a popup window of its own, so it is returned as the root in place of the
            // frame's window.
            return waitUntil([] { return QApplication::activePopupWidget() != nullptr; }) ? QApplication::activePopupWidget() : nullptr;
        case Stop::palette:
            QTest::qWait(20);
            // The key goes to the focused widget, as a typed one would. The short wait before it
            // lets the page's first focus be set; the F1 and Ctrl+L cases do the same.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
            return shownPalette(f.window);
        case Stop::shortcutsDialog:
            QTest::qWait(20);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            return shownTopLevel<shell::ShortcutsHelpDialog>();
        case Stop::connectionDialog:
            frame->connectionChip()->setFocus();
            QTest::keyClick(frame->connectionChip(), Qt::Key_Return);
            // No special dialog class is asked for: the connection dialog is the one top-level
            // dialog expected to be open at this moment.
            return shownTopLevel<QDialog>();
        case Stop::opportunityDetail:
            // The router replaces the page, so this detail has nothing under it. reachPushed()
            // opens the same opportunity over the dashboard instead, where a Back button is
            // expected.
            f.router()->go(QStringLiteral("/opportunities/opp-001"));
            if (!waitUntil([&] {
                    auto *s = f.page<opportunities::OpportunityDetailScreen>();
                    return s && s->detailView();
                }, 10000))
                return nullptr;
            return f.window;
        case Stop::unlock:
            QTest::qWait(20);
            // Ctrl+L locks the profile, and the unlock page is the login screen again, this time
            // headed "Profile locked".
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
            if (!waitUntil([&] { return f.page<accounts::LoginScreen>() != nullptr; }))
                return nullptr;
            return f.window;
        default:
            return f.window;
        }
    }

    // The Sync tab of the settings: the online account panel of a device not linked, or the
    // cards of a paired device with a device waiting for approval and a conflict.
    QWidget *reachSync(Stop stop, FrameFixture &f)
    {
        // The paired state is written into the sync double before the sign-in, so that the first
        // answers the tab reads already describe a linked device. Without this block the tab shows
        // the panel for signing in.
        if (stop == Stop::syncPaired) {
            auto &sync = f.server->data<enginedouble::SyncDouble>();
            sync.accounts[QStringLiteral("a@b.c")].verified = true;
            sync.linked = sync.paired = true;
            sync.email = QStringLiteral("a@b.c");
            sync.serverUrl = QStringLiteral("https://sync.example");
            // The phone waiting for approval is one of the two device rows that the wait below
            // expects. Its name also ends up in the buttons "Approve 'Phone'" and "Revoke 'Phone'"
            // that syncTabSectionsAndKeys() looks for.
            sync.addPendingDevice(QStringLiteral("Phone"), QStringLiteral("android"), QStringLiteral("123 456"));
            // One conflict about a whole note; its buttons are read as "Keep this device's
            // version: note · *" and "Take the other version: note · *". The text is parsed as an
            // array, so further conflicts would be further elements.
            sync.conflicts = boost::json::parse(R"([{"id":1,"kind":"note","local":{"value":"a"},"remote":{"value":"b"}}])").as_array();
        }
        f.signInAndShow(kit::locations::settings(4));
        if (!activate(f.window))
            return nullptr;
        const bool shown = waitUntil([&] {
            auto *tab = f.page<sync::SyncTab>();
            if (!tab)
                return false;
            // For an unlinked device a line edit is enough of a sign: it means that the form of
            // the online account panel has been built.
            if (stop == Stop::syncPanel)
                return tab->findChild<QLineEdit *>() != nullptr;
            auto *devices = tab->findChild<sync::SyncDevicesCard *>();
            auto *security = tab->findChild<sync::AccountSecurityCard *>();
            // The conflict comes in its own answer: Tab can only reach its buttons once they are
            // made and shown (a widget added to a shown layout shows on a later turn).
            auto *keep = tab->findChild<QPushButton *>(QStringLiteral("keepLocal"));
            return devices && devices->rows().size() == 2 && security && security->storageLine()->isVisibleTo(security)
                   && keep && keep->isVisibleTo(tab);
        }, 10000);
        return shown ? f.window : nullptr;
    }

    // The organisations and workspaces, with a paired device: the list, an organisation the
    // user owns, the workspaces, a workspace with opportunities, searches and a note.
    QWidget *reachCollaboration(Stop stop, FrameFixture &f)
    {
        // Sets the same paired account as reachSync(), without the waiting device and the
        // conflict. It happens before the sign-in, so that the pages find the device linked on
        // their first read.
        auto &sync = f.server->data<enginedouble::SyncDouble>();
        sync.accounts[QStringLiteral("a@b.c")].verified = true;
        sync.linked = sync.paired = true;
        sync.email = QStringLiteral("a@b.c");
        sync.serverUrl = QStringLiteral("https://sync.example");
        // The two detail pages take an id, and their functions return a value that may be empty,
        // hence the star. The ids are fixed ones the double has to know: org-1 and ws-1.
        const QString where = stop == Stop::organisations        ? kit::locations::organisations()
                              : stop == Stop::organisationDetail ? *kit::locations::organisation(QStringLiteral("org-1"))
                              : stop == Stop::workspaces         ? kit::locations::workspaces()
                                                                 : *kit::locations::workspace(QStringLiteral("ws-1"));
        f.signInAndShow(where);
        if (!activate(f.window))
            return nullptr;
        const bool shown = waitUntil([&] {
            switch (stop) {
            case Stop::organisations: {
                auto *s = f.page<organisations::OrganisationsScreen>();
                return s && s->listView() && s->listView()->shown() == kit::AsyncView::Shown::Data;
            }
            case Stop::organisationDetail: {
                auto *s = f.page<organisations::OrganisationDetailScreen>();
                // The audit log and the members stand in two views, each with a loading state of
                // its own, so both have to show their data before the page counts as complete.
                return s && s->auditView() && s->auditView()->shown() == kit::AsyncView::Shown::Data
                       && s->membersView()->shown() == kit::AsyncView::Shown::Data;
            }
            case Stop::workspaces: {
                auto *s = f.page<workspaces::WorkspacesScreen>();
                return s && s->listView() && s->listView()->shown() == kit::AsyncView::Shown::Data;
            }
            default: {
                auto *s = f.page<workspaces::WorkspaceDetailScreen>();
                return s && s->page();
            }
            }
        }, 10000);
        return shown ? f.window : nullptr;
    }

    // Pages opened over another, with their Back button: the detail over the dashboard, the
    // sheet over the saved list, the packet over the sheet.
    QWidget *reachPushed(Stop stop, FrameFixture &f)
    {
        // The page underneath comes first: the dashboard for the opportunity, the saved list for
        // the sheet and the packet. pushOver() then opens the next page above it, which is what
        // brings the Back button.
        f.signInAndShow(stop == Stop::pushedDetail ? kit::locations::dashboard() : kit::locations::saved());
        if (!activate(f.window))
            return nullptr;
        // Asks the current page's scaffold each time, since the scaffold changes with the page.
        // Used together with a test for the page itself, so that a Back button is not checked on
        // the wrong one.
        const auto backShown = [&] {
            auto *scaffold = f.page<kit::PageScaffold>();
            return scaffold && scaffold->backButton()->isVisible();
        };
        if (stop == Stop::pushedDetail) {
            kit::pushOver(*f.container, kit::locations::opportunity(QStringLiteral("opp-001")));
            const bool shown = waitUntil([&] {
                auto *s = f.page<opportunities::OpportunityDetailScreen>();
                return s && s->detailView() && backShown();
            }, 10000);
            return shown ? f.window : nullptr;
        }
        // The packet goes through the sheet as well, because it is opened by the sheet's own
        // button. That makes three levels for pushedPacket: the list, the sheet, the packet.
        kit::pushOver(*f.container, kit::locations::savedItem(QStringLiteral("saved-1")));
        if (!waitUntil([&] { return f.page<tracking::TrackingSheetView>() != nullptr && backShown(); }, 10000))
            return nullptr;
        if (stop == Stop::pushedSheet)
            return f.window;
        f.page<tracking::TrackingSheetView>()->packetButton()->click();
        const bool shown =
            waitUntil([&] { return f.page<tracking::ApplicationPacketView>() != nullptr && backShown(); }, 10000);
        return shown ? f.window : nullptr;
    }

    // The search screen with a sentence analysed (its criteria), then with the run's
    // results, then on its History tab, reached with the arrow keys from the tab row.
    QWidget *reachSearch(Stop stop, FrameFixture &f)
    {
        // Gives runs started from now on the status completed, so that results can come without
        // the test having to drive the run forward. It must be set before the start button is
        // pressed.
        f.server->data<enginedouble::SearchDouble>().setNewRunStatus(QStringLiteral("completed"));
        f.signInAndShow(kit::locations::search(QStringLiteral("stage en informatique à Douala")));
        if (!activate(f.window))
            return nullptr;
        auto *screen = f.page<search::SearchScreen>();
        // The start button becomes visible once the sentence in the location has been turned into
        // criteria, so it marks the end of the analysis.
        if (!screen || !waitUntil([&] { return screen->startButton()->isVisible(); }))
            return nullptr;
        if (stop == Stop::searchCriteria)
            return f.window;
        screen->startButton()->click();
        // A visible panel may still be without rows. The first row's widget is needed, since the
        // tests go on to walk or open the results.
        if (!waitUntil([&] { return screen->resultsPanel()->isVisible() && screen->resultsPanel()->cardList()->rowWidget(0); }, 10000))
            return nullptr;
        if (stop == Stop::searchResults)
            return f.window;
        // Right is sent after the tab row has taken the focus, so that the key starts from where a
        // user would be at this point and not in the middle of a focus change.
        if (!waitUntil([&] { return screen->tabBar()->hasFocus(); }))
            return nullptr;
        QTest::keyClick(screen->tabBar(), Qt::Key_Right);
        if (!waitUntil([&] { return screen->historyPage() && !screen->historyPage()->rows().isEmpty(); }))
            return nullptr;
        return f.window;
    }

    // Tab, pressed from the focused control, goes through every control of `page` (at least
    // `atLeast` of them) and comes back where it began. A drop-down's list lives in a popup
    // window of its own: not a Tab stop of the page.
    void tabReachesEveryControlOf(QWidget *page, QWidget *window, int atLeast)
    {
        // The list is made before the walk and holds what ought to be reached. The test on
        // window() drops the widgets that live in a popup, which Tab does not visit from here.
        QList<QWidget *> controls;
        for (QWidget *w : page->findChildren<QWidget *>())
            if (takesTab(w) && w->window() == window)
                controls << w;
        // Without a minimum an empty page would pass, since nothing could be missed. A failing
        // check here returns from this helper alone; the calling test is marked as failed but runs
        // on, so callers make this their last step.
        QVERIFY(controls.size() >= atLeast);
        QWidget *start = QApplication::focusWidget();
        QVERIFY(start);
        const QSet<QWidget *> reached = tabAround(window);
        // When the walk ran out of presses or lost the focus, it ended somewhere else than it
        // began, and that shows here before the missed controls are listed.
        QCOMPARE(QApplication::focusWidget(), start);
        // Each missed control is described by class, object name and accessible name, so that it
        // can be found even when it has no name for a reader.
        QStringList missed;
        for (QWidget *w : controls)
            if (w != start && !reached.contains(w))
                missed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName() + QLatin1Char(' ')
                              + a11yNode(w).name;
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
    }

private Q_SLOTS:
    // Runs once before the tests. The switch is static and so holds for each frame built
    // afterwards, and a sidebar that folds is then at its final width without time for a slide.
    void initTestCase() { shell::AppFrame::setAnimationsEnabled(false); }

    // Every stop of the road: nothing that takes the focus is nameless, the focus is
    // where the user arrives, and the page says its heading.
    void roadScreens_data()
    {
        // One row per stop: the heading the page must have and the accessible name that must have
        // the focus on arrival, both in English. An empty heading means that none is asked for, as
        // with the account menu and the palette, which are checked by the popup's own name.
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("firstFocus");
        QTest::newRow("welcome") << Stop::welcome << "Welcome" << "Create a profile";
        QTest::newRow("choose your profile") << Stop::chooseProfile << "Choose your profile" << "Profiles";
        QTest::newRow("registration") << Stop::registration << "Create your local profile" << "Display name";
        QTest::newRow("recovery phrase") << Stop::recoveryPhrase << "Your recovery phrase" << "Copy";
        QTest::newRow("login") << Stop::login << "Sign in" << "E-mail address";
        QTest::newRow("dashboard") << Stop::dashboard << "Hello Ada" << "Retry";
        QTest::newRow("account menu") << Stop::accountMenu << "" << "Settings";
        QTest::newRow("palette") << Stop::palette << "" << "Search for a command or a page";
        QTest::newRow("shortcuts dialog") << Stop::shortcutsDialog << "Keyboard shortcuts" << "Close";
        QTest::newRow("connection dialog") << Stop::connectionDialog << "Connection status" << "Close";
        QTest::newRow("unlock") << Stop::unlock << "Profile locked" << "Password";
        QTest::newRow("help") << Stop::help << "Help & services" << "Help & services";
        QTest::newRow("about") << Stop::about << "Updates" << "About";
        QTest::newRow("tracking sheet") << Stop::trackingSheet << "Tracking" << "Prepare the packet";
        QTest::newRow("opportunity detail") << Stop::opportunityDetail << "Overview" << "View tracking";
        QTest::newRow("monitors") << Stop::monitors << "Monitors" << "History";
        QTest::newRow("notifications") << Stop::notifications << "Monitors" << "Notifications";
        QTest::newRow("sources") << Stop::sources << "Sources" << "Add a source";
        QTest::newRow("automation overview") << Stop::automationOverview << "Requirements to activate" << "Emergency Stop";
        QTest::newRow("automation rules") << Stop::automationRules << "Targeting criteria" << "Criteria and limits";
        QTest::newRow("automation account") << Stop::automationAccount << "Email account (SMTP)" << "E-mail account";
        QTest::newRow("automation journal") << Stop::automationJournal << "Automatic Applications" << "Journal";
        QTest::newRow("saved screen") << Stop::savedScreen << "Saved" << "List";
        QTest::newRow("saved board") << Stop::savedBoard << "Saved" << "Board";
        QTest::newRow("my profile") << Stop::profile << "My profile" << "Import a CV";
        QTest::newRow("cv import") << Stop::cvImport << "Import a CV" << "Choose a file";
        QTest::newRow("cv import review") << Stop::cvImportReview << "Skills" << "Accept 'Python, SQL'";
        QTest::newRow("my CVs") << Stop::cvDocuments << "My CV & Documents" << "Import a CV";
        QTest::newRow("CV editor") << Stop::cvEditor << "Dev CV" << "CV title";
        QTest::newRow("my profile's record form") << Stop::profileForm << "General information" << "Full name *";
        QTest::newRow("onboarding, first step") << Stop::onboarding << "Set up your profile" << "Import a CV";
        QTest::newRow("onboarding, last step") << Stop::onboardingLast << "Summary" << "Finish";
        QTest::newRow("application packet") << Stop::packet << "Assisted Application Packet" << "Assisted Application Packet";
        QTest::newRow("search criteria") << Stop::searchCriteria << "Search" << "Search";
        QTest::newRow("search results") << Stop::searchResults << "Search" << "Search";
        QTest::newRow("search history") << Stop::searchHistory << "Search" << "History";
        QTest::newRow("settings: AI") << Stop::aiSettings << "Providers and fallback order" << "AI";
        QTest::newRow("local AI") << Stop::localAi << "Local AI Engine (Ollama)"
                                  << "You are using personal API keys for certain providers.";
        QTest::newRow("sync panel") << Stop::syncPanel << "Sign in and link this device" << "Sync";
        QTest::newRow("sync, paired") << Stop::syncPaired << "Devices" << "Sync";
        QTest::newRow("organisations") << Stop::organisations << "Organisations" << "Organisations";
        QTest::newRow("organisation") << Stop::organisationDetail << "Activity log" << "Leave";
        QTest::newRow("workspaces") << Stop::workspaces << "Workspaces" << "Archived";
        QTest::newRow("workspace") << Stop::workspaceDetail << "Notes" << "More actions";
        // Back comes first on a pushed page, but the arrival starts on the page's own first control.
        QTest::newRow("opportunity detail pushed") << Stop::pushedDetail << "Overview" << "View tracking";
        QTest::newRow("tracking sheet pushed") << Stop::pushedSheet << "Tracking" << "Prepare the packet";
        QTest::newRow("application packet pushed") << Stop::pushedPacket << "Assisted Application Packet"
                                                   << "Assisted Application Packet";
    }
    void roadScreens()
    {
        QFETCH(Stop, stop);
        QFETCH(QString, heading);
        QFETCH(QString, firstFocus);
        A11yEvents events;
        // Welcome with no profile yet; every other stop has one.
        std::unique_ptr<ScreenFixture> fixture;
        if (stop == Stop::welcome)
            fixture = std::make_unique<AuthFixture>();
        else
            fixture = std::make_unique<FrameFixture>();
        // The fixture is passed by its base class. An AuthFixture is used for the welcome stop
        // alone, which does not need the cast to FrameFixture that most other stops make.
        QWidget *root = reach(stop, *fixture);
        QVERIFY(root);
        // Polled for up to 10 seconds, because the focus is set after a page's data has replaced
        // its loading state. The checks below then read a page that has settled.
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), firstFocus, 10000);
        const QStringList unnamed = unnamedFocusables(root);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        // What a reader says after a name is plain text: a tooltip's markup never reaches it.
        static const QRegularExpression markup(QStringLiteral("<[a-zA-Z/][^>]*>"));
        // The pattern wants a letter or a slash right after the opening bracket. A bold tag or a
        // closing paragraph is caught, while a plain comparison such as 3 < 5 in a description
        // passes.
        for (const A11yNode &node : a11yTree(root))
            QVERIFY2(!markup.match(node.description).hasMatch(), qPrintable(node.name + QStringLiteral(": ") + node.description));
        if (!heading.isEmpty())
            QVERIFY2(headings(root).contains(heading), qPrintable(headings(root).join(QStringLiteral(" | "))));
        // Where the road has one, the name of the popup itself.
        if (stop == Stop::accountMenu)
            QCOMPARE(a11yNode(root).name, QStringLiteral("Account menu"));
        if (stop == Stop::palette)
            QCOMPARE(a11yNode(root).name, QStringLiteral("Command palette"));
        if (stop == Stop::pushedDetail || stop == Stop::pushedSheet || stop == Stop::pushedPacket) {
            QToolButton *back = fixture->page<kit::PageScaffold>()->backButton();
            QCOMPARE(a11yNode(back).name, QStringLiteral("Back"));
            QCOMPARE(a11yNode(back).role, QAccessible::Button);
        }
    }

    // The review of a CV import by keyboard alone: it opens on the first item's Accept; Tab
    // reaches each item's actions, named for their item; Space decides and leaves the focus there; Return on Edit opens the dialog
    // with the focus in its first field, and Escape closes it.
    void cvImportReviewByKeyboard()
    {
        FrameFixture f;
        QVERIFY(reach(Stop::cvImportReview, f));
        auto *screen = f.page<profile::CvImportScreen>();
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Accept 'Python, SQL'"), 10000);
        // Looks at up to 40 focused names and presses Tab between them, testing before the first
        // press. False when the name did not turn up, which the caller's QVERIFY reports.
        const auto tabTo = [](const QString &name) {
            for (int i = 0; i < 40; ++i) {
                if (focusName() == name)
                    return true;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            return false;
        };
        // The widget is kept so that the check after the decision can compare pointers: the same
        // button must still have the focus, not a new one in its place.
        QWidget *accept = QApplication::focusWidget();
        QTest::keyClick(accept, Qt::Key_Space);
        auto *tile = screen->reviewList()->tiles()[0];
        // The decision reaches the tile's item after the key press has been handled, so it is
        // awaited rather than read at once.
        QVERIFY(waitUntil([&] { return tile->item().decision == QLatin1String("accepted"); }));
        QCOMPARE(QApplication::focusWidget(), accept);
        QVERIFY(tabTo(QStringLiteral("Edit 'Analyst · Acme · 2020-03'")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Job title"), 5000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Edit 'Analyst · Acme · 2020-03'"), 5000);
        // Escape must not save. No request to change the second item, the experience, may have
        // gone out while its dialog was open.
        QCOMPARE(f.count("PUT", QStringLiteral("/cv-imports/imp-1/items/2")), 0);
        // The header's actions come by Shift+Tab.
        for (int i = 0; i < 40 && focusName() != QLatin1String("Add to profile"); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), QStringLiteral("Add to profile"));
    }

    // Each error of the sign-in and registration forms is said once, and a field in
    // error is marked so.
    void formErrorsAreAnnouncedOnce_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("invalidField"); // the field marked invalid, if any
        QTest::newRow("login: invalid e-mail") << false << "ada" << "x" << false << "Invalid e-mail address" << "E-mail address";
        QTest::newRow("login: password required") << false << "ada@example.org" << "" << false << "Required" << "Password";
        QTest::newRow("login: refused") << false << "ada@example.org" << "wrong-password" << false << "Wrong e-mail or password." << "";
        QTest::newRow("register: name required") << true << "grace@example.org" << "a long enough password" << true << "Required"
                                                 << "Display name";
        QTest::newRow("register: invalid e-mail") << true << "grace@localhost" << "a long enough password" << true
                                                  << "Invalid e-mail address" << "E-mail address";
        QTest::newRow("register: terms") << true << "grace@example.org" << "a long enough password" << false
                                         << "You must accept the terms of use." << "";
    }
    void formErrorsAreAnnouncedOnce()
    {
        QFETCH(bool, registration);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, terms);
        QFETCH(QString, announced);
        QFETCH(QString, invalidField);
        A11yEvents events;
        FrameFixture f;
        f.startSettled();
        QVERIFY(f.show(registration ? kit::locations::registration() : kit::locations::login()));
        QVERIFY(activate(f.window));
        QTest::qWait(20);
        std::vector<kit::FieldFrame *> fields;
        kit::BusyButton *submit = nullptr;
        if (registration) {
            auto *r = f.page<accounts::RegisterScreen>();
            // The data has no column for the name, so the row that expects the error on "Display
            // name" is the one that leaves it blank. The other registration rows type one.
            const bool nameRequired = invalidField == QLatin1String("Display name");
            fillRegistration(r, nameRequired ? QString() : QStringLiteral("Grace"), email, password);
            r->termsBox()->setChecked(terms);
            submit = r->submitButton();
            // All the fields of the form are listed and not just the wrong one, because the loop
            // at the end also checks that the others are not marked.
            fields = {r->nameField(), r->emailField(), r->passwordField(), r->confirmField()};
        } else {
            auto *l = f.page<accounts::LoginScreen>();
            QTest::keyClicks(l->emailField()->lineEdit(), email);
            QTest::keyClicks(l->passwordField()->lineEdit(), password);
            submit = l->submitButton();
            fields = {l->emailField(), l->passwordField()};
        }
        submit->setFocus();
        // Clearing after the focus has moved to the button drops what was reported during the
        // typing, so that the count below covers the submission alone.
        events.clear();
        QTest::keyClick(submit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(events.announcements().join(QLatin1Char('\n')).contains(announced), 3000);
        // A moment more after the first announcement, so that a second one, were it made, would
        // arrive before the count and fail the test.
        QTest::qWait(50);
        int times = 0;
        // Compared by how the text begins, so an announcement that carries more after the error
        // still counts as saying it.
        for (const auto &said : events.announcements())
            times += said.startsWith(announced) ? 1 : 0;
        QCOMPARE(times, 1);
        for (auto *field : fields) {
            const bool marked = kit::a11y::isInvalid(field->input());
            // Works in both directions: the field named in the row must be marked and the others
            // must not. For the refused sign-in and the unaccepted terms `invalidField` is empty,
            // which matches no label, so no field may be marked.
            QCOMPARE(marked, field->label()->text() == invalidField);
            if (marked) {
                // The error leads the field's description, so a reader hears it on landing there,
                // and the focus has been moved to the field at fault.
                QVERIFY(a11yNode(field->input()).description.startsWith(announced));
                QVERIFY(field->input()->hasFocus());
            }
        }
    }

    void snackbarIsAnnounced()
    {
        A11yEvents events;
        FrameFixture f;
        f.signInAndShow();
        // Showing the page may have announced things of its own. After clearing, the list must
        // hold exactly this one text, which shows both that it was said and that it was said once.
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
        // A sidebar item is focused first, so that there is a known place for the focus to come
        // back to when the palette closes. Which item it is does not matter.
        auto *item = f.frame()->items().at(2);
        item->setFocus();
        QTest::keyClick(item, Qt::Key_K, Qt::ControlModifier);
        auto *palette = shownPalette(f.window);
        QVERIFY(palette);
        QTRY_VERIFY(palette->field()->hasFocus());
        // Goes forwards, backwards and forwards again, so both ends of the palette's focus order
        // are tried. Backtab is sent with Shift, as a real keyboard reports it.
        for (auto tab : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab}) {
            QTest::keyClick(QApplication::focusWidget(), tab, tab == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY(palette->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        // Gives a second palette the time to show before the count, which itself does not wait.
        QTest::qWait(20);
        QCOMPARE(visiblePalettes(f.window), 1);

        // The rows' parent is the list a reader sees. Its role and the rows' roles make a reader
        // treat them as items of one list, and the selected state tells which one Return would
        // run.
        auto *list = palette->rowAt(0)->parentWidget();
        QCOMPARE(a11yNode(list).role, QAccessible::List);
        QCOMPARE(a11yNode(palette->rowAt(0)).role, QAccessible::ListItem);
        QVERIFY(a11yNode(palette->rowAt(0)).state.selected);
        // The key goes to the text field and not to a row: the focus stays in the field while the
        // highlight moves, so the selected state is what a reader has to go by.
        QTest::keyClick(palette->field(), Qt::Key_Down);
        QCOMPARE(palette->highlighted(), 1);
        QVERIFY(a11yNode(palette->rowAt(1)).state.selected);
        QVERIFY(!a11yNode(palette->rowAt(0)).state.selected);

        QTest::keyClick(palette->field(), Qt::Key_Escape);
        QTRY_COMPARE(visiblePalettes(f.window), 0);
        // QCOMPARE wants both sides to be of one type, hence the cast of the item to QWidget.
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
        // The item is checked against the destination with the same index, so the sidebar's items
        // and sidebarDestinations() must keep one order.
        QTRY_COMPARE(f.location(), shell::sidebarDestinations({}).at(1).route);
        // Its description is the status line as plain text, not the rich-text tooltip.
        QCOMPARE(a11yNode(f.frame()->accountBadge()).description, QStringLiteral("Local mode"));
        f.frame()->accountBadge()->setFocus();
        // Key_Enter with the keypad modifier is the Enter of the number pad, which Qt reports as a
        // different key from Key_Return; a button has to accept both.
        QTest::keyClick(f.frame()->accountBadge(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(f.frame()->accountMenu()->isVisible());
        // The first item is active as soon as the menu opens from the keyboard, so that a reader
        // has something to say and Return has something to run.
        QCOMPARE(f.frame()->accountMenu()->activeAction(), f.frame()->accountMenu()->actions().constFirst());
        // An open popup takes the keyboard input, so it is closed before the test ends.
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
        // The dialog gets its inner focus once its window is active; looking for the focus earlier
        // could still find the page behind it.
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTRY_VERIFY(help->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!help->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(item));

        auto *badge = f.frame()->accountBadge();
        badge->setFocus();
        QTest::keyClick(badge, Qt::Key_Return);
        QTRY_VERIFY(f.frame()->accountMenu()->isVisible());
        // Sent to the menu itself, since the popup and not the badge handles keys while it is
        // open. The badge must have the focus back afterwards.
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
        // In a radio group an arrow often selects as it moves. Here the focus alone may move to
        // French: the two checks that follow make sure that neither the stored setting nor the
        // language in use has changed.
        QTest::keyClick(picker->englishButton(), Qt::Key_Left);
        QVERIFY(picker->frenchButton()->hasFocus());
        QVERIFY(f.settings().locale != QStringLiteral("fr"));
        QCOMPARE(text::Localization::instance().language(), text::Language::English);
        // The profiles are a named list whose rows are read by their names.
        auto *list = f.page<accounts::WelcomeScreen>()->profileList();
        QVERIFY(list && list->isVisible());
        QCOMPARE(a11yNode(list).role, QAccessible::List);
        QCOMPARE(a11yNode(list).name, QStringLiteral("Profiles"));
        // The rows are read through the list's accessible interface and not as widgets, because
        // that is how a reader reaches them. The first one must carry the name of the fixture's
        // own profile.
        QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
        QVERIFY(rows && rows->childCount() >= 1);
        QCOMPARE(rows->child(0)->text(QAccessible::Name), ScreenFixture::kName);

        f.signIn();
        f.router()->go(kit::locations::dashboard());
        QTRY_VERIFY(f.frame());
        // The current page is told by the selected state. The items must not be checkable, or a
        // reader would announce them as switches, and the state must agree with what the item
        // itself holds.
        for (auto *item : f.frame()->items()) {
            const auto node = a11yNode(item);
            QCOMPARE(node.role, QAccessible::Button);
            QVERIFY(!node.state.checkable);
            QCOMPARE(node.state.selected, item->selected());
        }
    }

    // The connection chip is a button named by its state, with French typography.
    void connectionChipIsANamedButton_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("en") << false << "Connection status: ";
        QTest::newRow("fr") << true << "État de la connexion : ";
    }
    void connectionChipIsANamedButton()
    {
        QFETCH(bool, french);
        QFETCH(QString, prefix);
        FrameFixture f;
        f.signInAndShow();
        text::Localization::instance().setLanguage(french ? text::Language::French : text::Language::English);
        const auto node = a11yNode(f.frame()->connectionChip());
        // Set back to English before the checks, because a failing check returns at once and would
        // leave French on for the tests that follow.
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(node.role, QAccessible::Button);
        // The prefix alone is not enough: the name must be longer, so that it also says which
        // state the connection is in.
        QVERIFY2(node.name.startsWith(prefix) && node.name.size() > prefix.size(), qPrintable(node.name));
    }

    // On the dashboard, the monitors screen (both tabs) and the sources screen, Tab reaches every
    // control of the page, one after the other, and comes back to where it began.
    void tabReachesEveryControl_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::newRow("dashboard") << Stop::dashboard;
        QTest::newRow("monitors") << Stop::monitors;
        QTest::newRow("notifications") << Stop::notifications;
        QTest::newRow("sources") << Stop::sources;
        QTest::newRow("my CVs") << Stop::cvDocuments;
        QTest::newRow("CV editor") << Stop::cvEditor;
        QTest::newRow("settings: AI") << Stop::aiSettings;
        QTest::newRow("local AI") << Stop::localAi;
        QTest::newRow("automation overview") << Stop::automationOverview;
        QTest::newRow("automation rules") << Stop::automationRules;
        QTest::newRow("automation account") << Stop::automationAccount;
        QTest::newRow("automation journal") << Stop::automationJournal;
        QTest::newRow("my profile") << Stop::profile;
        QTest::newRow("onboarding, first step") << Stop::onboarding;
        QTest::newRow("onboarding, last step") << Stop::onboardingLast;
    }
    void tabReachesEveryControl()
    {
        QFETCH(Stop, stop);
        FrameFixture f;
        QVERIFY(reach(stop, f));
        // The dashboard's data replaces its loading state and moves the focus. A walk begun
        // earlier could lose its starting widget, so this waits for the final place of the focus;
        // the onboarding line does it for the same reason.
        if (stop == Stop::dashboard)
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Retry"), 10000);
        if (stop == Stop::onboarding)
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Import a CV"), 10000);
        QWidget *page = f.router()->currentPage();
        QVERIFY(page);
        // The whole walk is in the helper. The 4 is a lower limit on the controls found, not an
        // expected number.
        tabReachesEveryControlOf(page, f.window, 4);
    }

    // The completeness, objectives and summary cards of My profile: each headed by its title, its
    // field and bar named by what they hold, and the wizard's bar by the step it shows.
    void profileGoalCardsAreNamed()
    {
        FrameFixture f;
        QVERIFY(reach(Stop::profile, f));
        auto *page = f.page<profile::ProfileScreen>()->page();
        const QStringList shown = headings(page);
        // The fixture's profile starts at 0%, and the card's title, like the bar's name below,
        // contains that figure. A fixture with more in its profile would change both.
        for (const char *title : {"Profile 0% complete", "Objectives", "Profile summary"})
            QVERIFY2(shown.contains(QString::fromUtf8(title)), qPrintable(shown.join(QStringLiteral(" | "))));
        QCOMPARE(a11yNode(page->objectives()->customField()).name, QStringLiteral("Other objective…"));
        QCOMPARE(a11yNode(page->summary()->field()).name, QStringLiteral("Profile summary"));
        QCOMPARE(a11yNode(page->completeness()->bar()).name, QStringLiteral("Profile 0% complete"));
        QCOMPARE(a11yNode(page->summary()->approveButton()).role, QAccessible::Button);
        QVERIFY(f.show(kit::locations::onboarding()));
        profile::OnboardingPage *wizard = nullptr;
        QVERIFY(waitUntil([&] { return (wizard = f.page<profile::OnboardingPage>()) != nullptr; }, 10000));
        // The bar is named by its step in words, counted from 1 for the reader, whereas step()
        // counts from 0.
        QCOMPARE(a11yNode(wizard->progress()).name, QStringLiteral("Step 1 of 7 — General information and links"));
    }

    // Each switch of the monitors and sources is a check box named "Turn on or off: " and the name.
    void switchesAreNamed_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::newRow("monitors") << Stop::monitors;
        QTest::newRow("sources") << Stop::sources;
    }
    void switchesAreNamed()
    {
        QFETCH(Stop, stop);
        FrameFixture f;
        QVERIFY(reach(stop, f));
        // Two lists are built and compared: the names expected from the monitors or sources the
        // cards and rows hold, and those read from the switches on the page.
        QStringList names;
        if (stop == Stop::monitors) {
            for (auto *card : f.page<monitors::MonitorsTab>()->cards())
                names << QStringLiteral("Turn on or off: ") + card->monitor().name;
        } else {
            for (auto *row : f.page<sources::SourcesScreen>()->rows())
                if (row->enabledSwitch())
                    names << QStringLiteral("Turn on or off: ") + row->source().name;
        }
        QStringList read;
        for (auto *toggle : f.router()->currentPage()->findChildren<kit::ToggleSwitch *>()) {
            const auto node = a11yNode(toggle);
            QCOMPARE(node.role, QAccessible::CheckBox);
            read << node.name;
        }
        QVERIFY(names.size() >= 2);
        // An exact comparison, so a switch too many, one missing or two in the wrong order fails
        // it. The order in which the page's children are found has to be the order of the cards or
        // rows.
        QCOMPARE(read, names);
    }

    // Return presses the focused button of these screens: their header buttons, a card's or a
    // row's buttons and switches, a filter chip.
    void enterPressesTheScreensButtons()
    {
        {
            FrameFixture f;
            QVERIFY(reach(Stop::monitors, f));
            auto *screen = f.page<monitors::MonitorsScreen>();
            // The answer is queued before the press, because the press is what opens the dialog.
            // The class name recorded in `answered` then proves which dialog it was.
            f.answerNextDialog(QDialog::Rejected);
            pressEnter(screen->newMonitorButton());
            QTRY_COMPARE(f.dialogs.answered(), QStringList{QStringLiteral("tsy::monitors::MonitorEditorDialog")});
            f.answerNextDialog(QDialog::Rejected);
            pressEnter(screen->historyButton());
            QTRY_COMPARE(f.dialogs.answered().size(), 2);
            QCOMPARE(f.dialogs.answered().back(), QStringLiteral("tsy::monitors::MonitorRunHistoryDialog"));
            auto *card = f.page<monitors::MonitorsTab>()->cards().front();
            // The id is copied because the list is read again after a run and its cards may be
            // made anew. From here on the card is looked up by id instead of through the old
            // pointer.
            const QString id = card->monitor().id;
            pressEnter(card->runNowButton());
            QTRY_COMPARE(f.count("POST", QStringLiteral("/monitors/") + id + QStringLiteral("/run")), 1);
            // Once the run's call has ended and the list has been read again, the card's buttons work.
            QTRY_VERIFY(f.count("GET", QStringLiteral("/monitors")) >= 2 && f.page<monitors::MonitorsTab>()->card(id)
                        && f.page<monitors::MonitorsTab>()->card(id)->enabledSwitch()->isEnabled());
            // The number of reads so far, so that the next wait can tell a fresh read of the list
            // from the ones already made.
            const int reads = f.count("GET", QStringLiteral("/monitors"));
            pressEnter(f.page<monitors::MonitorsTab>()->card(id)->enabledSwitch());
            // Exactly one request for one press: a switch that acted twice would send two and end
            // up where it began.
            QTRY_COMPARE(f.count("PATCH", QStringLiteral("/monitors/") + id), 1);
            // Read again, the card keeps the focus on its switch.
            QTRY_VERIFY(f.count("GET", QStringLiteral("/monitors")) > reads && f.page<monitors::MonitorsTab>()->card(id)
                        && f.page<monitors::MonitorsTab>()->card(id)->enabledSwitch()->isEnabled());
            // Compared with the switch of the card as it is now. The focus must survive the new
            // reading of the list, also when the card has been replaced.
            QVERIFY(QApplication::focusWidget() == f.page<monitors::MonitorsTab>()->card(id)->enabledSwitch());
            // The Notifications tab's Mark all as read.
            screen->tabBar()->setCurrentIndex(1);
            QTRY_VERIFY(f.page<monitors::NotificationsTab>() && f.page<monitors::NotificationsTab>()->markAllButton());
            pressEnter(f.page<monitors::NotificationsTab>()->markAllButton());
            QTRY_COMPARE(f.count("POST", QStringLiteral("/notifications/read")), 1);
            // A notification that leads nowhere keeps the focus on its row once the list is read again.
            const auto rowOf = [&](const QString &notification) -> monitors::NotificationRow * {
                // Looks through the rows as they are at each call and gives null while the
                // notification is not listed, which the polls below rely on.
                for (auto *r : f.page<monitors::NotificationsTab>()->rows())
                    if (r->item().id == notification)
                        return r;
                return nullptr;
            };
            QTRY_VERIFY(rowOf(QStringLiteral("n5")));
            // A QPointer turns null when the old row is deleted. The wait asks for a row that is
            // not the old one, so it proves both that the list was rebuilt and that the focus went
            // over to the new row.
            QPointer<monitors::NotificationRow> before = rowOf(QStringLiteral("n5"));
            const int listed = f.count("GET", QStringLiteral("/notifications"));
            pressEnter(before);
            QTRY_VERIFY(f.count("GET", QStringLiteral("/notifications")) > listed && rowOf(QStringLiteral("n5"))
                        && rowOf(QStringLiteral("n5")) != before.data() && QApplication::focusWidget() == rowOf(QStringLiteral("n5")));
            QCOMPARE(f.location(), kit::locations::monitors());
        }
        {
            FrameFixture f;
            QVERIFY(reach(Stop::sources, f));
            auto *screen = f.page<sources::SourcesScreen>();
            f.answerNextDialog(QDialog::Rejected);
            pressEnter(screen->addButton());
            QTRY_COMPARE(f.dialogs.answered(), QStringList{QStringLiteral("tsy::sources::AddSourceDialog")});
            // The dialog dismissed, its window gone, the focus is back on the button that opened it.
            QTRY_VERIFY(!QApplication::activeModalWidget() && QApplication::activeWindow() == screen->window());
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->addButton()));
            // The chip at index 4 stands for the failing filter, as the next check confirms, so
            // the order of the chips matters here.
            pressEnter(screen->filterChips().at(4));
            QTRY_COMPARE(screen->filter(), sources::SourceFilter::failing);
            QPointer<sources::SourceRow> row = screen->rows().front();
            // Kept apart from the row for the same reason as with the monitors: after the switch
            // is pressed the sources are read again, and the row is then found by its id.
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
        {
            FrameFixture f;
            QVERIFY(reach(Stop::dashboard, f));
            QTRY_VERIFY_WITH_TIMEOUT(f.page<dashboard::DashboardPage>(), 10000);
            // Compared as a difference, since the page has already been read while it was reached.
            // One press of Retry must add exactly one read.
            const int before = f.count("GET", QStringLiteral("/dashboard"));
            pressEnter(f.page<dashboard::DashboardPage>()->retryButton());
            QTRY_COMPARE(f.count("GET", QStringLiteral("/dashboard")), before + 1);
            // The page is asked for again after the retry, as the old one may have given way to a
            // loading state in between.
            QTRY_VERIFY_WITH_TIMEOUT(f.page<dashboard::DashboardPage>(), 10000);
            pressEnter(f.page<dashboard::DashboardPage>()->newSearchButton());
            QTRY_COMPARE(f.location(), kit::locations::search());
        }
    }

    // The kit's list rows and tabbed page as a keyboard and a reader meet them: Tab reaches
    // them, they are named, Enter runs a row and an arrow key shows the next tab, and the
    // focus ring stands out (3:1) against the unfocused part, in both themes.
    void kitRowsAndTabsOnTheKeyboard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("part");
        // Two themes times three parts give six rows, with names such as "dark compact row".
        for (bool dark : {false, true})
            for (const char *part : {"list row", "compact row", "tabbed page"})
                QTest::addRow("%s %s", dark ? "dark" : "light", part) << dark << QString::fromLatin1(part);
    }
    void kitRowsAndTabsOnTheKeyboard()
    {
        QFETCH(bool, dark);
        QFETCH(QString, part);
        text::Localization::instance().setLanguage(text::Language::English);
        kit::ThemeManager::instance().apply(dark);
        // The theme belongs to the whole program. The guard puts the light one back on every way
        // out, including the early return of a failed check.
        const auto lightAgain = qScopeGuard([] { kit::ThemeManager::instance().apply(false); });
        QWidget window;
        window.setProperty("tsyPage", true);
        // A plain QWidget paints a style sheet's background only with this attribute, and the
        // contrast measured below depends on what is painted behind the part.
        window.setAttribute(Qt::WA_StyledBackground);
        auto *before = new QPushButton(QStringLiteral("Before"));
        int runs = 0;
        QWidget *shown = nullptr;
        QWidget *focused = nullptr;
        QString name;
        kit::TabbedPage *tabs = nullptr;
        if (part == QLatin1String("tabbed page")) {
            tabs = new kit::TabbedPage({.name = QStringLiteral("sample"),
                                        .title = [] { return QStringLiteral("Sample"); },
                                        .tabs = {{[] { return QStringLiteral("One"); }}, {[] { return QStringLiteral("Two"); }}},
                                        .build = [](int index) { return new QLabel(QString::number(index)); },
                                        .tabsName = [] { return QStringLiteral("Sample tabs"); }});
            // `shown` goes into the layout and `focused` is where Tab should land. They differ for
            // the tabbed page, whose tab bar takes the focus, and are the same widget for the two
            // rows.
            shown = tabs;
            focused = tabs->tabBar();
            name = QStringLiteral("One"); // the bar is read as its current tab
        } else if (part == QLatin1String("compact row")) {
            shown = focused = new kit::CompactRow(new kit::IconGlyph(kit::icons::add, 18), QStringLiteral("Interview"),
                                                  QStringLiteral("Tomorrow"), [&runs] { ++runs; });
            name = QStringLiteral("Interview, Tomorrow");
        } else {
            shown = focused = new kit::ListRow({.leading = new kit::IconGlyph(kit::icons::add, 22),
                                                .title = QStringLiteral("Backups"),
                                                .subtitle = QStringLiteral("Every day"),
                                                .onActivate = [&runs] { ++runs; }});
            name = QStringLiteral("Backups, Every day");
        }
        // The parts were made without a parent; the layout gives them to the window, which deletes
        // them. The order in which they are added is also their Tab order, so the "Before" button
        // has to come first.
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(shown);
        column->addStretch(1);
        window.resize(420, 320);
        window.show();
        QVERIFY(activate(&window));
        before->setFocus(Qt::TabFocusReason);
        QTest::qWait(10);
        const QRect area(focused->mapTo(&window, QPoint(0, 0)), focused->size());
        // Taken from the window and not from the part, so that the background around a ring is in
        // the picture as well. Both pictures cover the same area, one before Tab and one after it.
        const QImage unfocused = window.grab(area).toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), focused);
        QTest::qWait(10);
        const QImage ringed = window.grab(area).toImage();
        QCOMPARE(a11yNode(focused).name, name);
        QVERIFY2(unnamedFocusables(&window).isEmpty(), qPrintable(unnamedFocusables(&window).join(QStringLiteral(", "))));
        // Compares the two pictures pixel by pixel and keeps the largest contrast ratio found. Two
        // equal pixels give 1.0, so that is also the result when nothing changes; the ring has to
        // bring at least one pixel to 3.0.
        double most = 1.0;
        for (int y = 0; y < unfocused.height(); ++y)
            for (int x = 0; x < unfocused.width(); ++x)
                most = std::max(most, kit::contrastRatio(unfocused.pixelColor(x, y), ringed.pixelColor(x, y)));
        QVERIFY2(most >= 3.0, qPrintable(QStringLiteral("the ring changes its pixels by %1:1 at most").arg(most, 0, 'f', 2)));
        if (tabs) {
            QTest::keyClick(focused, Qt::Key_Right);
            QCOMPARE(tabs->currentTab(), 1);
            QVERIFY(tabs->currentPage() && tabs->currentPage()->isVisible());
        } else {
            QCOMPARE(a11yNode(focused).role, QAccessible::Button);
            QTest::keyClick(focused, Qt::Key_Return);
            // One Return, one run: the row must act, and act once.
            QCOMPARE(runs, 1);
        }
    }

    // Every screen where a row repeats its buttons: each button's name says its object, so no
    // two controls a reader reaches are called the same.
    void sameButtonsSayTheirObject_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<bool>("french");
        QTest::newRow("tracking sheet") << Stop::trackingSheet << false;
        QTest::newRow("tracking sheet, French") << Stop::trackingSheet << true;
        QTest::newRow("monitors") << Stop::monitors << false;
        QTest::newRow("monitors, French") << Stop::monitors << true;
        QTest::newRow("search criteria") << Stop::searchCriteria << false;
        QTest::newRow("search history") << Stop::searchHistory << false;
        QTest::newRow("search history, French") << Stop::searchHistory << true;
        QTest::newRow("settings: AI, French") << Stop::aiSettings << true;
        QTest::newRow("local AI") << Stop::localAi << false;
    }
    void sameButtonsSayTheirObject()
    {
        QFETCH(Stop, stop);
        QFETCH(bool, french);
        FrameFixture f;
        QWidget *root = reach(stop, f);
        QVERIFY(root);
        // The language is switched on the finished screen, so the names a reader gets have to
        // follow a change at run time and not merely a start in French.
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        const QStringList shared = sharedNames(root, f.frame()->sidebar());
        // Back to English before the check that may return early, or later tests would look for
        // English names on French pages.
        text::Localization::instance().setLanguage(text::Language::English);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral(", "))));
    }

    // The Account & security tab is looked at on its own, without the sidebar around it: no two of
    // its controls may share a name, and each of its four sections must have a heading. The tab is
    // awaited first, since it comes in after the frame.
    void accountSecurityButtonsAndSections()
    {
        FrameFixture f;
        f.signInAndShow(kit::locations::settings(0));
        QVERIFY(activate(f.window));
        QTRY_VERIFY_WITH_TIMEOUT(f.page<settings::AccountSecurityTab>(), 10000);
        auto *tab = f.page<settings::AccountSecurityTab>();
        const QStringList shared = sharedNames(tab);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral(", "))));
        const QStringList titles = headings(tab);
        for (const char *title : {"Profile", "Language & appearance", "Security", "Danger zone"})
            QVERIFY2(titles.contains(QLatin1String(title)), qPrintable(titles.join(QStringLiteral(" | "))));
    }

    // The Sync tab in its two shapes: a heading per card, no two controls of one name, and
    // every action reached by Tab; Enter on a device's Approve opens its code dialog.
    void syncTabSectionsAndKeys_data()
    {
        QTest::addColumn<Stop>("stop");
        // `titles` are headings the tab must have, `actions` the names that Tab must come to.
        // Further headings and controls are allowed.
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("panel") << Stop::syncPanel << QStringList{"Encrypted sync", "Sign in and link this device"}
                               << QStringList{"Server address", "E-mail address", "Forgot password", "Create an online account"};
        QTest::newRow("paired") << Stop::syncPaired
                                << QStringList{"Encrypted sync", "Devices", "Conflicts to resolve", "Online account security"}
                                << QStringList{"Sync now", "Unlink this device", "Approve 'Phone'", "Revoke 'Phone'",
                                               "Keep this device's version: note · *", "Take the other version: note · *",
                                               "Delete the online account"};
    }
    void syncTabSectionsAndKeys()
    {
        QFETCH(Stop, stop);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, actions);
        FrameFixture f;
        QVERIFY(reach(stop, f));
        auto *tab = f.page<sync::SyncTab>();
        const QStringList shared = sharedNames(tab);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral(", "))));
        const QStringList shownTitles = headings(tab);
        for (const QString &title : titles)
            QVERIFY2(shownTitles.contains(title), qPrintable(shownTitles.join(QStringLiteral(" | "))));
        // Each search starts where the last one ended and may go round the window, with up to 250
        // presses, so the actions need not be listed in their Tab order.
        for (const QString &action : actions)
            QVERIFY2(tabUntil([&](QWidget *w) { return a11yNode(w).name == action; }), qPrintable(action));
        if (stop != Stop::syncPaired)
            return;
        // The focus now stands on the last action found, so Tab goes round once more to the
        // Approve button before it is pressed.
        QVERIFY(tabUntil([&](QWidget *w) { return a11yNode(w).name == QLatin1String("Approve 'Phone'"); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto *dialog = shownTopLevel<QDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(a11yNode(QApplication::focusWidget()).name, QStringLiteral("Pairing code"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
    }

    // The organisations and workspaces: a heading per section, no two controls of one name,
    // and every action reached by Tab; Enter opens what a card or row leads to.
    void collaborationSectionsAndKeys_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("actions");
        // The name of a control to press Return on and the location it must lead to; both are
        // empty where the row has no such step.
        QTest::addColumn<QString>("enterOn");
        QTest::addColumn<QString>("leadsTo");
        QTest::newRow("organisations") << Stop::organisations << QStringList{"Organisations"}
                                       << QStringList{"Join", "Create an organisation"}
                                       << QString() << QString();
        QTest::newRow("organisation") << Stop::organisationDetail << QStringList{"Members", "Activity log"}
                                      << QStringList{"Invite", "Leave", "Role of bea@example.org",
                                                     "Remove bea@example.org from the organisation"}
                                      << QString() << QString();
        QTest::newRow("workspaces") << Stop::workspaces << QStringList{"Workspaces"} << QStringList{"Archived", "New workspace"}
                                    << "Candidatures 2027" << "/workspaces/ws-1";
        QTest::newRow("workspace") << Stop::workspaceDetail << QStringList{"Candidatures 2027", "Opportunities", "Searches", "Notes"}
                                   << QStringList{"More actions", "New note", "Add a note", "Run 'Stages Douala' again", "Delete the note"}
                                   << QString() << QString();
    }
    void collaborationSectionsAndKeys()
    {
        QFETCH(Stop, stop);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, actions);
        QFETCH(QString, enterOn);
        QFETCH(QString, leadsTo);
        FrameFixture f;
        QWidget *root = reach(stop, f);
        QVERIFY(root);
        QWidget *page = f.router()->currentPage();
        // The current page alone is searched. The sidebar lies outside it, so a destination and a
        // page control of one name do not clash.
        const QStringList shared = sharedNames(page);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral(", "))));
        const QStringList shownTitles = headings(page);
        for (const QString &title : titles)
            QVERIFY2(shownTitles.contains(title), qPrintable(shownTitles.join(QStringLiteral(" | "))));
        // A drop-down's name on Linux is its choice; the name set for it is checked apart.
        for (const QString &action : actions)
            QVERIFY2(tabUntil([&](QWidget *w) { return a11yNode(w).name == action || w->accessibleName() == action; }),
                     qPrintable(action));
        if (enterOn.isEmpty())
            return;
        QVERIFY(tabUntil([&](QWidget *w) { return a11yNode(w).name == enterOn; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), leadsTo, 10000);
    }

    // Removing a criterion leaves the focus among the criteria, and Tab goes through them
    // row by row as they are shown, each chip's Remove with its row.
    void criteriaKeepFocusAndReadingOrder()
    {
        FrameFixture f;
        QVERIFY(reach(Stop::searchCriteria, f));
        auto *panel = f.page<search::SearchCriteriaPanel>();
        QVERIFY(panel);
        // The names of categories and countries come after the panel and make its chips again.
        QTRY_VERIFY_WITH_TIMEOUT(f.container->read(search::categoriesReferenceProvider).hasData()
                                     && f.container->read(kit::countriesProvider).hasData(),
                                 10000);
        // Collected anew at each call, because the chips and their buttons may be replaced when a
        // value changes or a name arrives late.
        const auto removeButtons = [&] {
            QList<QToolButton *> out;
            for (auto *chip : panel->findChildren<kit::Chip *>())
                if (chip->isVisible() && chip->removeButton())
                    out << chip->removeButton();
            return out;
        };
        // Tab from the first row's first stop to where Tab leaves the panel: reading order, every
        // Remove and Add reached.
        QList<QWidget *> stops;
        for (auto *w : panel->findChildren<QWidget *>())
            if (takesTab(w))
                stops << w;
        QVERIFY(!stops.isEmpty());
        QList<QPointer<QWidget>> visited;
        // A late answer (a country's name) may make the chips again during a walk: walk again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            visited.clear();
            QWidget *at = nullptr;
            // Picks the leftmost Tab stop of row 0 as the start. Controls above the rows have the
            // index -1 and so are not considered.
            for (auto *w : panel->findChildren<QWidget *>())
                if (takesTab(w) && criteriaRowOf(w) == 0 && (!at || w->mapTo(panel, QPoint()).x() < at->mapTo(panel, QPoint()).x()))
                    at = w;
            QVERIFY(at);
            at->setFocus(Qt::TabFocusReason);
            // The walk ends when the focus leaves the panel, is lost, or comes to a control
            // already seen, so a closed circle cannot keep it going.
            while (at && panel->isAncestorOf(at) && !visited.contains(at)) {
                visited << at;
                QTest::keyClick(at, Qt::Key_Tab);
                at = QApplication::focusWidget();
            }
            // The visited widgets are held in QPointers, so one that has turned null was deleted
            // during the walk. Such a list cannot be compared by position, and the walk is made
            // again, three times at most.
            const bool whole = std::all_of(visited.cbegin(), visited.cend(), [](const QPointer<QWidget> &w) { return !w.isNull(); });
            if (whole)
                break;
        }
        for (int i = 1; i < visited.size(); ++i) {
            QWidget *a = visited[i - 1];
            QWidget *b = visited[i];
            const QRect ra(a->mapTo(panel, QPoint()), a->size());
            const QRect rb(b->mapTo(panel, QPoint()), b->size());
            const int rowA = criteriaRowOf(a), rowB = criteriaRowOf(b);
            // A later row is in order. Within one row the next control must lie below the last
            // one, or on its line and further right: from a left edge of 10 to one of 80 is fine,
            // and so is a chip wrapped onto the next line, whose middle is below the bottom of the
            // one before.
            const bool inOrder = rowB > rowA
                                 || (rowB == rowA && (rb.center().y() > ra.bottom() || (rb.center().y() >= ra.top() && rb.left() > ra.left())));
            QVERIFY2(inOrder, qPrintable(QStringLiteral("Tab goes from %1 (row %2) to %3 (row %4)")
                                             .arg(a11yNode(a).name).arg(rowA).arg(a11yNode(b).name).arg(rowB)));
        }
        for (auto *remove : removeButtons())
            QVERIFY2(visited.contains(remove), qPrintable(a11yNode(remove).name));
        for (auto *field : panel->findChildren<search::ChipListField *>())
            if (field->addButton() && takesTab(field->addButton()))
                QVERIFY2(visited.contains(field->addButton()), qPrintable(a11yNode(field->addButton()).name));

        // Removing a chip: the chip that takes its place takes the focus, else what follows in
        // its row (Add, or the field for a new word).
        const auto chipsOf = [](QWidget *field) {
            QList<kit::Chip *> out;
            for (auto *chip : field->findChildren<kit::Chip *>(Qt::FindDirectChildrenOnly))
                if (chip->isVisible())
                    out << chip;
            // Sorted by line and then from left to right, because the order of the children need
            // not be the order on screen once chips have been added. The first in the result is
            // the one a user sees first.
            std::sort(out.begin(), out.end(), [](kit::Chip *a, kit::Chip *b) {
                return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
            });
            return out;
        };
        // Words typed in make a row of several chips.
        auto *keywords = panel->keywordsEditor();
        for (const char *word : {"alpha", "beta", "gamma"}) {
            keywords->field()->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(keywords->field(), QLatin1String(word));
            QTest::keyClick(keywords->field(), Qt::Key_Return);
            QTRY_VERIFY(keywords->values().contains(QLatin1String(word)));
        }
        QWidget *field = keywords;
        QTRY_VERIFY(chipsOf(field).size() >= 3);
        // Removes the first chip again and again until none is left. With three chips the focus
        // must go to the second one's button, then to the third one's, and at last to what stays
        // in the row.
        while (!chipsOf(field).isEmpty()) {
            const QList<kit::Chip *> before = chipsOf(field);
            // Held in a QPointer because the press may delete the chip. Hidden or deleted both
            // count as removed.
            QPointer<kit::Chip> removed = before.first();
            removed->removeButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(removed->removeButton(), Qt::Key_Space);
            QTRY_VERIFY(!removed || !removed->isVisible());
            QTRY_COMPARE(chipsOf(field).size(), before.size() - 1);
            QWidget *expected = nullptr;
            // The focus is expected on the chip that has moved up to the front. With the row empty
            // it depends on the kind of field: the Add button for a ChipListField, the text field
            // for the keywords editor.
            if (!chipsOf(field).isEmpty())
                expected = chipsOf(field).first()->removeButton();
            else if (auto *list = qobject_cast<search::ChipListField *>(field))
                expected = list->addButton();
            else
                expected = static_cast<search::KeywordChipsEditor *>(field)->field();
            QTRY_COMPARE(QApplication::focusWidget(), expected);
        }
    }

    // Each visible section title is a heading, so that a reader moving by headings finds every
    // part of the page: the board's columns, each monitor, the search's run state and results.
    void sectionTitlesAreHeadings_data()
    {
        QTest::addColumn<Stop>("stop");
        // The titles that must be among the page's headings. It is not a full list, so a page may
        // have more; several come from the fixture's data, such as the names of the two monitors.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("saved board") << Stop::savedBoard << QStringList{"Saved", "Discovered", "Preparing", "Interview"};
        QTest::newRow("monitors") << Stop::monitors << QStringList{"Monitors", "Stages à Douala", "Bourses de master"};
        QTest::newRow("search criteria") << Stop::searchCriteria << QStringList{"Search", "Search criteria"};
        QTest::newRow("CV editor") << Stop::cvEditor << QStringList{"Dev CV", "Template", "Personal Info", "Professional summary",
                                                                    "Experience", "References", "Interests"};
        QTest::newRow("search results") << Stop::searchResults << QStringList{"Search", "Search complete", "12 results"};
        QTest::newRow("dashboard") << Stop::dashboard << QStringList{"Hello Ada", "Getting started", "Upcoming deadlines",
                                                             "Recommendations", "Applications by status",
                                                             "Recent activity", "Source health", "Personal statistics"};
        QTest::newRow("help") << Stop::help << QStringList{"Help & services", "New request", "Your requests"};
        QTest::newRow("sources") << Stop::sources << QStringList{"Sources"};
        QTest::newRow("settings: AI") << Stop::aiSettings
                                      << QStringList{"Artificial intelligence", "Providers and fallback order", "Model per task", "Usage"};
        QTest::newRow("local AI") << Stop::localAi
                                  << QStringList{"Local AI & Models", "Built-in Cloud AI (Tessaryn)", "Cloud processing consent",
                                                 "Local AI Engine (Ollama)", "Installed models", "Recommended model catalog",
                                                 "llama3.2:3b", "Why use local AI?"};
    }
    void sectionTitlesAreHeadings()
    {
        QFETCH(Stop, stop);
        QFETCH(QStringList, expected);
        FrameFixture f;
        QWidget *root = reach(stop, f);
        QVERIFY(root);
        // The dashboard's cards come in as their reads answer.
        for (const QString &title : expected)
            QTRY_VERIFY2_WITH_TIMEOUT(headings(root).contains(title),
                                      qPrintable(title + QStringLiteral(" not in: ") + headings(root).join(QStringLiteral(" | "))), 10000);
    }

    // Each settings tab as a reader and a keyboard meet it: its section titles are headings,
    // nothing that takes the focus is nameless or described in markup, and Tab reaches every
    // control of the tab and comes back where it began.
    void settingsTabs_data()
    {
        // The tabs by their index in the settings. Indexes 3 and 4, the AI and Sync tabs, are
        // missing because they are reached as stops of their own and checked in other tests.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("account & security") << 0 << QStringList{"Profile", "Language & appearance", "Security", "Danger zone"};
        QTest::newRow("preferences") << 1 << QStringList{"Notifications", "Tracking and start-up", "Score weighting", "Network"};
        QTest::newRow("privacy") << 2 << QStringList{"Stored data", "Data sent to third parties", "Consents", "Portability",
                                                     "Selective erasure"};
        QTest::newRow("backups") << 5 << QStringList{"Backups", "History"};
        QTest::newRow("maintenance") << 6 << QStringList{"Storage used", "Tools"};
        QTest::newRow("about") << 7 << QStringList{"Updates", "Publisher & author", "Licence"};
    }
    void settingsTabs()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, sections);
        FrameFixture f;
        f.signInAndShow(kit::locations::settings(tab));
        QVERIFY(activate(f.window));
        QWidget *page = f.router()->currentPage();
        QVERIFY(page);
        // Each title is polled for, since the sections come in as their data arrives. When the
        // last one has been found, the names, the descriptions and the Tab walk are checked on the
        // filled tab.
        for (const QString &title : sections)
            QTRY_VERIFY2_WITH_TIMEOUT(headings(f.window).contains(title),
                                      qPrintable(title + QStringLiteral(" not in: ") + headings(f.window).join(QStringLiteral(" | "))), 10000);
        const QStringList unnamed = unnamedFocusables(f.window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        static const QRegularExpression markup(QStringLiteral("<[a-zA-Z/][^>]*>"));
        for (const A11yNode &node : a11yTree(f.window))
            QVERIFY2(!markup.match(node.description).hasMatch(), qPrintable(node.name + QStringLiteral(": ") + node.description));
        tabReachesEveryControlOf(page, f.window, 3);
    }

    // Each tab of the CV editor, reached from its tab bar by the arrow keys: nothing that
    // takes the focus is nameless, and its sections are headed.
    void cvEditorTabs_data()
    {
        // Tab 0 is not listed, because that is where reach() leaves the editor and where the
        // road's checks look at it. An empty list means that no section heading is asked for on
        // that tab.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("preview") << 1 << QStringList{};
        QTest::newRow("quality") << 2 << QStringList{"Indicators", "Points to check"};
        QTest::newRow("versions") << 3 << QStringList{"Stored versions"};
        QTest::newRow("tailor") << 4 << QStringList{};
    }
    void cvEditorTabs()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, expected);
        FrameFixture f;
        QWidget *root = reach(Stop::cvEditor, f);
        QVERIFY(root);
        cv::CvEditor *editor = f.page<cv::CvDocumentsScreen>()->editor();
        QTabBar *bar = editor->tabs()->tabBar();
        bar->setFocus(Qt::TabFocusReason);
        // As many presses as the tab's index, starting from the first tab. The check that follows
        // shows that none was swallowed, for instance by the focus leaving the bar.
        for (int i = 0; i < tab; ++i)
            QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(editor->tabs()->currentTab(), tab);
        QWidget *page = editor->tabs()->currentPage();
        // Each of these tabs loads its content in an AsyncView. The names are read after the data
        // is shown, or just the loading state would be checked.
        QVERIFY(waitUntil([&] {
            auto *view = page->findChild<kit::AsyncView *>();
            return view && view->shown() == kit::AsyncView::Shown::Data;
        }));
        const QStringList unnamed = unnamedFocusables(root);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        const QStringList found = headings(root);
        for (const QString &title : expected)
            QVERIFY2(found.contains(title), qPrintable(title + QStringLiteral(" not in: ") + found.join(QStringLiteral(" | "))));
    }

    // A chip no key reaches is no press target: the saved list's status chip lets a press
    // through to its row, which opens the sheet as Enter on the row does; neither it nor the
    // sheet's current status shows the pointer of an action.
    void chipsNoKeyReachesAreNoPressTargets()
    {
        FrameFixture f;
        QVERIFY(reach(Stop::savedScreen, f));
        kit::Chip *status = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((status = f.window->findChild<kit::Chip *>(QStringLiteral("savedRowStatus"))) != nullptr, 10000);
        QCOMPARE(status->focusPolicy(), Qt::NoFocus);
        QVERIFY(!status->pressable());
        // The location before the click, so that the wait can tell a real move from the list
        // simply staying where it is.
        const QString before = f.location();
        QTest::mouseMove(status, status->rect().center());
        QCOMPARE(status->cursor().shape(), Qt::ArrowCursor);
        // The click is aimed at the middle of the chip and not at the row beside it: the sheet can
        // open from here only if the press goes through to the row.
        QTest::mouseClick(status, Qt::LeftButton, {}, status->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(f.location() != before && f.location().startsWith(QLatin1String("/saved/")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.page<tracking::TrackingSheetView>(), 10000);
        auto *current = f.page<tracking::TrackingSheetView>()->findChild<kit::Chip *>(QStringLiteral("currentStatus"));
        QVERIFY(current);
        QVERIFY(!current->pressable());
    }

    // The road of a keyboard alone: a search, a result opened, saved, and its card moved on the
    // board, with Tab, Return, the frame's Ctrl+digit, the arrows and Ctrl+Right only.
    void keyboardOnlySearchSaveAndMove()
    {
        FrameFixture f;
        // Set before the search is opened, so that the run started further down is already
        // completed and brings its results.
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
        // The row's widget is asked for at each step instead of being kept, since the list may
        // make its rows again while Tab is on its way.
        QVERIFY(tabUntil([&](QWidget *w) { return w == cards->rowWidget(0); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        opportunities::OpportunityDetailView *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = f.page<opportunities::OpportunityDetailView>()) != nullptr, 10000);
        // A result that is saved already has no Save button. The message tells that case, which
        // comes from the test data, from a real failure.
        QVERIFY2(detail->saveButton(), "the first result is saved already");
        // Saving may replace the button, so it is held in a QPointer. It is not used again after
        // the press.
        QPointer<QPushButton> save = detail->saveButton();
        QVERIFY(tabUntil([&](QWidget *w) { return w == save; }));
        QTest::keyClick(save, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(f.page<opportunities::OpportunityDetailView>()
                                     && f.page<opportunities::OpportunityDetailView>()->detail().savedId,
                                 10000);
        // The wait above ended with the id present, so reading it is allowed here. From now on the
        // id identifies the application on the board.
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
        // The status is copied before the move, because the card object may be replaced when the
        // board changes. The move is later recognised by a status other than this one.
        const QString from = card->item().status.value_or(QString());
        QVERIFY(tabUntil([&](QWidget *w) { return w == board->boardView()->cardOf(savedId); }));

        // Ctrl+Right: the nearest column that takes it; the card is there, and still has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier);
        // The macro evaluates its expression at each try, so the lambda is called anew every time
        // and finds the board and the card as they are then; either may be missing for a while.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            auto *b = f.page<tracking::ApplicationBoard>();
            auto *moved = b && b->boardView() ? b->boardView()->cardOf(savedId) : nullptr;
            return moved && moved->item().status.value_or(QString()) != from;
        }(), 10000);
        const QString to = f.page<tracking::ApplicationBoard>()->boardView()->cardOf(savedId)->item().status.value_or(QString());
        QVERIFY(f.page<tracking::ApplicationBoard>()->boardView()->column(to));
        // Compared by the application's id and not by pointer: the card in the new column may be
        // another object, and it must have the focus all the same.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<tracking::BoardCard *>(QApplication::focusWidget())
                                     && qobject_cast<tracking::BoardCard *>(QApplication::focusWidget())->item().id == savedId,
                                 10000);
    }

    // A page change puts the focus on the new page directly: it never passes through the
    // sidebar (whose Dashboard a reader would say on every move) or a control without a name.
    void pageChangeFocusesThePageDirectly_data()
    {
        // The digit pressed with Ctrl and the location it must open.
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
        // Waits until the focus has left the sidebar for the start page, so that the watch set up
        // below records the page change alone.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && !f.frame()->sidebar()->isAncestorOf(QApplication::focusWidget()), 10000);
        QStringList passed;
        QWidget *sidebar = f.frame()->sidebar();
        // Notes each widget that receives the focus on the way, not just the last one, since a
        // reader speaks at every stop. A moment with no focus at all is not recorded.
        const auto watch = connect(qApp, &QApplication::focusChanged, this, [&](QWidget *, QWidget *now) {
            if (now && (sidebar->isAncestorOf(now) || a11yNode(now).name.isEmpty()))
                passed << QStringLiteral("%1 '%2'").arg(QString::fromLatin1(now->metaObject()->className()), a11yNode(now).name);
        });
        // The digit keys follow one another in Qt's enum, so Key_0 + 4 is Key_4.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(f.location(), location, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && f.frame()->isAncestorOf(QApplication::focusWidget()) && !sidebar->isAncestorOf(QApplication::focusWidget()), 10000);
        // Stays a little longer, so that a focus change coming late, after the page has settled,
        // is recorded too.
        QTest::qWait(200);
        // The watch writes to local variables. It is cut before they go out of scope, as the
        // fixture is torn down after them and would move the focus once more.
        disconnect(watch);
        QVERIFY2(passed.isEmpty(), qPrintable(passed.join(QStringLiteral(", "))));
    }

    // The icons inside line edits are no press targets a key cannot reach: each is a named
    // Tab stop (the password's eye) or lets a press through to its field.
    void lineEditIconsAreReachableOrInert_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::newRow("sources") << Stop::sources;
        QTest::newRow("saved list") << Stop::savedScreen;
        QTest::newRow("search") << Stop::searchCriteria;
        QTest::newRow("palette") << Stop::palette;
    }
    void lineEditIconsAreReachableOrInert()
    {
        QFETCH(Stop, stop);
        FrameFixture f;
        QWidget *root = reach(stop, f);
        QVERIFY(root);
        // Counts the icons that were really judged. The check at the end needs at least one, or a
        // screen without icons would pass without a test.
        int icons = 0;
        for (auto *edit : root->findChildren<QLineEdit *>()) {
            if (!edit->isVisible())
                continue;
            for (auto *button : edit->findChildren<QToolButton *>()) {
                // Qt's own clear button does what Ctrl+A then Delete does from the keyboard.
                const bool clear = button->defaultAction()
                                   && button->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction");
                if (!button->isVisible() || clear)
                    continue;
                ++icons;
                // Two ways to pass: the icon takes the focus and has a name, or it is transparent
                // to the mouse, so that a press lands in the line edit beneath it.
                const bool reachable = button->focusPolicy() != Qt::NoFocus && !a11yNode(button).name.isEmpty();
                QVERIFY2(reachable || button->testAttribute(Qt::WA_TransparentForMouseEvents),
                         qPrintable(edit->objectName() + QStringLiteral(": ") + a11yNode(button).name));
            }
        }
        QVERIFY(icons > 0);
    }

    // A French AZERTY keyboard: Ctrl with the "&" key (where "1" takes Shift) is Ctrl+1,
    // and "/" (Shift+":" there) with Ctrl opens the shortcuts.
    void frenchLayoutShortcuts()
    {
        FrameFixture f;
        f.signInAndShow(kit::locations::settings());
        QVERIFY(activate(f.window));
        QTest::qWait(20);
        // Sent without Shift, as this layout gives "&" on the unshifted key. The key code does not
        // say 1, so the scan code of the first key in the digit row has to. The event is posted
        // because it carries that scan code.
        QApplication::postEvent(QApplication::focusWidget(), key(Qt::Key_Ampersand, Qt::ControlModifier, shell::digitRowScanCode(1), QStringLiteral("&")));
        QTRY_COMPARE(f.location(), QStringLiteral("/dashboard"));
        // The dashboard's data replaces its loading state, and the focus with it: the key goes after.
        QTRY_VERIFY_WITH_TIMEOUT(f.page<dashboard::DashboardPage>(), 10000);
        QTest::qWait(20);
        // The scan code is one off that of the slash key, so the position cannot identify this
        // press; the character has to.
        QApplication::postEvent(QApplication::focusWidget(),
                                key(Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier, shell::slashScanCode() - 1, QStringLiteral("/")));
        auto *help = shownTopLevel<shell::ShortcutsHelpDialog>();
        QVERIFY(help);
        help->reject();
    }

    // The icon buttons of these screens and the sidebar's: each has a plain name a reader says,
    // Tab reaches it, and it shows the focus ring while it has the keyboard focus and only
    // then. Return, Enter and Space press one.
    void iconButtonsOnTheScreens_data()
    {
        QTest::addColumn<Stop>("stop");
        QTest::newRow("dashboard") << Stop::dashboard;
        QTest::newRow("monitors") << Stop::monitors;
        QTest::newRow("sources") << Stop::sources;
        QTest::newRow("tracking sheet") << Stop::trackingSheet;
    }
    void iconButtonsOnTheScreens()
    {
        QFETCH(Stop, stop);
        // The ring is the theme's: drawn by its style sheet.
        kit::ThemeManager::instance().apply(false);
        FrameFixture f;
        QVERIFY(reach(stop, f));
        if (stop == Stop::dashboard)
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("Retry"), 10000);
        // Taken from the whole window, so the sidebar's buttons are included along with the
        // page's. Buttons that are hidden or disabled at the moment are left out.
        QList<kit::IconButton *> buttons;
        for (auto *b : f.window->findChildren<kit::IconButton *>())
            if (takesTab(b))
                buttons << b;
        QVERIFY(buttons.size() >= 2);
        // Makes sure that the sidebar's fold button is among those judged, since it is pressed at
        // the end.
        QVERIFY(buttons.contains(f.frame()->collapseButton()));

        for (auto *b : buttons) {
            const auto node = a11yNode(b);
            const QString what = b->objectName() + QLatin1Char(' ') + node.name;
            QVERIFY2(!node.name.trimmed().isEmpty(), qPrintable(what));
            // The name a reader gets must be the one the button was given, with nothing added or
            // lost on the way.
            QCOMPARE(node.name, b->name());
            QVERIFY2(node.role == QAccessible::Button || node.role == QAccessible::ButtonMenu, qPrintable(what));
        }

        // Tab reaches every one, starting from where the focus is.
        QWidget *start = QApplication::focusWidget();
        QVERIFY(start);
        // Walks the whole window once and then compares. The starting widget is not in the set, so
        // a button that had the focus at the beginning is let through by itself.
        const QSet<QWidget *> reached = tabAround(f.window);
        for (auto *b : buttons)
            QVERIFY2(b == start || reached.contains(b), qPrintable(b->objectName() + QLatin1Char(' ') + b->name()));

        // The ring, with the keyboard focus and without.
        for (auto *b : buttons) {
            b->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(b->hasFocus());
            QVERIFY2(ringDrawn(b->grab().toImage()), qPrintable(b->objectName() + QLatin1Char(' ') + b->name()));
        }
        // At least two buttons were found, so the first and the last are different ones. Giving
        // the focus to the first takes it from the last, whose picture must then be without the
        // ring.
        QWidget *last = buttons.back();
        buttons.front()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!last->hasFocus());
        QVERIFY(!ringDrawn(last->grab().toImage()));

        // The sidebar's chevron, pressed from the keyboard, folds and unfolds the sidebar.
        QToolButton *chevron = f.frame()->collapseButton();
        const bool folded = f.frame()->collapsed();
        // The main Return, the Enter of the number pad and Space: three key codes that Qt keeps
        // apart and that must all press the button.
        const std::pair<int, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
        // Starts from the state the sidebar is in and flips with each key. From unfolded the
        // states are folded, unfolded, folded, so the test ends in the opposite state from where
        // it began.
        bool expected = folded;
        for (const auto &[k, mods] : keys) {
            chevron->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(chevron->hasFocus());
            QTest::keyClick(chevron, Qt::Key(k), mods);
            expected = !expected;
            QTRY_COMPARE(f.frame()->collapsed(), expected);
        }
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The class is declared
// in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
