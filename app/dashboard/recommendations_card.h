// The opportunities ranked best for the profile, one card each; a card opens its detail on
// top of the dashboard.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace tsy::opportunities {
class OpportunityCard;
}

namespace tsy::dashboard {

class RecommendationsCard : public QWidget {
    Q_OBJECT
public:
    RecommendationsCard(cells::Container &container, const kit::ItemReads<opportunities::OpportunitySummary> &items,
                        QWidget *parent = nullptr);
    const std::vector<opportunities::OpportunityCard *> &cards() const { return cards_; }
    QLabel *emptyText() const { return empty_; }

private:
    std::vector<opportunities::OpportunityCard *> cards_;
    QLabel *empty_ = nullptr;
};

} // namespace tsy::dashboard
