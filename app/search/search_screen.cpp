#include "search/search_screen.h"
#include "search/search_api.h"

#include "kit/widgets/buttons.h"
#include "search/natural_query_field.h"
#include "search/search_criteria_panel.h"
#include "search/search_history_tab.h"
#include "search/search_results_panel.h"
#include "search/search_run_controller.h"
#include "search/search_run_progress_panel.h"
#include "search/search_suggestions_panel.h"

#include "ai/ai_consent.h"
#include "connection/connection_required_dialog.h"
#include "engine_connection/api_exception.h"
#include "engine_connection/connectivity.h"
#include "kit/a11y/focus_carry.h"
#include "kit/actions/screen_action.h"
#include "kit/format/action_text.h"
#include "kit/dialogs/dialogs.h"
#include "kit/errors/error_message.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/theme/spacing.h"
#include "opportunities/badge_chip.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace tsy::search {

namespace json = boost::json;

namespace {

constexpr int kTabSwitchMs = 300;

} // namespace

SearchScreen::SearchScreen(cells::Container &container, std::optional<QString> q, std::optional<QString> run,
                           QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SearchScreen"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);
    const SearchState initial = container.read(searchRunProvider);

    // The Search tab: one scrolling column.
    queryEdit_ = new QLineEdit(q.value_or(QString()));
    query_ = new NaturalQueryField(queryEdit_, [this] { analyse(); });
    restoredNotice_ = new kit::RestoredTextNotice(
        [] { return text::tx("Votre dernière recherche a été rétablie.", "Your last search was restored."); },
        [this] {
            searchRunOf(container_)->resetSearch();
            queryEdit_->clear();
        });
    restoredNotice_->setObjectName(QStringLiteral("restoredSearchNotice"));
    error_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::error);
    error_->setObjectName(QStringLiteral("searchError"));
    error_->setWordWrap(true);
    suggestions_ = new SearchSuggestionsPanel(container);
    aiBadge_ = new opportunities::BadgeChip(QStringLiteral("ai_generated"));
    aiBadgeRow_ = new QWidget;
    // Its icon takes the filled button's on-colour in either theme.
    start_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::search);
    start_->setObjectName(QStringLiteral("startSearch"));
    startRow_ = new QWidget;
    disclaimer_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    disclaimer_->setObjectName(QStringLiteral("searchDisclaimer"));
    disclaimer_->setWordWrap(true);
    disclaimer_->setAlignment(Qt::AlignCenter);

    using namespace kit::layout;
    Row{aiBadge_, Stretch{}}.attachTo(aiBadgeRow_);
    Row{Stretch{}, start_}.attachTo(startRow_);
    // The criteria go after the AI badge's row, the progress and the results after Start's.
    column_ = new QWidget;
    column_->setProperty("tsyPage", true);
    Column{restoredNotice_, query_, error_, suggestions_, aiBadgeRow_, startRow_, disclaimer_, Stretch{}}
        .spacing(Gap::section)
        .padding(kit::Padding::page)
        .attachTo(column_);
    searchPage_ = kit::scrollArea(column_);
    searchPage_->setObjectName(QStringLiteral("searchPage"));
    // History is built each time it is shown, so that its list is read anew.
    tabs_ = new kit::TabbedPage({.name = QStringLiteral("search"),
                                 .title = [] { return text::tx("Recherche", "Search"); },
                                 .tabs = {{[] { return text::tx("Recherche", "Search"); }},
                                          {[] { return text::tx("Historique", "History"); }, {}, kit::TabbedPage::Keep::rebuilt}},
                                 .build = [this](int index) { return index == historyTab ? buildHistory() : searchPage_; }});
    Column{Grow{tabs_, 1}}.attachTo(this);

    text::onLanguageChanged(this, [this] {
        start_->setText(text::tx("Lancer la recherche", "Start search"));
        disclaimer_->setText(text::tx(
            "Tessaryn ne garantit pas l’exactitude, l’actualité ni la disponibilité des annonces. Vérifiez toujours "
            "les informations sur le site officiel de l’organisme.",
            "Tessaryn does not guarantee the accuracy, timeliness or availability of listings. Always check the "
            "information on the organisation’s official website."));
        if (lastError_ && !engine::isConnectivityError(lastError_))
            error_->setText(kit::errorMessage(text::current(), lastError_));
    });

    // Pressed during an interpretation it starts the run with the criteria shown.
    connect(start_, &QPushButton::clicked, this, [this] {
        auto controller = searchRunOf(container_);
        async::spawn(QStringLiteral("start the search"), [controller] { return controller->startSearchRun(); });
    });

    // An error already stored when the screen opens was dealt with where it arose.
    lastError_ = initial.error;
    // Called now too: a consent request already waiting is answered at opening.
    cells::watch(this, container, searchRunProvider, [this](const SearchState &s) { follow(s); });

    // Once, after the construction: the run asked for, else the sentence.
    QPointer<SearchScreen> self(this);
    QTimer::singleShot(0, this, [self, q, run] {
        if (!self)
            return;
        auto controller = searchRunOf(self->container_);
        if (run)
            async::spawn(QStringLiteral("open a search run"), [controller, id = *run] { return controller->openSearchRun(id); });
        else if (q && !q->trimmed().isEmpty())
            async::spawn(QStringLiteral("analyse the sentence"), [controller, text = *q] { return controller->interpretQuery(text); });
    });
}

int SearchScreen::currentTab() const { return tabs_->currentTab(); }

void SearchScreen::selectTab(int tab) { tabs_->selectTab(tab); }

QTabBar *SearchScreen::tabBar() const { return tabs_->tabBar(); }

SearchHistoryTab *SearchScreen::historyPage() const { return qobject_cast<SearchHistoryTab *>(tabs_->page(historyTab)); }

QWidget *SearchScreen::buildHistory()
{
    QPointer<SearchScreen> self(this);
    return new SearchHistoryTab(
        container_,
        [self](QString runId) {
            if (!self)
                return;
            self->backToSearch();
            auto controller = searchRunOf(self->container_);
            async::spawn(QStringLiteral("open a search run"), [controller, runId] { return controller->openSearchRun(runId); });
        },
        [self](QString queryId) {
            if (!self)
                return;
            self->backToSearch();
            auto controller = searchRunOf(self->container_);
            async::spawn(QStringLiteral("run a search again"),
                         [controller, queryId] { return controller->rerunSavedQuery(queryId); });
        });
}

void SearchScreen::backToSearch()
{
    tabs_->selectTab(searchTab);
    auto *effect = new QGraphicsOpacityEffect(searchPage_);
    searchPage_->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kTabSwitchMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutCubic);
    QPointer<QScrollArea> page = searchPage_;
    connect(fade, &QPropertyAnimation::finished, this, [page] {
        if (page)
            page->setGraphicsEffect(nullptr); // the effect would repaint every scroll through a pixmap
    });
    fade->start();
}

namespace {
// The widgets that take Tab inside `w` (itself included), in the order of its window's focus
// chain (where a part placed late no longer follows its parent).
QWidgetList tabStopsIn(QWidget *w)
{
    QWidgetList stops;
    QWidget *start = w->window();
    QWidget *i = start;
    do {
        if ((i == w || w->isAncestorOf(i)) && (i->focusPolicy() & Qt::TabFocus))
            stops << i;
        i = i->nextInFocusChain();
    } while (i && i != start);
    return stops;
}
} // namespace

void SearchScreen::place(QWidget *panel, QWidget *after)
{
    panel->hide();
    auto *column = static_cast<QBoxLayout *>(column_->layout());
    const int at = column->indexOf(after) + 1;
    column->insertWidget(at, panel);
    // A widget that joins a shown window goes to the end of its focus chain: its stops go
    // after the last stop of what comes before it in the column.
    QWidget *previous = nullptr;
    for (int i = at - 1; i >= 0 && !previous; --i)
        if (QWidget *before = column->itemAt(i)->widget())
            if (const QWidgetList stops = tabStopsIn(before); !stops.isEmpty())
                previous = stops.last();
    if (!previous)
        return;
    for (QWidget *stop : tabStopsIn(panel)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

SearchCriteriaPanel *SearchScreen::criteria()
{
    if (!criteria_) {
        cells::Container *container = &container_;
        criteria_ = new SearchCriteriaPanel(container_, container_.read(searchRunProvider).filters.value_or(SearchFilters{}),
                                            [container](SearchFilters f) { searchRunOf(*container)->setSearchFilters(std::move(f)); },
                                            column_);
        place(criteria_, aiBadgeRow_);
    }
    return criteria_;
}

SearchRunProgressPanel *SearchScreen::progress()
{
    if (!progress_) {
        progress_ = new SearchRunProgressPanel(container_, container_.read(searchRunProvider), column_);
        place(progress_, startRow_);
    }
    return progress_;
}

SearchResultsPanel *SearchScreen::results()
{
    if (!results_) {
        results_ = new SearchResultsPanel(container_, container_.read(searchRunProvider), column_);
        place(results_, progress_ ? static_cast<QWidget *>(progress_) : startRow_);
    }
    return results_;
}

void SearchScreen::analyse()
{
    const QString text = queryEdit_->text();
    if (text.trimmed().isEmpty())
        return;
    auto controller = searchRunOf(container_);
    // Through the screen's action runner, so that the focus stays on the field or on Analyse
    // while the criteria are drawn again. The controller tells its own failures (the error
    // with Retry, the consent request): the task never throws. An interpretation may ask an
    // AI provider, so it has the long limit.
    kit::runScreenAction(this, container_, {.what = QStringLiteral("analyse the sentence"), .length = kit::ActionLength::lengthy},
                         [controller, text] { return controller->interpretQuery(text); });
}

void SearchScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        restoredNotice_->hide();
}

void SearchScreen::follow(const SearchState &s)
{
    // A reopened run or a rerun brings its sentence; a field that holds text keeps it.
    if (!s.queryText.isEmpty() && queryEdit_->text().isEmpty())
        queryEdit_->setText(s.queryText);

    // The search put back after the user was signed in again is said once; a new search
    // makes the notice go.
    if (s.restored) {
        restoredNotice_->showRestored();
        QPointer<SearchScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                searchRunOf(self->container_)->acknowledgeRestored();
        });
    } else if (s.stage == SearchStage::interpreting || s.run) {
        restoredNotice_->hide();
    }

    // Answered on the next turn of the event loop, outside the state's notification: the
    // request is cleared first, so it is asked once whatever follows.
    if (s.consentRequest && !consentScheduled_) {
        consentScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            consentScheduled_ = false;
            const auto request = container_.read(searchRunProvider).consentRequest;
            if (!request)
                return;
            searchRunOf(container_)->clearConsentRequest();
            QPointer<SearchScreen> self(this);
            async::spawn(QStringLiteral("ask the AI consent"), [self, request = ai::readAiConsentDetails(request->json())]() -> QCoro::Task<> {
                if (self)
                    co_await self->askConsentThenInterpret(request);
            });
        });
    }

    // The flows react to a new failure only; the controller keeps the one stored while
    // further poll ticks fail the same way.
    if (s.error != lastError_) {
        lastError_ = s.error;
        if (s.error && engine::isConnectivityError(s.error)) {
            auto *container = &container_;
            QPointer<SearchScreen> self(this);
            auto controller = searchRunOf(container_);
            connection::ConnectivityActions actions{
                .retry = [controller] { return controller->retryFailedOperation(); },
                .localFallback = [controller] { return controller->searchStoredResults(); },
                .queue = [controller] { return controller->queueSearchRefresh(); },
            };
            std::exception_ptr error = s.error;
            async::spawn(QStringLiteral("explain the connection refusal"), [self, container, error, actions]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                co_await connection::handleConnectivityError(self.data(), *container, error, actions);
            });
        }
    }
    // Results that could not be read show their error in the list's place, with Retry.
    const bool errorLine = s.error && !engine::isConnectivityError(s.error) && !resultsUnread(s);
    error_->setVisible(errorLine);
    if (errorLine)
        error_->setText(kit::errorMessage(text::current(), s.error));

    query_->setBusy(s.stage == SearchStage::interpreting || isSearchRunActive(s));
    suggestions_->setVisible(s.stage == SearchStage::idle);
    const bool editing = s.filters && (s.stage == SearchStage::editing || s.stage == SearchStage::interpreting);
    const bool done = s.stage == SearchStage::done;
    const bool running = s.run.has_value() || s.stage == SearchStage::running;
    // A panel not built yet has nothing to hide and holds no focus.
    if (editing)
        criteria();
    if (done)
        results();
    if (running)
        progress();
    if (s.filters && editing)
        criteria_->setFilters(*s.filters);

    // What takes the place of a part that goes takes the focus it held, before the part is
    // hidden: Start's row and the criteria give it to the run's progress, the run's Cancel or
    // status line to the results when they come.
    const kit::a11y::FocusCarry fromStart(startRow_);
    const kit::a11y::FocusCarry fromCriteria(criteria_);
    const kit::a11y::FocusCarry fromCancel(progress_ ? progress_->cancelButton() : nullptr);
    const kit::a11y::FocusCarry fromStatus(progress_ ? progress_->statusLabel() : nullptr);
    const bool resultsCome = done && results_->isHidden();
    if (results_)
        results_->setVisible(done);
    if (done)
        results_->setState(s);
    if (resultsCome) {
        fromCancel.giveTo(results_);
        fromStatus.giveTo(results_);
    }
    disclaimer_->setVisible(done);
    if (progress_)
        progress_->setVisible(running);
    if (running) {
        progress_->setState(s);
        fromStart.giveTo(progress_);
        fromCriteria.giveTo(progress_);
    }
    if (criteria_)
        criteria_->setVisible(editing);
    startRow_->setVisible(editing);
    aiBadgeRow_->setVisible(editing && s.interpretedByAi);

    sayRunEnd(s);
}

void SearchScreen::sayRunEnd(const SearchState &s)
{
    // Said once for a run seen going. A run that completes waits for its count, read with
    // the first page of its results; the stage may still say done from before a Resume, so
    // only a read asked after the end gives the count.
    const auto runId = searchRunId(s);
    if (s.stage == SearchStage::running || isSearchRunActive(s)) {
        watchedRun_ = runId;
        countAsked_ = false;
        return;
    }
    if (!runId || runId != watchedRun_ || s.stage != SearchStage::done)
        return;
    const SearchRunRecord &progress = *s.run;
    const bool counted = progress.status == QLatin1String("completed") || progress.status == QLatin1String("partial");
    if (counted) {
        countAsked_ = countAsked_ || s.readingResults;
        if (!countAsked_ || (s.readingResults && !s.error))
            return;
    }
    watchedRun_.reset();
    const std::optional<int> results = counted && !s.error ? std::optional(s.total) : std::nullopt;
    kit::showMessageSnackbar(this, runEndAnnouncement(text::current(), progress, results));
}

QCoro::Task<> SearchScreen::askConsentThenInterpret(ai::AiConsentDetails request)
{
    QPointer<SearchScreen> self(this);
    const QString sentence = container_.read(searchRunProvider).queryText;
    auto controller = searchRunOf(container_);
    try {
        const bool allowed = co_await ai::askAiConsent(this, &container_, std::move(request));
        if (!self)
            co_return;
        co_await controller->interpretQuery(sentence, allowed);
    } catch (...) {
        if (self)
            kit::showErrorSnackbar(this, std::current_exception());
    }
}

} // namespace tsy::search
