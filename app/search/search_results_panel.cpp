#include "search/search_results_panel.h"
#include "search/search_api.h"

#include "engine_connection/engine_client.h"
#include "kit/widgets/buttons.h"
#include "kit/widgets/icon_button.h"
#include "search/search_run_controller.h"

#include "engine_connection/api_exception.h"
#include "kit/a11y/focus_carry.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/format/count_text.h"
#include "kit/format/json_readers.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/theme/styled.h"
#include "kit/widgets/display.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/item_list_model.h"
#include "kit/widgets/item_list_view.h"
#include "opportunities/opportunities_api.h"
#include "opportunities/opportunity_card.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::search {

namespace {

struct Entry {
    const char *value; // "" for none
    const char *fr;
    const char *en;
};
constexpr Entry kSorts[] = {{"relevance", "Pertinence", "Relevance"},
                            {"deadline", "Date limite", "Deadline"},
                            {"published", "Publication", "Publication"},
                            {"amount", "Montant", "Amount"},
                            {"recent", "Ajout récent", "Recently added"}};
constexpr int kMinScores[] = {40, 60, 80};
constexpr Entry kFlags[] = {{"", "Tous les signalements", "All flags"},
                            {"deadline_soon", "Échéance proche", "Deadline soon"},
                            {"verified", "Vérifiée", "Verified"},
                            {"eligibility_uncertain", "Éligibilité incertaine", "Eligibility uncertain"}};

} // namespace

const QStringList &SearchResultsPanel::exportFormats()
{
    static const QStringList formats{QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("pdf"),
                                     QStringLiteral("json")};
    return formats;
}

SearchResultsPanel::SearchResultsPanel(cells::Container &container, SearchState state, QWidget *parent)
    : QWidget(parent), container_(container), state_(std::move(state))
{
    // 1. The stored-results banner, in the info colours, with Retry.
    auto *banner = new kit::InfoBanner(kit::InfoBanner::InfoTone{}, QString(), this);
    retry_ = banner->addButton();
    banner_ = banner;

    // 2. The count and the controls of run results.
    count_ = text::plainLabel(QString(), this);
    kit::markHeading(count_); // the title of the results' section
    sort_ = new QComboBox(this);
    minScore_ = new QComboBox(this);
    flag_ = new QComboBox(this);
    // Opens its menu of formats when pressed.
    export_ = kit::makeMenuButton(kit::icons::description, this);
    auto *exportMenu = new QMenu(export_);
    for (const QString &format : exportFormats()) {
        QAction *action = exportMenu->addAction(format.toUpper());
        action->setData(format);
        connect(action, &QAction::triggered, this, [this, format] {
            kit::runScreenAction(this, container_, {.what = QStringLiteral("export search results"), .buttons = {export_}, .length = kit::ActionLength::lengthy},
                                 [this, format]() { return exportSearchResults(this, format); });
        });
    }
    export_->setMenu(exportMenu);

    auto *controls = new QWidget(this);
    auto *flow = new kit::FlowLayout(controls, kit::Spacing::field, kit::Spacing::item);
    flow->setContentsMargins(0, 0, 0, 0);
    // As tall as the drop-downs beside it, so that the row reads on one line.
    count_->setMinimumHeight(sort_->sizeHint().height());
    export_->setMinimumHeight(sort_->sizeHint().height());
    count_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    flow->addWidget(count_);
    flow->addWidget(sort_);
    flow->addWidget(minScore_);
    flow->addWidget(flag_);
    flow->addWidget(export_);

    // The drop-downs follow the state: a choice the user makes asks the controller, and the
    // state it publishes sets them back.
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        auto controller = searchRunOf(container_);
        const QString key = sort_->itemData(index).toString();
        async::spawn(QStringLiteral("sort the results"), [controller, key] { return controller->setResultSort(key); });
    });
    connect(minScore_, &QComboBox::activated, this, [this](int index) {
        auto controller = searchRunOf(container_);
        const QVariant data = minScore_->itemData(index);
        const std::optional<int> value = data.isValid() ? std::optional<int>(data.toInt()) : std::nullopt;
        // "Any relevance" is no filter: the drop-down names what it sets again, at once, even
        // when there was no filter to drop and no new state comes to set it back.
        if (!value)
            minScore_->setCurrentIndex(-1);
        async::spawn(QStringLiteral("filter the results by relevance"),
                     [controller, value] { return controller->setMinimumRelevance(value); });
    });
    connect(flag_, &QComboBox::activated, this, [this](int index) {
        auto controller = searchRunOf(container_);
        const QString data = flag_->itemData(index).toString();
        const std::optional<QString> value = data.isEmpty() ? std::nullopt : std::optional<QString>(data);
        if (!value)
            flag_->setCurrentIndex(-1);
        async::spawn(QStringLiteral("filter the results by flag"), [controller, value] { return controller->setResultFlag(value); });
    });

    // 3. The cards, built only for the rows in sight, or the empty state.
    model_ = new kit::ItemListModel<opportunities::OpportunitySummary>(this);
    auto *view = new kit::ItemListView(this);
    view->setSpacing(kit::Spacing::field);
    // The search page scrolls as a whole, the cards with it.
    view->setScrollsWithPage(true);
    view->setModel(model_, [this](int row) -> QWidget * {
        const opportunities::OpportunitySummary *item = model_->item(row);
        const QString id = item->id.value_or(QString());
        auto *card = new opportunities::OpportunityCard(
            container_, *item,
            {.onOpen = [this, record = *item] { opportunities::openOpportunity(container_, record); },
             .onSave = [this, id] { saveItem(id); }});
        return card;
    });
    cards_ = view;
    empty_ = new kit::EmptyState(kit::icons::search, QString(), QString(), nullptr, this);

    // 4. Show more.
    auto *footer = new QWidget;
    showMore_ = new QPushButton(footer);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, kit::Spacing::item, 0, 0);
    footerRow->addStretch(1);
    footerRow->addWidget(showMore_);
    footerRow->addStretch(1);
    view->setFooter(footer);
    connect(showMore_, &QPushButton::clicked, this, [this] {
        auto controller = searchRunOf(container_);
        kit::runScreenAction(this, container_, {.what = QStringLiteral("show more results"), .buttons = {showMore_}},
                             [controller]() { return controller->loadMoreResults(); });
    });
    connect(retry_, &QPushButton::clicked, this, [this] {
        auto controller = searchRunOf(container_);
        kit::runScreenAction(this, container_, {.what = QStringLiteral("search again"), .buttons = {retry_}},
                             [controller]() { return controller->retryFailedOperation(); });
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::section);
    column->addWidget(banner_);
    column->addWidget(controls);
    column->addWidget(cards_, 1);
    column->addWidget(empty_, 1);

    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void SearchResultsPanel::applyTexts()
{
    const text::AppLocalizations l = text::current();
    static_cast<kit::InfoBanner *>(banner_)->setText(
        l.pick("Résultats déjà enregistrés sur cet ordinateur. Les nouvelles annonces nécessitent une connexion Internet.",
               "Results already stored on this computer. New listings need an Internet connection."));
    retry_->setText(l.pick("Réessayer", "Retry"));
    sort_->clear();
    for (const auto &e : kSorts)
        sort_->addItem(l.pick(e.fr, e.en), QString::fromLatin1(e.value));
    sort_->setAccessibleName(l.pick("Trier par", "Sort by"));
    cards_->setAccessibleName(l.pick("Résultats", "Results"));
    minScore_->clear();
    minScore_->addItem(l.pick("Toute pertinence", "Any relevance"), QVariant());
    for (int score : kMinScores)
        minScore_->addItem(QStringLiteral("≥ %1").arg(score), score);
    minScore_->setPlaceholderText(l.pick("Pertinence minimale", "Minimum relevance"));
    minScore_->setAccessibleName(minScore_->placeholderText());
    flag_->clear();
    for (const auto &e : kFlags)
        flag_->addItem(l.pick(e.fr, e.en), QString::fromLatin1(e.value));
    flag_->setPlaceholderText(l.pick("Signalement", "Flag"));
    flag_->setAccessibleName(flag_->placeholderText());
    export_->setText(l.pick("Exporter", "Export"));
    export_->setToolTip(export_->text());
    auto *empty = static_cast<kit::EmptyState *>(empty_);
    empty->setTitle(l.pick("Aucune opportunité ne correspond", "No matching opportunity"));
    empty->setMessage(l.pick("Élargissez vos critères ou ajoutez des sources dans la section Sources.",
                             "Broaden your criteria or add sources in the Sources section."));
    showMore_->setText(l.pick("Afficher plus", "Show more"));
    refresh();
}

void SearchResultsPanel::setState(SearchState state)
{
    state_ = std::move(state);
    refresh();
}

void SearchResultsPanel::refresh()
{
    const text::AppLocalizations l = text::current();
    const bool run = !state_.localResults;
    banner_->setVisible(!run);
    count_->setText(kit::countText(l, state_.total, {"Aucun résultat", "No results"}, {"1 résultat", "1 result"},
                                   {"%1 résultats", "%1 results"}));
    for (QWidget *w : {static_cast<QWidget *>(sort_), static_cast<QWidget *>(minScore_), static_cast<QWidget *>(flag_),
                       static_cast<QWidget *>(export_)})
        w->setVisible(run);
    sort_->setCurrentIndex(sort_->findData(state_.sort));
    minScore_->setCurrentIndex(state_.minScore ? minScore_->findData(*state_.minScore) : -1);
    flag_->setCurrentIndex(state_.badge ? flag_->findData(*state_.badge) : -1);

    // The count of a list that could not be read would be a false "No results".
    const bool unread = resultsUnread(state_);
    count_->setVisible(!unread);
    showItems(state_.items);
    // What comes shows before what goes hides, so that a focus on Retry passes to the list.
    const bool cards = !unread && !state_.items.empty();
    const bool empty = !unread && state_.items.empty();
    if (cards)
        cards_->show();
    if (empty)
        empty_->show();
    showFailure(unread ? state_.error : nullptr);
    cards_->setVisible(cards);
    empty_->setVisible(empty);
    showMore_->parentWidget()->setVisible(state_.nextCursor.has_value());
    showMore_->setVisible(state_.nextCursor.has_value());
    showMore_->setEnabled(!state_.loadingMore);
}

void SearchResultsPanel::showItems(const std::vector<SearchResult> &items)
{
    // Pages that "Show more" appended are added at the end, a saved item changes its own
    // row; anything else is a new list. Rows already built stay where they are.
    auto read = [](const std::vector<SearchResult> &list, std::size_t from) {
        boost::json::array array;
        for (std::size_t i = from; i < list.size(); ++i)
            array.push_back(list[i].whole.json());
        return opportunities::readOpportunitySummaries(kit::MapList(std::move(array)));
    };
    const std::size_t shown = shownItems_.size();
    auto sameId = [&](std::size_t i) { return shownItems_[i].id && shownItems_[i].id == items[i].id; };
    bool sameRows = items.size() >= shown;
    for (std::size_t i = 0; i < shown && sameRows; ++i)
        sameRows = sameId(i);
    if (!sameRows || shown == 0) {
        model_->reset(read(items, 0));
    } else {
        for (std::size_t i = 0; i < shown; ++i)
            if (shownItems_[i] != items[i])
                model_->setItem(int(i), std::move(read({items[i]}, 0).front()));
        if (items.size() > shown)
            model_->appendPage(read(items, shown));
    }
    shownItems_ = items;
}

kit::ErrorState *SearchResultsPanel::failure() const { return qobject_cast<kit::ErrorState *>(failure_.data()); }

void SearchResultsPanel::showFailure(std::exception_ptr error)
{
    if (error == failureShown_)
        return;
    failureShown_ = error;
    // Retry pressed from the keyboard: the focus goes on to what takes the error's place.
    QPointer<QWidget> old = failure_;
    const kit::a11y::FocusCarry carry(old);
    if (error) {
        // Retry stays enabled while the page is read (a disabled button would drop the focus to
        // the next control); a second press reads once more, and the later page wins.
        auto retry = [this] {
            auto controller = searchRunOf(container_);
            async::spawn(QStringLiteral("read the results again"), [controller] { return controller->retryFailedOperation(); });
        };
        failure_ = new kit::ErrorState(error, retry, this);
        static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(cards_), failure_, 1);
        // A widget added to a shown layout would only show on a later turn of the loop, and
        // the list's place would stay empty for that turn (a focus carried to it shows it
        // itself; a reader's or a pointer's view of the panel would not).
        failure_->show();
        carry.giveTo(failure_);
    } else {
        failure_ = nullptr;
        carry.giveTo(state_.items.empty() ? static_cast<QWidget *>(sort_) : cards_);
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void SearchResultsPanel::saveItem(const QString &id)
{
    auto controller = searchRunOf(container_);
    kit::runScreenAction(this, container_,
                         {.what = QStringLiteral("save an opportunity"),
                          .successText = [] { return text::tx("Opportunité sauvegardée", "Opportunity saved"); }},
                         [controller, id]() { return controller->saveResultOpportunity(id); });
}

QCoro::Task<> exportSearchResults(SearchResultsPanel *panel, QString format)
{
    QPointer<SearchResultsPanel> self(panel);
    cells::Container &container = panel->container_;
    // Any file type, no title of our own: the proposed name says what it is.
    auto asked = kit::askSavePath(container, panel, QStringLiteral("tessaryn-resultats.") + format);
    const std::optional<QString> path = co_await std::move(asked);
    if (!self || !path)
        co_return;
    const auto runId = searchRunId(panel->state_);
    if (!runId)
        throw engine::ApiException(QStringLiteral("no_search_run"), std::nullopt,
                                   text::tx("Aucune recherche à exporter.", "No search to export."));
    auto client = engine::requireEngineClientForScreen(container);
    const QByteArray bytes = co_await search::exportResults(client, format, *runId);
    if (!self)
        co_return;
    if (const auto failure = kit::writeFileAtomically(*path, bytes)) {
        kit::showErrorSnackbar(panel, kit::fileWriteFailedText(*failure));
        co_return;
    }
    kit::showMessageSnackbar(panel, text::tx("Export enregistré", "Export saved"));
}

} // namespace tsy::search
