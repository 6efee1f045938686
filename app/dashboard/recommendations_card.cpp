/*
 * Fills a titled column with one opportunity card per item, or with a hint to run a search when
 * there are no items. The cards are built once in the constructor. The language callback rewrites
 * only the title, the subtitle and the hint, and does not touch the cards.
 */
#include "dashboard/recommendations_card.h"

#include "dashboard/card_parts.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "opportunities/opportunity_card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsy::dashboard {

RecommendationsCard::RecommendationsCard(cells::Container &container,
                                         const kit::ItemReads<opportunities::OpportunitySummary> &items, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RecommendationsCard"));
    const CardBody placed = placeCardWithColumn(this, text::tx("Recommandations", "Recommendations"), kit::Spacing::item);
    kit::SectionCard *section = placed.card;
    QVBoxLayout *column = placed.column;
    // A pointer lets the open handlers copy the container's address instead of capturing the
    // reference parameter. The container must still outlive the cards.
    cells::Container *owner = &container;
    kit::addRows(column, items, [&](const opportunities::OpportunitySummary &item) -> QWidget * {
        // The handler holds its own copy of the item, because the reference passed to this builder
        // is not valid by the time of a click.
        auto *card = new opportunities::OpportunityCard(
            container, item, {.onOpen = [owner, item] { opportunities::openOpportunity(*owner, item); }});
        cards_.push_back(card);
        return card;
    });
    // empty_ stays null when there are items, which is why the callback tests it before setting
    // the text.
    if (items.empty()) {
        empty_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        empty_->setWordWrap(true);
        column->addWidget(empty_);
    }
    text::onLanguageChanged(this, [this, section] {
        section->setTitle(text::tx("Recommandations", "Recommendations"));
        section->setSubtitle(text::tx("Opportunités ouvertes les mieux classées pour votre profil (score indicatif).",
                                      "Open opportunities ranked best for your profile (indicative score)."));
        if (empty_)
            empty_->setText(text::tx("Lancez une recherche pour obtenir des recommandations.",
                                     "Run a search to get recommendations."));
    });
}

} // namespace tsy::dashboard
