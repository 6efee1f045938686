// Every screen of the application, taken from the router's own route table and the settings'
// tabs when the test runs, with how each is reached: a route that needs no more than a fresh
// profile is covered as soon as it is registered; one that needs an item or content the
// double lacks on a fresh profile says here how it is reached, and a route of an item that
// is not in the table fails its rows, naming itself, rather than being left out.
//
//   void check_data() { addScreenRows(); }
//   void check() { QFETCH(ScreenCase, screen); auto f = openScreen(screen); … }
#pragma once

#include "automation_store.h"
#include "double_seeds.h"
#include "screen_fixture.h"
#include "testsupport.h"

#include "kit/navigation/locations.h"
#include "platform/text/text.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/widgets/clamped_text.h"
#include "settings/settings_screen.h"
#include "shell/frame/app_frame.h"
#include "shell/router/routes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QPointer>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tsy::testing {

enum class Start { signedIn, signedOut, engineNotStarted };

using Seed = std::function<void(enginedouble::EngineDouble &)>;

struct ScreenCase {
    QString name;     // the route's pattern, or the settings tab
    QString location; // where it is opened
    Start start = Start::signedIn;
    QString reach;    // how it is reached, for the table
    Seed seed = {};   // content put into the double after the sign-in
    QString arrivesAt = {}; // the location it lands on, when not `location` (a redirect)
    QString missing = {};   // no way to reach it is known: its rows fail saying so
};

} // namespace tsy::testing

Q_DECLARE_METATYPE(tsy::testing::ScreenCase)

namespace tsy::testing {

namespace screens_detail {

struct Reach {
    QString variant;  // "" for the only way; else what tells this state from the others
    QString location;
    Start start;
    QString how;
    Seed seed = {};
    QString arrivesAt = {};
};

inline void seedAll(enginedouble::EngineDouble &server, std::initializer_list<void (*)(enginedouble::EngineDouble &)> seeds)
{
    for (auto *seed : seeds)
        seed(server);
}

inline void pairedDevice(enginedouble::EngineDouble &server) { seedPairedDevice(server); }

inline void readyAutomation(enginedouble::EngineDouble &server)
{
    auto &cvs = server.data<enginedouble::CvDouble>();
    cvs.create(boost::json::object{{"title", "CV"}});
    server.data<enginedouble::AutomationDouble>().makeReady(cvs.documents().back().id);
}

// The screens a fresh profile does not reach by their pattern alone, or not with lists of two
// items and more, and how each is reached. Keyed by route pattern; a settings tab by
// "/settings?tab=<n>".
inline const std::map<QString, std::vector<Reach>> &reachTable()
{
    namespace loc = kit::locations;
    namespace pat = kit::locations::patterns;
    static const std::map<QString, std::vector<Reach>> table = [] {
        std::map<QString, std::vector<Reach>> t;
        const QString signedOut = QStringLiteral("signed out, a profile in the double");
        t[loc::home()] = {{{}, loc::home(), Start::signedIn, QStringLiteral("signed in: redirects to /dashboard, checked there"), {},
                           loc::dashboard()}};
        t[pat::startup] = {{{}, loc::startup(), Start::engineNotStarted, QStringLiteral("engine not started yet (the supervisor reports nothing)")}};
        for (const QString &p : {pat::welcome, pat::login, pat::registration, pat::recover, pat::importProfile, pat::legal})
            t[p] = {{{}, p, Start::signedOut, signedOut}};
        t[pat::onboarding] = {{{}, loc::onboarding(), Start::signedIn, QStringLiteral("signed in, opened by its location")}};
        t[pat::dashboard] = {{{}, loc::dashboard(), Start::signedIn,
                              QStringLiteral("dashboard answer seeded with two items a list (DashboardDouble::setDashboardAnswer)"),
                              [](enginedouble::EngineDouble &s) { seedAll(s, {seedDashboard, seedSavedItems}); }}};
        t[pat::saved] = {{{}, loc::saved(), Start::signedIn, QStringLiteral("the search's opportunities saved (TrackingDouble::seedFrom)"),
                          seedSavedItems}};
        t[pat::savedItem] = {{{}, *loc::savedItem(QStringLiteral("saved-1")), Start::signedIn,
                              QStringLiteral("saved-1, seeded by TrackingDouble::seedFrom"), seedSavedItems}};
        t[pat::packet] = {{{}, *loc::packet(QStringLiteral("saved-1")), Start::signedIn,
                           QStringLiteral("the packet of saved-1, seeded by TrackingDouble::seedFrom"), seedSavedItems}};
        t[pat::opportunity] = {{{}, *loc::opportunity(QStringLiteral("opp-001")), Start::signedIn,
                                QStringLiteral("opp-001, the search double's first opportunity"), seedSavedItems}};
        t[pat::workspaces] = {{{}, loc::workspaces(), Start::signedIn,
                               QStringLiteral("the double's three workspaces, this device paired (SyncDouble)"), pairedDevice}};
        t[pat::workspace] = {{{}, *loc::workspace(QStringLiteral("ws-1")), Start::signedIn,
                              QStringLiteral("ws-1 of the double's workspaces, this device paired (SyncDouble)"), pairedDevice}};
        t[pat::organisations] = {{{}, loc::organisations(), Start::signedIn,
                                  QStringLiteral("this device linked and paired (SyncDouble): the double's organisations"), pairedDevice}};
        t[pat::organisation] = {{{}, *loc::organisation(QStringLiteral("org-1")), Start::signedIn,
                                 QStringLiteral("org-1, this device linked and paired (SyncDouble)"), pairedDevice}};
        // The autonomous mode's overview fresh, ready to be turned on, and on.
        t[pat::automation] = {
            {QStringLiteral("fresh"), loc::automation(), Start::signedIn, QStringLiteral("fresh profile: its requirements not met")},
            {QStringLiteral("ready"), loc::automation(), Start::signedIn,
             QStringLiteral("a CV made and every requirement met (AutomationDouble::makeReady)"), readyAutomation},
            {QStringLiteral("on"), loc::automation(), Start::signedIn, QStringLiteral("ready, and the mode on (AutomationDouble::enable)"),
             [](enginedouble::EngineDouble &s) {
                 readyAutomation(s);
                 s.data<enginedouble::AutomationDouble>().enable();
             }}};
        t[pat::cvDocuments] = {{{}, loc::cvDocuments(), Start::signedIn, QStringLiteral("two CVs made in the double (CvDouble::create)"), seedCvs}};
        t[pat::help] = {{{}, loc::help(), Start::signedIn,
                         QStringLiteral("two support requests made in the double (SupportDouble::create)"), seedSupportRequests}};
        // The Sync tab in its two states: the online account form, and a paired device's cards.
        t[QStringLiteral("/settings?tab=4")] = {
            {QStringLiteral("not linked"), loc::settings(4), Start::signedIn, QStringLiteral("fresh profile: the online account form")},
            {QStringLiteral("paired"), loc::settings(4), Start::signedIn,
             QStringLiteral("this device paired, a device waiting and two conflicts (SyncDouble)"), seedPairedDeviceWithPending}};
        return t;
    }();
    return table;
}

inline void addCases(std::vector<ScreenCase> &out, const QString &name, const QString &key, const QString &location, bool inFrame)
{
    const auto &table = reachTable();
    const auto it = table.find(key);
    if (it == table.end()) {
        ScreenCase c{name, location, inFrame ? Start::signedIn : Start::signedOut,
                     inFrame ? QStringLiteral("fresh profile") : QStringLiteral("signed out, a profile in the double")};
        if (location.contains(QLatin1Char(':')))
            c.missing = QStringLiteral("%1 takes an item: say in tests/defaults/screen_catalogue.h how it is reached").arg(name);
        out.push_back(c);
        return;
    }
    for (const Reach &r : it->second)
        out.push_back(ScreenCase{r.variant.isEmpty() ? name : name + QStringLiteral(" (") + r.variant + QLatin1Char(')'), r.location,
                                 r.start, r.how, r.seed, r.arrivesAt});
}

} // namespace screens_detail

// Every registered route, the settings route as its tabs, in the route table's order.
inline std::vector<ScreenCase> screenCases()
{
    // The rows are named in English, whatever the system's language.
    text::Localization::instance().setLanguage(text::Language::English);
    std::vector<ScreenCase> cases;
    for (const shell::RouteInfo &route : shell::routeTable()) {
        if (route.pattern == kit::locations::patterns::settings) {
            for (int tab = 0; tab < settings::kSettingsTabCount; ++tab) {
                const QString name = QStringLiteral("/settings tab %1 %2").arg(tab).arg(settings::settingsTabLabel(settings::SettingsTab(tab)));
                screens_detail::addCases(cases, name, QStringLiteral("/settings?tab=%1").arg(tab), kit::locations::settings(tab), true);
            }
            continue;
        }
        screens_detail::addCases(cases, route.pattern, route.pattern, route.pattern, route.inFrame);
    }
    return cases;
}

namespace screens_detail {

// The rows this program runs, and the tabs each explored, for the table printed at its end.
struct Explored {
    ScreenCase screen;
    QStringList tabs;
};

inline std::vector<Explored> &explored()
{
    static std::vector<Explored> rows;
    return rows;
}

} // namespace screens_detail

// One row a screen, its name the route (and state).
inline void addScreenRows(const std::function<bool(const ScreenCase &)> &keep = {})
{
    QTest::addColumn<ScreenCase>("screen");
    QTest::addColumn<QString>("reach");
    auto &rows = screens_detail::explored();
    rows.clear();
    int index = 0;
    for (const ScreenCase &c : screenCases()) {
        // The program runs its share of the screens (TSY_SHARD of TSY_SHARDS, set by CTest);
        // the same program run with the other shares does the rest beside it.
        const int shards = std::max(1, qEnvironmentVariableIntValue("TSY_SHARDS"));
        const bool mine = index % shards == qEnvironmentVariableIntValue("TSY_SHARD");
        ++index;
        if (mine && (!keep || keep(c))) {
            QTest::newRow(qPrintable(c.name)) << c << c.reach;
            rows.push_back({c, {}});
        }
    }
}

// The program's rows, how each is reached and the tabs it explored; call it from
// cleanupTestCase().
inline void printScreenTable()
{
    for (const auto &[c, tabs] : screens_detail::explored())
        qInfo("%-40s %-60s %s", qPrintable(c.name),
              qPrintable(tabs.isEmpty() ? QStringLiteral("tabs: none") : QStringLiteral("tabs: ") + tabs.join(QStringLiteral(", "))),
              qPrintable(c.missing.isEmpty() ? c.reach : c.missing));
}

// Faults the layer found and that are not mended yet, by check and row: the row's check is
// expected to fail, saying why; once mended it passes unexpectedly, and its line goes.
inline QString knownFault(const QString &check, const QString &row)
{
    static const std::map<std::pair<QString, QString>, QString> faults{
    };
    const auto it = faults.find({check, row});
    return it == faults.end() ? QString() : it->second;
}

#define TSY_EXPECT_KNOWN_FAULT(check, screen)                                                                                \
    do {                                                                                                                     \
        if (const QString why = tsy::testing::knownFault(QStringLiteral(check), (screen).name); !why.isEmpty())              \
            QEXPECT_FAIL("", qPrintable(why), Abort);                                                                        \
    } while (false)

// The engine's outstanding requests answered and no view still loading, for a quarter of a
// second: the screen's reads are over.
inline bool loadingShown(QWidget *root)
{
    for (auto *view : root->findChildren<kit::AsyncView *>())
        if (view->isVisible() && view->shown() == kit::AsyncView::Shown::Loading)
            return true;
    return false;
}

inline bool settle(ScreenFixture &f, int timeoutMs = 15000)
{
    QElapsedTimer quiet;
    quiet.start();
    qsizetype seen = f.server->requests().size();
    return waitUntil([&] {
        const qsizetype now = f.server->requests().size();
        if (now != seen || (f.window && loadingShown(f.window))) {
            seen = now;
            quiet.restart();
            return false;
        }
        return quiet.elapsed() >= 250;
    }, timeoutMs);
}

// Opens the screen as its row says: the fixture's start, the sign-in, the seeds, the window on
// its location, the reads over. `before` runs first, on the fixture not yet used (overrides).
inline std::unique_ptr<ScreenFixture> openScreen(const ScreenCase &screen, const std::function<void(ScreenFixture &)> &before = {})
{
    shell::AppFrame::setAnimationsEnabled(false);
    auto f = std::make_unique<ScreenFixture>(screen.start == Start::engineNotStarted ? ScreenFixture::EngineAtStart::notStarted
                                                                                      : ScreenFixture::EngineAtStart::ready);
    if (before)
        before(*f);
    if (screen.start == Start::signedIn)
        f->signIn();
    else if (screen.start == Start::signedOut) {
        f->addProfile();
        f->startSettled();
    }
    if (screen.seed)
        screen.seed(*f->server);
    f->openWindow();
    f->router()->go(screen.location);
    const QString wanted = screen.arrivesAt.isEmpty() ? screen.location : screen.arrivesAt;
    if (!waitUntil([&] { return f->router()->location() == wanted && f->router()->currentPage(); }) || !QTest::qWaitForWindowExposed(f->window))
        qWarning("%s: the page did not come (at %s)", qPrintable(screen.name), qPrintable(f->router()->location()));
    f->window->activateWindow();
    QApplication::setActiveWindow(f->window);
    if (!QTest::qWaitForWindowActive(f->window))
        qWarning("%s: the window is not active: no focus to follow", qPrintable(screen.name));
    settle(*f);
    return f;
}

// The location the screen is at once opened.
inline QString arrivedAt(const ScreenCase &screen) { return screen.arrivesAt.isEmpty() ? screen.location : screen.arrivesAt; }

// Another page to leave to: the help for a signed-in screen, the legal page for one signed out.
inline QString elsewhere(const ScreenCase &screen)
{
    if (screen.start == Start::signedIn)
        return arrivedAt(screen) == kit::locations::help() ? kit::locations::dashboard() : kit::locations::help();
    return arrivedAt(screen) == kit::locations::legal() ? kit::locations::welcome() : kit::locations::legal();
}

// Goes to `location` and waits for its page and its reads.
inline bool goAndSettle(ScreenFixture &f, const QString &location)
{
    f.router()->go(location);
    const bool there = waitUntil([&] { return f.router()->location() == location && f.router()->currentPage(); });
    settle(f);
    return there;
}

// The texts the visible labels, buttons, clamped texts and drop-down entries under `root` show,
// without the isolate marks, which only steer the layout.
inline QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    const auto add = [&texts](QString t) {
        t.remove(QChar(0x2066)).remove(QChar(0x2067)).remove(QChar(0x2068)).remove(QChar(0x2069));
        if (!t.isEmpty())
            texts << t;
    };
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            add(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(button->text());
        else if (auto *clamped = qobject_cast<kit::ClampedText *>(w))
            add(clamped->text());
        else if (auto *box = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < box->count(); ++i)
                add(box->itemText(i));
    }
    return texts;
}

// A tab of a kit::TabbedPage shown on a screen, by the page's object name and the tab's place;
// a screen's tab is reached by a path of them, the outer page's tab first, and a screen
// without tabs by the empty path.
struct TabStop {
    QString page;
    int index = 0;
    QString label;
};
using TabPath = std::vector<TabStop>;

inline QString tabPathName(const TabPath &path)
{
    QStringList labels;
    for (const TabStop &stop : path)
        labels << stop.label;
    return labels.join(QStringLiteral(" > "));
}

// Where on the screen a check saw something: the row, and the tab when the screen has tabs.
inline QString onTab(const ScreenCase &screen, const TabPath &path)
{
    return path.empty() ? screen.name : screen.name + QStringLiteral(" [") + tabPathName(path) + QLatin1Char(']');
}

namespace screens_detail {

// The TabbedPages shown on `page` (the page itself included), outer ones first. The settings'
// own tabs are rows of their own, and are not walked here.
inline std::vector<kit::TabbedPage *> shownTabbedPages(QWidget *page)
{
    std::vector<kit::TabbedPage *> found;
    const auto consider = [&found](kit::TabbedPage *tabs) {
        if (tabs && tabs->isVisible() && !qobject_cast<settings::SettingsScreen *>(tabs->parentWidget()))
            found.push_back(tabs);
    };
    consider(qobject_cast<kit::TabbedPage *>(page));
    for (auto *tabs : page->findChildren<kit::TabbedPage *>())
        consider(tabs);
    return found;
}

inline kit::TabbedPage *shownTabbedPage(QWidget *page, const QString &name)
{
    for (auto *tabs : shownTabbedPages(page))
        if (tabs->objectName() == name)
            return tabs;
    return nullptr;
}

inline void noteTab(const ScreenCase &screen, const TabPath &path)
{
    if (path.empty())
        return;
    for (Explored &row : explored())
        if (row.screen.name == screen.name && !row.tabs.contains(tabPathName(path)))
            row.tabs << tabPathName(path);
}

} // namespace screens_detail

// Shows the tabs of `path` on the current page, each one's reads over; false when a page of
// tabs or a tab is not there.
inline bool showTabs(ScreenFixture &f, const TabPath &path)
{
    for (const TabStop &stop : path) {
        QWidget *page = f.router()->currentPage();
        QPointer<kit::TabbedPage> tabs = page ? screens_detail::shownTabbedPage(page, stop.page) : nullptr;
        if (!tabs || stop.index >= tabs->count())
            return false;
        if (tabs->currentTab() == stop.index)
            continue;
        tabs->selectTab(stop.index);
        if (!waitUntil([&] { return tabs && tabs->currentTab() == stop.index && tabs->currentPage() && tabs->currentPage()->isVisible(); }))
            return false;
        settle(f);
    }
    return true;
}

// Runs `visit` on every tab of every kit::TabbedPage the screen shows, the tab shown on
// arrival first, each shown and its reads over; on a screen without tabs, once. Found on the
// page as it runs, so a tab added later is walked too. `visit` may leave the page: the next
// tab is reached again by its path (`showTabs`), as long as the way back is the visit's.
inline void forEachTab(ScreenFixture &f, const ScreenCase &screen, const std::function<void(const TabPath &)> &visit,
                       const TabPath &path = {})
{
    QWidget *page = f.router()->currentPage();
    kit::TabbedPage *tabs = nullptr;
    for (kit::TabbedPage *shown : page ? screens_detail::shownTabbedPages(page) : std::vector<kit::TabbedPage *>{})
        if (std::none_of(path.begin(), path.end(), [shown](const TabStop &stop) { return stop.page == shown->objectName(); })) {
            tabs = shown;
            break;
        }
    if (!tabs) {
        screens_detail::noteTab(screen, path);
        visit(path);
        return;
    }
    std::vector<TabStop> stops;
    const int first = tabs->currentTab();
    for (int i = 0; i < tabs->count(); ++i) {
        const int index = (first + i) % tabs->count();
        stops.push_back({tabs->objectName(), index, tabs->tabBar()->tabText(index).replace(QStringLiteral("&&"), QStringLiteral("&"))});
    }
    for (const TabStop &stop : stops) {
        TabPath next = path;
        next.push_back(stop);
        if (!showTabs(f, next)) {
            qWarning("%s: the tab could not be shown", qPrintable(onTab(screen, next)));
            next.back().label += QStringLiteral(" (not reached)");
            screens_detail::noteTab(screen, next);
            continue;
        }
        forEachTab(f, screen, visit, next);
    }
}

// The focus on the frame's sidebar, or on a row of page tabs.
inline QString misplacedFocus(ScreenFixture &f)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return {};
    auto *frame = qobject_cast<shell::AppFrame *>(f.router()->shellFrame());
    if (frame && frame->sidebar() && frame->sidebar()->isAncestorOf(focus))
        return QStringLiteral("the sidebar (%1)").arg(focus->objectName());
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (qobject_cast<QTabBar *>(w))
            return QStringLiteral("the page's tabs (%1)").arg(w->objectName());
    return {};
}

} // namespace tsy::testing

#define TSY_SKIP_UNREACHABLE(screen)                                                                                        \
    do {                                                                                                                     \
        if (!(screen).missing.isEmpty())                                                                                     \
            QFAIL(qPrintable((screen).missing));                                                                             \
    } while (false)
