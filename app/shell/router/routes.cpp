/*
 * Decides which page the user may see and builds it. routeTable lists the pages, buildConfig turns
 * each row into a router route, and redirectFor sends the user elsewhere when the engine or the
 * sign-in state does not allow the path. buildAppRouter ties the router to both states, so that
 * each published change refreshes it. A page comes from the screen registered for its pattern, or
 * from PlaceholderScreen when there is none. installRoutes is the entry point: it installs the
 * router builder and the hooks the kit needs, then lets each feature register its screens.
 */
#include "shell/router/routes.h"
#include "kit/theme/styled.h"

#include "kit/a11y/accessibility.h"
#include "kit/pageparts/async_view.h"
#include "accounts/auth_state.h"

#include "accounts/accounts_routes.h"
#include "ai/ai_routes.h"
#include "connection/connection_required_dialog.h"
#include "connection/connection_routes.h"
#include "kit/actions/quit_routine.h"
#include "kit/actions/screen_action.h"
#include "help/help_routes.h"
#include "cv/cv_routes.h"
#include "shell/root/quit.h"
#include "kit/navigation/locations.h"
#include "opportunities/opportunities_routes.h"
#include "profile/profile_routes.h"
#include "search/search_routes.h"
#include "settings/settings_routes.h"
#include "sync/sync_routes.h"
#include "organisations/organisations_routes.h"
#include "workspaces/workspaces_routes.h"
#include "tracking/tracking_routes.h"
#include "sources/sources_routes.h"
#include "monitors/monitors_routes.h"
#include "dashboard/dashboard_routes.h"
#include "automation/automation_routes.h"
#include "platform/text/text.h"
#include "shell/frame/app_frame.h"
#include "shell/frame/sidebar_destinations.h"
#include "kit/legal/legal.h"
#include "engine_connection/data_folders.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/theme/theme.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

namespace tsy::shell {
namespace {

using accounts::AuthState;

namespace loc = kit::locations;
namespace pat = kit::locations::patterns;

// Where a signed-out user may stay; redirectFor sends other paths to the welcome page.
const std::set<QString> publicPages{pat::welcome, pat::login, pat::registration, pat::recover, pat::importProfile,
                                    pat::legal};
// Where a locked user may stay. Registration and profile import are left out, unlike in
// publicPages.
const std::set<QString> lockedPages{pat::login, pat::welcome, pat::recover, pat::legal};
// Pages a signed-in user is sent away from, to the dashboard. The legal page is not among them, so
// it opens in all three sign-in states; registration has its own rule in redirectFor.
const std::set<QString> signedInLeaves{pat::startup, pat::welcome, pat::login, pat::recover, pat::importProfile};

const QString startup = loc::startup();

// In the router's terms, nullopt means no redirect: the user stays on the path asked for.
std::optional<QString> stayOr(bool stay, const QString &target)
{
    if (stay)
        return std::nullopt;
    return target;
}

// A page with a title, a line and a way back to "/": the not-found and error pages.
QWidget *leavePage(const QString &fr, const QString &en, const QString &detail, std::function<void()> back)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *title = new QLabel;
    title->setFont(kit::textStylesOf().titleLarge);
    auto *line = text::plainLabel(detail);
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("backHome"));
    for (auto *w : {static_cast<QWidget *>(title), static_cast<QWidget *>(line)})
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    // The callback outlives this call, so it captures copies of both languages' titles and can
    // choose again at each language change.
    text::onLanguageChanged(page, [=] {
        title->setText(text::tx(fr, en));
        button->setText(text::tx("Retour à l'accueil", "Back to home"));
    });
    QObject::connect(button, &QPushButton::clicked, page, [back = std::move(back)] { back(); });
    return page;
}

} // namespace

// Tests run from the strongest rule to the weakest: engine, then pending recovery phrase, then
// sign-in state. A target returned here must be a page that the same state lets the user stay on,
// or the redirects would run on to the redirectLimit. For example, a locked user asking for the
// dashboard gets the login page, and asking for login gets nullopt.
std::optional<QString> redirectFor(const AuthState &auth, const engine::EngineState &engine, const QString &path)
{
    // Comes first, so even a signed-in user waits on the startup page while the engine is not
    // usable.
    if (!engine.usable() || std::holds_alternative<accounts::AuthUnknown>(auth))
        return stayOr(path == startup, startup);
    if (const auto *in = std::get_if<accounts::SignedInState>(&auth)) {
        // Holds the user on the registration page for as long as the state carries a recovery
        // phrase.
        if (in->recoveryPhrase)
            return stayOr(path == pat::registration, loc::registration());
        // With the phrase gone, registration is over. This is the one place where
        // onboardingCompleted decides; a signed-in user asking for another page is not forced
        // through the onboarding.
        if (path == pat::registration)
            return in->account.onboardingCompleted ? loc::dashboard() : loc::onboarding();
        if (signedInLeaves.count(path))
            return loc::dashboard();
        return std::nullopt;
    }
    if (std::holds_alternative<accounts::LockedState>(auth))
        return stayOr(lockedPages.count(path) != 0, loc::login());
    // What remains is the signed-out state.
    return stayOr(publicPages.count(path) != 0, loc::welcome());
}

// Built at the first call and kept for the whole run, so the reference stays valid. Each row gives
// the pattern, the screen name, whether the page sits in the frame, and the transition.
const std::vector<RouteInfo> &routeTable()
{
    using router::Transition;
    static const std::vector<RouteInfo> table = [] {
        std::vector<RouteInfo> t;
        const auto out = [&t](const QString &p, const char *s) {
            t.push_back({p, QString::fromUtf8(s), false, Transition::platformDefault});
        };
        const auto in = [&t](const QString &p, const char *s, Transition tr) {
            t.push_back({p, QString::fromUtf8(s), true, tr});
        };
        // No screen name, because buildConfig gives this route a redirect instead of a page.
        out(loc::home(), "");
        out(pat::startup, "EngineStartupView");
        out(pat::welcome, "WelcomeScreen");
        out(pat::login, "LoginScreen");
        out(pat::registration, "RegisterScreen");
        out(pat::recover, "RecoverScreen");
        out(pat::importProfile, "ImportProfileScreen");
        out(pat::legal, "TermsPrivacyPage");
        out(pat::onboarding, "OnboardingWizard");
        // Pages that open a single item, and the CV import, use the platform's transition; the
        // other pages in the frame change without one.
        const auto none = Transition::none;
        const auto def = Transition::platformDefault;
        in(pat::dashboard, "DashboardScreen", none);
        in(pat::search, "SearchScreen", none);
        in(pat::cvDocuments, "CvDocumentsScreen", none);
        in(pat::automation, "AutomationScreen", none);
        in(pat::packet, "ApplicationPacketScreen", def);
        in(pat::opportunity, "OpportunityDetailScreen", def);
        in(pat::saved, "SavedScreen", none);
        in(pat::savedItem, "TrackingSheet", def);
        in(pat::monitors, "MonitorsScreen", none);
        in(pat::workspaces, "WorkspacesScreen", none);
        in(pat::workspace, "WorkspaceDetailScreen", def);
        in(pat::organisations, "OrganisationsScreen", none);
        in(pat::organisation, "OrganisationDetailScreen", def);
        in(pat::sources, "SourcesScreen", none);
        in(pat::profile, "ProfileScreen", none);
        in(pat::profileCv, "CvImportScreen", def);
        in(pat::localAi, "LocalAiScreen", none);
        in(pat::help, "HelpScreen", none);
        in(pat::settings, "SettingsScreen", none);
        return t;
    }();
    return table;
}

// Fills a route whose pattern has no registered screen, so that navigation still lands on a page
// which names its location.
PlaceholderScreen::PlaceholderScreen(QString screenName, kit::ScreenArgs args, QWidget *parent)
    : QWidget(parent), screenName_(std::move(screenName)), args_(std::move(args))
{
    setObjectName(QStringLiteral("placeholder:") + screenName_);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    heading_ = text::plainLabel(QString());
    heading_->setFont(kit::textStylesOf().headlineSmall);
    kit::markHeading(heading_);
    layout->addWidget(heading_, 0, Qt::AlignHCenter);
    const QString location = args_.match.location;
    text::onLanguageChanged(heading_, [this, location] {
        const text::AppLocalizations l = text::current();
        QString title = l.pick("Page en préparation", "Page in preparation");
        // A location that is a sidebar destination takes that destination's label as its title;
        // another one keeps the general text. The labels are read again at each language change.
        for (const SidebarDestination &d : sidebarDestinations(l))
            if (d.route == location)
                title = d.label;
        heading_->setText(title);
    });
    layout->addWidget(text::plainLabel(args_.match.location), 0, Qt::AlignHCenter);
    layout->addStretch();
}

namespace {

// The router does not exist yet when its configuration is made, so self is an empty holder that
// buildAppRouter fills afterwards. The callbacks keep the container as a plain pointer, so it must
// outlive the router.
router::RouterConfig buildConfig(cells::Container &container, std::shared_ptr<QPointer<router::Router>> self)
{
    router::RouterConfig config;
    config.initialLocation = startup;
    config.redirectLimit = 5;
    cells::Container *c = &container;
    // Reads both states at each call rather than capturing them, so the answer follows the current
    // state.
    config.redirect = [c](const QString &path) {
        return redirectFor(c->read(accounts::authStateProvider), c->read(engine::engineSupervisorProvider), path);
    };
    config.buildShell = [c] { return buildAppFrame(*c); };
    // Every destination of the sidebar is a page people go back and forth between: each one
    // left is kept as long as its data would be, and shown again with its data read again in
    // place. The forms among them (profile, settings) come back as they were left, typed text
    // included, as the search's criteria do; after the delay they are built anew and bring
    // back what was typed in them themselves. Pages of one item (a detail, a packet) are
    // built at each visit.
    config.keepsLeftPage = [](const QString &location) {
        // Built once, with default texts, since only the routes are used and not the labels.
        static const std::set<QString> kept = [] {
            std::set<QString> routes;
            for (const SidebarDestination &d : sidebarDestinations({}))
                routes.insert(d.route);
            return routes;
        }();
        // Compares the whole location, so a page whose location carries an item's id does not
        // match its list's route.
        return kept.count(location) != 0;
    };
    config.keepLeftPageFor = [c] { return c->keepUnwatchedFor(); };
    config.pageResumed = [](QWidget *page) { kit::refreshShownData(page); };
    const auto backHome = [self] {
        // The router may be gone by the time the button is clicked; the QPointer is then null and
        // nothing happens.
        if (auto r = *self)
            r->go(loc::home());
    };
    config.notFoundPage = [backHome](const QString &location) {
        return leavePage("Page introuvable", "Page not found", location, backHome);
    };
    config.errorPage = [backHome](const QString &message) {
        return leavePage("La navigation a échoué", "Navigation failed", message, backHome);
    };
    for (const RouteInfo &info : routeTable()) {
        router::Route route;
        route.pattern = info.pattern;
        route.inShell = info.inFrame;
        route.transition = info.transition;
        // Home has no page of its own: it leads to the dashboard, and redirectFor still decides
        // whether the user may stay there.
        if (info.pattern == loc::home()) {
            route.redirect = [](const router::RouteMatch &) { return std::optional<QString>(loc::dashboard()); };
        } else {
            route.build = [c, info](const router::RouteMatch &match) -> QWidget * {
                const kit::ScreenArgs args = kit::screenArgsFor(*c, match);
                // Looked up at each build and not when the router is made, so a screen has to be
                // registered only before its page is first visited.
                if (const auto *factory = kit::registeredScreen(info.pattern))
                    return (*factory)(args);
                return new PlaceholderScreen(info.screenName, args);
            };
        }
        config.routes.push_back(std::move(route));
    }
    return config;
}

// The order counts: the holder is made first, the router is built from a configuration that refers
// to it, and the holder is filled before anything can navigate. The listeners are added last.
std::shared_ptr<kit::AppRouter> buildAppRouter(cells::Ref ref)
{
    auto self = std::make_shared<QPointer<router::Router>>();
    auto app = std::make_shared<kit::AppRouter>();
    app->router = std::make_shared<router::Router>(buildConfig(ref.container(), self));
    *self = app->router.get();
    // Every arrival puts the focus on the new page (the scroll area around it is no stop).
    router::Router *r = app->router.get();
    QObject::connect(r, &router::Router::locationChanged, r, [r] { kit::a11y::focusArrivedPage(r->currentPage()); });
    // The listeners hold the router weakly, so they neither keep it alive nor touch it once it is
    // gone.
    std::weak_ptr<kit::AppRouter> weak = app;
    // Generic, because it serves two states of different types and needs the value of neither.
    const auto bump = [weak](const auto &) {
        if (auto a = weak.lock()) {
            ++a->refreshCount;
            a->router->refresh();
        }
    };
    // Every published change counts, not only changes of the run state.
    ref.listen(engine::engineSupervisorProvider, bump);
    ref.listen(accounts::authStateProvider, bump);
    // Pages kept after they were left belong to the account that saw them: none outlives a
    // lock, a sign-out or another account.
    auto account = std::make_shared<QString>();
    ref.listen(accounts::authStateProvider, [weak, account](const accounts::AuthState &state) {
        const auto *in = accounts::signedIn(state);
        const QString now = in ? in->account.id : QString();
        // The same account published again, with a changed name for instance, keeps its pages.
        // Going from account A to locked makes the id empty and drops them, and so does going
        // straight from A to B. Without the test of in, a signed-out state would equal the empty
        // starting id and drop nothing.
        if (now == *account && in)
            return;
        *account = now;
        if (auto a = weak.lock())
            a->router->dropKeptPages();
    });
    return app;
}

} // namespace

// Hands the kit the function that builds the router and registers the legal page, the one screen
// that this code provides itself. The features' own screens are left to installRoutes.
void installRouter()
{
    kit::a11y::install();
    kit::installRouterBuilder(buildAppRouter);
    kit::registerScreen(kit::locations::patterns::legal, [](const kit::ScreenArgs &a) -> QWidget * {
        auto *page = new kit::TermsPrivacyPage(*a.container);
        cells::Container *c = a.container;
        // Back closes a pushed page; reached by go, it leaves for the start of the app.
        QObject::connect(page, &kit::TermsPrivacyPage::backRequested, page, [c] {
            auto *r = kit::routerOf(*c);
            r->canPop() ? r->pop() : r->go(kit::locations::home());
        });
        return page;
    });
}

// To be called before the first page is built: a pattern that is not registered by then shows a
// PlaceholderScreen.
void installRoutes()
{
    installRouter();
    // Screens run their actions through the kit, which cannot see the connection feature.
    kit::setConnectivityErrorHandler(&connection::handleConnectivityError);
    // Installing an update ends the application the one way it ends, tray or not.
    kit::setQuitRoutine([](cells::Container &container) { return quitApplication(container); });
    // Each feature registers its own screens, so adding a feature takes a call here as well as its
    // rows in routeTable.
    accounts::registerAccountsRoutes();
    connection::registerConnectionRoutes();
    profile::registerProfileRoutes();
    settings::registerSettingsRoutes();
    sync::registerSyncRoutes();
    organisations::registerOrganisationsRoutes();
    workspaces::registerWorkspacesRoutes();
    help::registerHelpRoutes();
    cv::registerCvRoutes();
    ai::registerAiRoutes();
    tracking::registerTrackingRoutes();
    sources::registerSourcesRoutes();
    monitors::registerMonitorsRoutes();
    opportunities::registerOpportunitiesRoutes();
    dashboard::registerDashboardRoutes();
    search::registerSearchRoutes();
    automation::registerAutomationRoutes();
}

} // namespace tsy::shell
