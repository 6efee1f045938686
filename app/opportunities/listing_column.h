// The left column of the detail: what the listing itself says, each value with where it came
// from (Overview, Deadline, Information extracted by AI, Eligibility, Required qualifications,
// Documents required, Financial benefits, Procedure). Built in the current language.
#pragma once

#include "opportunities/opportunity_detail_api.h"
#include "opportunities/opportunity_detail_labels.h"

#include <QWidget>

namespace tsy::kit {
class SectionCard;
}

namespace tsy::opportunities {

class ListingColumn : public QWidget {
    Q_OBJECT
public:
    ListingColumn(const OpportunityDetail &detail, const CountryName &countryName, QWidget *parent = nullptr);
    const QList<kit::SectionCard *> &sections() const { return sections_; }

private:
    QList<kit::SectionCard *> sections_;
};

} // namespace tsy::opportunities
