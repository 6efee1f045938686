// The right column of the detail: how the listing fits the profile and how far it can be
// trusted (Relevance for you, Gaps and points to check, Publisher & sources, Verification).
// Built in the current language. The sources' links open only through openExternalUrl; a
// link it would refuse has its button disabled.
#pragma once

#include "opportunities/opportunity_detail_api.h"
#include "opportunities/opportunity_detail_labels.h"

#include <QWidget>

class QProgressBar;
class QToolButton;

namespace tsy::kit {
class SectionCard;
}

namespace tsy::opportunities {

class AssessmentColumn : public QWidget {
    Q_OBJECT
public:
    AssessmentColumn(cells::Container &container, const OpportunityDetail &detail, const CountryName &countryName,
                     QWidget *parent = nullptr);
    const QList<kit::SectionCard *> &sections() const { return sections_; }
    // One bar per breakdown entry drawn, in order (value 0..1000).
    const QList<QProgressBar *> &breakdownBars() const { return bars_; }
    // The not-evaluated icons, one per entry the engine could not judge.
    const QList<QWidget *> &notEvaluatedIcons() const { return notEvaluated_; }
    // The "Official link" button of each source, in order.
    const QList<QToolButton *> &sourceLinks() const { return links_; }

private:
    QList<kit::SectionCard *> sections_;
    QList<QProgressBar *> bars_;
    QList<QWidget *> notEvaluated_;
    QList<QToolButton *> links_;
};

// The subtitle of a source: "Original publisher" or "Repost", "official source" when it is
// one, then "Source reliability: n%" with the integer part of the reliability.
QString sourceSubtitle(const text::AppLocalizations &l, const DetailSource &source);

} // namespace tsy::opportunities
