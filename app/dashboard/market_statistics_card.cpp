/*
 * Shows statistics of the collected postings, and hides itself while there are none to show. Three
 * triggers lead to show(): new statistics, the arrival of the country list and a language change.
 * The last two read the statistics again from the container. show() drops the old card and builds
 * another with its wording fixed at that moment, so there are no texts to update later. clear()
 * removes the card and hides this widget. lines() and chartTitles() read the result back from the
 * widgets by object name.
 */
#include "dashboard/market_statistics_card.h"

#include "kit/format/countries.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/format/formatters.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "opportunities/opportunity_labels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsy::dashboard {

MarketStatisticsCard::MarketStatisticsCard(cells::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("MarketStatisticsCard"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Hidden until show() has a card, so the column leaves no room for an empty widget.
    setVisible(false);
    cells::watch(this, container_, marketStatsProvider, [this](const cells::AsyncValue<MarketStatistics> &value) {
        // A refresh keeps what is shown; a failure or a first load shows nothing.
        if (value.hasError() || (!value.hasValue() && !value.isRefreshing())) {
            // Reached on an error, even one that still carries an older value, and on a load with
            // neither a value nor a refresh under way.
            clear();
            return;
        }
        // While a value is being loaded again the card is left as it is; it is rebuilt once the
        // loading is over.
        if (value.hasValue() && !value.isLoading())
            show(value.value());
    });
    // Country names come with the reference list; build again once it is there.
    cells::watch(this, container_, kit::countriesProvider, [this](const auto &) {
        // The list arrives on its own schedule, so the statistics may be absent or failed at this
        // point; then there is nothing to rebuild.
        const auto value = container_.read(marketStatsProvider);
        if (value.hasValue() && !value.hasError())
            show(value.value());
    }, false);
    text::onLanguageChanged(this, [this] {
        const auto value = container_.read(marketStatsProvider);
        // Without a card there are no texts to translate, so a language change does not bring up a
        // card that was not shown.
        if (card_ && value.hasValue() && !value.hasError())
            show(value.value());
    });
}

void MarketStatisticsCard::clear()
{
    if (card_) {
        // Hidden at once because deleteLater() waits for the event loop, and the old card would
        // otherwise stay visible beside its replacement. Setting card_ to null makes a second call
        // harmless.
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
    }
    setVisible(false);
}

void MarketStatisticsCard::show(const MarketStatistics &stats)
{
    // Every call starts over, so the card never mixes rows or languages from two builds.
    clear();
    const auto l = text::current();
    // The card and its body are made in place, before their rows: built apart, the whole card
    // would be styled again as it joins the page (on screen by now).
    auto *card = new kit::SectionCard(
        {.title = l.pick("Annonces collectées sur cet ordinateur", "Postings collected on this computer"),
         .subtitle = l.pick("Uniquement vos recherches et vos sources : ce n’est pas le marché de l’emploi dans son ensemble et "
                            "cela n’indique aucune tendance.",
                            "Your own searches and sources only: this is not the whole job market and shows no trend.")},
        this);
    auto *body = new QWidget(card);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    // Puts the gap before a widget, not after it, and skips it for the first. Whichever part turns
    // out to be first, the body starts without a blank.
    const auto add = [&](QWidget *widget, int gap) {
        if (!first)
            column->addSpacing(gap);
        column->addWidget(widget);
        first = false;
    };
    // An empty sample has no line about its sources or its start date.
    if (stats.sample > 0) {
        auto *line = kit::styledLabel(QString::number(stats.sample) + l.pick(" annonces de ", " postings from ")
                                          + QString::number(stats.sources)
                                          + l.pick(" sources, collectées depuis le ", " sources, collected since ")
                                          + kit::formatDate(l, stats.since),
                                      &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
        line->setObjectName(QStringLiteral("marketLine"));
        line->setWordWrap(true);
        add(line, 0);
    }
    if (stats.sufficient) {
        // A chart without rows is left out with its gap.
        const auto chart = [&](const QString &title, const QString &subtitle, QList<kit::BarRow> rows) {
            if (rows.isEmpty())
                return;
            auto *bars = new kit::BarChart(title, subtitle, std::move(rows));
            // The object name and the title property are what chartTitles() looks for; changing
            // either here means changing it there.
            bars->setObjectName(QStringLiteral("marketChart"));
            bars->setProperty("chartTitle", title);
            add(bars, kit::Spacing::field);
        };
        QList<kit::BarRow> skills, countries, contracts;
        // An entry that could not be read keeps its place, said so.
        const auto named = [](const CountedLabel &c, const auto &name) {
            return kit::BarRow{c.unreadable ? kit::unreadableItemText() : name(c.key), c.count};
        };
        for (const auto &s : stats.skills)
            skills.append(named(s, [](const QString &key) { return key; }));
        // The list is taken as it stands now; if it comes later, the watch on it builds the card
        // again.
        const auto countryList = container_.read(kit::countriesProvider);
        for (const auto &c : stats.countries)
            countries.append(named(c, [&](const QString &key) { return kit::countryName(countryList, l, key); }));
        for (const auto &c : stats.contracts)
            contracts.append(named(c, [&](const QString &key) { return opportunities::contractTypeLabel(l, key); }));
        chart(l.pick("Compétences les plus citées", "Skills most often stated"),
              l.pick("Comptées parmi les ", "Counted among the ") + QString::number(stats.postingsWithSkills)
                  + l.pick(" annonces qui citent des compétences.", " postings that state skills."),
              skills);
        chart(l.pick("Pays", "Countries"), {}, countries);
        chart(l.pick("Types de contrat (quand indiqués)", "Contract types (when stated)"), {}, contracts);
    } else {
        // A sample of 12 with a minimum of 30 reads "12 of 30 needed". It follows the sample line
        // when there is one, and shares its object name so that lines() returns both.
        auto *notEnough = kit::styledLabel(l.pick("Pas encore assez d’annonces pour un aperçu (", "Not enough postings yet for an overview (")
                                               + QString::number(stats.sample) + l.pick(" sur ", " of ")
                                               + QString::number(stats.minSample)
                                               + l.pick(" nécessaires). Lancez d’autres recherches.", " needed). Run more searches."),
                                           &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        notEnough->setObjectName(QStringLiteral("marketLine"));
        notEnough->setWordWrap(true);
        add(notEnough, kit::Spacing::item);
    }
    card->addChild(body);
    // Set only once the card is complete, so card_ is either null or a finished card.
    card_ = card;
    layout_->addWidget(card);
    setVisible(true);
}

QStringList MarketStatisticsCard::lines() const
{
    QStringList out;
    if (!card_)
        return out;
    // Searches the current card and not this widget, where a card waiting for deletion may still
    // be a child and would add its old lines.
    for (QLabel *label : card_->findChildren<QLabel *>(QStringLiteral("marketLine")))
        out << label->text();
    return out;
}

QStringList MarketStatisticsCard::chartTitles() const
{
    QStringList out;
    if (!card_)
        return out;
    for (QWidget *chart : card_->findChildren<QWidget *>(QStringLiteral("marketChart")))
        out << chart->property("chartTitle").toString();
    return out;
}

} // namespace tsy::dashboard
