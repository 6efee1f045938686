/*
 * Draws one opportunity as a page and redraws the whole page when its inputs change. A new record,
 * the arrival of the countries list and a language change all lead to rebuild, which makes a new
 * scaffold from detail_ and countries_, moves the focus to it and then discards the old one. AI
 * availability only sets a flag, read the next time the More menu is filled. Buttons and menu
 * entries start asynchronous work and leave detail_ alone; a changed record comes back through
 * setDetail.
 */
#include "opportunities/opportunity_detail_view.h"

#include "ai/ai_api.h"
#include "kit/format/isolate.h"
#include "kit/a11y/focus_carry.h"
#include "kit/actions/external_url.h"
#include "kit/format/countries.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_button.h"
#include "opportunities/assessment_column.h"
#include "opportunities/badge_chip.h"
#include "opportunities/detail_columns.h"
#include "opportunities/info_notice.h"
#include "opportunities/listing_column.h"
#include "opportunities/opportunity_detail_actions.h"
#include "opportunities/warning_signs_panel.h"
#include "platform/async/async.h"
#include "platform/router/router.h"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tsy::opportunities {

namespace {


struct MenuEntry {
    const char *value;
    kit::Icon icon;
    const char *fr;
    const char *en;
};

// This table gives each entry its icon and wording, not its place: order and separators come from
// moreActionValues. A value returned there without a row here adds nothing to the menu.
constexpr MenuEntry kMenuEntries[] = {
    {"recheck", kit::icons::refresh, "Revérifier sur le site officiel", "Re-check on the official site"},
    {"workspace", kit::icons::folder, "Ajouter à un espace", "Add to a workspace"},
    {"ai_analyze", kit::icons::search, "Analyser avec l'IA", "Analyse with AI"},
    {"ai_translate", kit::icons::translate, "Traduire", "Translate"},
    {"relevant", kit::icons::thumbUp, "Pertinent", "Relevant"},
    {"not_relevant", kit::icons::thumbDown, "Non pertinent", "Not relevant"},
    {"dismissed", kit::icons::clear, "Écarter", "Dismiss"},
};

// Tells whether the countries list can alter this page, so that its arrival does not redraw a page
// without a country. Strengths {"remote", "location:FR"} give true even when the overview has no
// country code.
bool usesCountries(const OpportunityDetail &d)
{
    if (d.overview.countryCode)
        return true;
    if (d.relevance)
        for (const QString &s : d.relevance->strengths)
            if (s.startsWith(QLatin1String("location:")))
                return true;
    return false;
}

} // namespace

QString OpportunityDetailView::subtitleOf(const text::AppLocalizations &l, const OpportunityDetail &d)
{
    QStringList parts;
    if (d.publisher.organizationName)
        parts << *d.publisher.organizationName;
    parts << kit::categoryLabel(l, d.overview.categoryCode);
    return kit::joinLine(parts);
}

OpportunityDetailView::OpportunityDetailView(cells::Container &container, QString id, OpportunityDetail detail, QWidget *parent)
    : QWidget(parent), container_(container), id_(std::move(id)), detail_(std::move(detail))
{
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    // The AI entries are offered only once AI is known to be usable.
    cells::watch(this, container, ai::aiUsableProvider, [this](const cells::AsyncValue<bool> &v) {
        // value() is read last, after the tests that a value is there. While the answer is loading
        // or has failed, the flag is false and the AI entries are withheld.
        aiUsable_ = !v.isLoading() && v.hasValue() && !v.hasError() && v.value();
    });
    cells::watch(this, container, kit::countriesProvider, [this](const cells::AsyncValue<kit::MapList> &v) {
        // Has to be computed before countries_ is overwritten. Only gaining or losing the list
        // counts as a change; a list that replaces another is stored and used at the next rebuild.
        const bool changed = countries_.hasValue() != v.hasValue();
        countries_ = v;
        // scaffold_ is null until the first rebuild. A list that arrives earlier is just stored,
        // and that rebuild picks it up.
        if (scaffold_ && changed && usesCountries(detail_))
            rebuild();
    });
    // Texts are resolved while the page is built, so a new language needs a new page.
    text::onLanguageChanged(this, [this] { rebuild(); });
}

void OpportunityDetailView::setDetail(const OpportunityDetail &detail)
{
    detail_ = detail;
    rebuild();
}

void OpportunityDetailView::rebuild()
{
    const auto l = text::current();
    // The old page goes once the new one holds the focus it had (the countries list or a
    // refetch arriving while the user is on Save would otherwise send it to the sidebar).
    QPointer<kit::PageScaffold> old = scaffold_;
    const kit::a11y::FocusCarry carry(old);
    // These members point into the old page and are set again below only if the record calls for
    // them. Left as they were, the accessors would return widgets about to be deleted, for
    // instance a Save button once the opportunity is saved.
    badges_.clear();
    warning_ = nullptr;
    save_ = tracking_ = nullptr;

    // The resolver takes its own copies of the list and the language, so the columns that receive
    // it do not depend on this view's members.
    const auto countries = countries_;
    const CountryName countryName = [countries, l](const QString &code) { return kit::countryName(countries, l, code); };

    // The header's actions.
    QList<QWidget *> actions;
    // One of the two buttons is made, never both, and the pointer of the other stays null.
    if (!detail_.savedId) {
        save_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::bookmarkBorder);
        save_->setText(l.pick("Sauvegarder", "Save"));
        save_->setObjectName(QStringLiteral("saveOpportunity"));
        connect(save_, &QPushButton::clicked, this, [this] {
            runDetailAction(this, container_, id_,
                            {.what = QStringLiteral("save an opportunity"),
                             .task = [c = &container_, id = id_]() -> QCoro::Task<> {
                                 // The task uses the captured container pointer and a copy of the
                                 // id rather than this, so it reads no member of a view that may
                                 // be gone by the time it runs.
                                 auto client = engine::requireEngineClientForScreen(*c);
                                 co_await detailcalls::createSavedItem(client, id);
                             },
                             .successText = [] { return text::tx("Opportunité sauvegardée", "Opportunity saved"); },
                             .buttons = {save_}});
        });
        actions << save_;
    } else {
        tracking_ = new QPushButton(l.pick("Voir le suivi", "View tracking"));
        tracking_->setObjectName(QStringLiteral("viewTracking"));
        kit::setButtonIcon(tracking_, kit::icons::viewList);
        const auto location = kit::locations::savedItem(*detail_.savedId);
        // A saved id may yield no location. The button is then still shown, but disabled, so a
        // click cannot push an empty one.
        tracking_->setEnabled(location.has_value());
        // On top of the detail, so that going back returns here.
        connect(tracking_, &QPushButton::clicked, this, [this, location] { kit::pushOver(container_, location); });
        actions << tracking_;
    }
    officialLink_ = new QPushButton(l.pick("Lien officiel", "Official link"));
    officialLink_->setObjectName(QStringLiteral("officialLink"));
    kit::setButtonIcon(officialLink_, kit::icons::openInNew);
    // The handler keeps this copy, so it opens the very link that was tested for enabling the
    // button, even if detail_ is replaced in the meantime.
    const QString link = detail_.officialLink;
    officialLink_->setEnabled(kit::isOpenableExternalUrl(QUrl(link)));
    connect(officialLink_, &QPushButton::clicked, this, [this, link] { kit::openExternalUrl(container_, link); });
    actions << officialLink_;
    more_ = new kit::IconButton(kit::icons::moreVert, l.pick("Plus d'actions", "More actions"));
    more_->setObjectName(QStringLiteral("moreActions"));
    // The button is the menu's parent, so the menu is deleted together with the old page.
    menu_ = new QMenu(more_);
    // Built each time it opens, and popped up rather than run in a loop of its own.
    connect(more_, &QToolButton::clicked, this, [this] {
        fillMoreMenu();
        // The point (0, height) is the button's lower left corner, so the menu opens just beneath
        // it.
        menu_->popup(more_->mapToGlobal(QPoint(0, more_->height())));
    });
    actions << more_;

    // The body.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::section);
    if (!detail_.badges.isEmpty()) {
        auto *row = new QWidget(body);
        auto *flow = new kit::FlowLayout(row, kit::Spacing::item, kit::Spacing::item);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &code : detail_.badges) {
            auto *chip = new BadgeChip(code, false, row);
            flow->addWidget(chip);
            badges_ << chip;
        }
        column->addWidget(row);
    }
    column->addWidget(new InfoNotice(l.pick("Tessaryn ne soumet jamais de candidature : postulez sur le canal officiel de l'éditeur.",
                                            "Tessaryn never submits applications: apply through the publisher's official channel."),
                                     body));
    column->addWidget(new InfoNotice(
        l.pick("Tessaryn ne garantit pas l’exactitude, l’actualité ni la disponibilité des annonces. Vérifiez toujours les "
               "informations sur le site officiel de l’organisme.",
               "Tessaryn does not guarantee the accuracy, timeliness or availability of listings. Always check the information "
               "on the organisation’s official website."),
        body));
    if (!detail_.fraudSignals.list.empty()) {
        warning_ = new WarningSignsPanel(detail_.fraudSignals, body);
        column->addWidget(warning_);
    }
    listing_ = new ListingColumn(detail_, countryName);
    assessment_ = new AssessmentColumn(container_, detail_, countryName);
    columns_ = new DetailColumns(listing_, assessment_, body);
    column->addWidget(columns_);
    column->addStretch(1);

    scaffold_ = new kit::PageScaffold(
        {.title = detail_.overview.title, .subtitle = subtitleOf(l, detail_), .body = body, .actions = actions, .scrollable = true},
        this);
    // The layout is meant to hold one page. The old one is deleted later, so without this step
    // both would take up space in it until then.
    if (old)
        box_->removeWidget(old);
    box_->addWidget(scaffold_);
    // This has to come before the old page is hidden: Qt moves the focus elsewhere when the widget
    // holding it is hidden.
    carry.giveTo(scaffold_);
    if (old) {
        old->hide();
        // Deletion waits for the event loop, because rebuild may be running inside a signal from a
        // widget of the old page.
        old->deleteLater();
    }
}

// Needs a page to have been built, since menu_ is null before the first rebuild.
void OpportunityDetailView::fillMoreMenu()
{
    const auto l = text::current();
    // Clearing also deletes the actions the menu owns, and their connections with them, so opening
    // the menu repeatedly does not make one click run an action several times.
    menu_->clear();
    for (const QString &value : moreActionValues(aiUsable_)) {
        // An empty value stands for a separator.
        if (value.isEmpty()) {
            menu_->addSeparator();
            continue;
        }
        for (const MenuEntry &entry : kMenuEntries) {
            if (value != QLatin1String(entry.value))
                continue;
            // The icon is drawn with the palette's text colour at each filling, so it follows a
            // theme change without a rebuild.
            QAction *action = menu_->addAction(kit::glyphIcon(entry.icon, 18, palette().color(QPalette::Text)), l.pick(entry.fr, entry.en));
            action->setData(value);
            connect(action, &QAction::triggered, this, [this, value] { runMoreAction(value); });
        }
    }
}

void OpportunityDetailView::runMoreAction(const QString &value)
{
    // The work may outlast the view, so it holds a guarded pointer that turns null when the view
    // is deleted. The id, language and value are copied at the click, and a record arriving later
    // does not alter an action already started.
    QPointer<OpportunityDetailView> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("opportunity action ") + value,
                 [self, container, id = id_, language = detail_.overview.languageCode, value]() -> QCoro::Task<> {
                     // Covers a view deleted between the click and the start of the task.
                     if (!self)
                         co_return;
                     auto running = onMoreAction(self, container, id, language, value);
                     co_await running;
                 });
}

} // namespace tsy::opportunities
