// The detail of one opportunity, drawn from its record: the header (title, publisher and
// category, Save or View tracking, Official link, More actions), the badges, two fixed
// notices, the warning signs when there are any, and the listing and assessment sections in
// one or two columns. It keeps no state of its own: a new record redraws it.
#pragma once

#include "kit/format/json_readers.h"
#include "kit/pageparts/frames.h"
#include "kit/widgets/icon_button.h"
#include "opportunities/opportunity_detail_api.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tsy::opportunities {

class AssessmentColumn;
class BadgeChip;
class DetailColumns;
class ListingColumn;
class WarningSignsPanel;

class OpportunityDetailView : public QWidget {
    Q_OBJECT
public:
    OpportunityDetailView(cells::Container &container, QString id, OpportunityDetail detail, QWidget *parent = nullptr);

    void setDetail(const OpportunityDetail &detail);
    const OpportunityDetail &detail() const { return detail_; }
    QString opportunityId() const { return id_; }

    kit::PageScaffold *scaffold() const { return scaffold_; }
    QPushButton *saveButton() const { return save_; }         // null once saved
    QPushButton *trackingButton() const { return tracking_; } // null until saved
    QPushButton *officialLinkButton() const { return officialLink_; }
    QToolButton *moreButton() const { return more_; }
    QMenu *moreMenu() const { return menu_; }
    // The menu's entries for the moment (what opening it does).
    void fillMoreMenu();
    const QList<BadgeChip *> &badgeChips() const { return badges_; }
    WarningSignsPanel *warningSigns() const { return warning_; }
    DetailColumns *columns() const { return columns_; }
    ListingColumn *listing() const { return listing_; }
    AssessmentColumn *assessment() const { return assessment_; }

    // "Publisher · Category", the missing publisher left out.
    static QString subtitleOf(const text::AppLocalizations &l, const OpportunityDetail &detail);

private:
    void rebuild();
    void runMoreAction(const QString &value);

    cells::Container &container_;
    QString id_;
    OpportunityDetail detail_;
    cells::AsyncValue<kit::MapList> countries_;
    bool aiUsable_ = false;
    QVBoxLayout *box_;
    QPointer<kit::PageScaffold> scaffold_;
    QPushButton *save_ = nullptr;
    QPushButton *tracking_ = nullptr;
    QPushButton *officialLink_ = nullptr;
    kit::IconButton *more_ = nullptr;
    QMenu *menu_ = nullptr;
    QList<BadgeChip *> badges_;
    WarningSignsPanel *warning_ = nullptr;
    DetailColumns *columns_ = nullptr;
    ListingColumn *listing_ = nullptr;
    AssessmentColumn *assessment_ = nullptr;
};

} // namespace tsy::opportunities
