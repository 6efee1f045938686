// An opportunity as every list shows it: the relevance ring, the title, a wrapping row of
// facts (organisation, category, country, deadline, amount, sources), the summary and the
// badges; a Save button and a trailing element when the screen gives them, and a
// selection box when it asks for one. The card draws its record only: saving, opening and
// selecting are the screen's, which rebuilds the card from the changed record.
//
// A press anywhere outside its buttons, or Enter or Space while it has the focus, opens it.
#pragma once

#include "kit/pageparts/icons.h"
#include "kit/widgets/icon_button.h"
#include "opportunities/opportunities_api.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QFrame>
#include <QList>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QToolButton;

namespace tsy::kit {
class ClampedText;
class FlowLayout;
} // namespace tsy::kit

namespace tsy::opportunities {

class BadgeChip;
class RelevanceGauge;

struct CardOptions {
    std::function<void()> onOpen = {};                // nothing: a press opens nothing
    std::function<void()> onSave = {};                // given: the card has a Save button
    QWidget *trailing = nullptr;                      // under the Save button; the card takes it
    bool selected = false;
    std::function<void(bool)> onSelectChanged = {};   // given: the card has a selection box
};

// "12/03/2026 · 5 days left", "— · last day", "Deadline not specified".
QString deadlineText(const text::AppLocalizations &l, const OpportunitySummary &opportunity);

struct CardFact {
    kit::Icon icon;
    QString text;
};
// The facts of the card's wrapping row, in order; `countryName` names a country code.
std::vector<CardFact> cardFacts(const text::AppLocalizations &l, const OpportunitySummary &opportunity,
                                const std::function<QString(const QString &)> &countryName);

// Opens the opportunity's detail over the current page; nothing without a usable id.
void openOpportunity(cells::Container &container, const OpportunitySummary &opportunity);

class OpportunityCard : public QFrame {
    Q_OBJECT
public:
    OpportunityCard(cells::Container &container, OpportunitySummary opportunity, CardOptions options = {},
                    QWidget *parent = nullptr);

    const OpportunitySummary &opportunity() const { return opportunity_; }
    RelevanceGauge *gauge() const { return gauge_; }
    QToolButton *saveButton() const { return save_; }
    QCheckBox *selectBox() const { return select_; }
    kit::ClampedText *titleText() const { return title_; }
    kit::ClampedText *summaryText() const { return summary_; }
    // The texts of the facts row and the badges, in order.
    QStringList factTexts() const;
    QList<BadgeChip *> badges() const { return badges_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void open();
    void showFacts(const std::function<QString(const QString &)> &countryName);
    void applyTexts();

    OpportunitySummary opportunity_;
    CardOptions options_;
    RelevanceGauge *gauge_ = nullptr;
    kit::ClampedText *title_ = nullptr;
    kit::FlowLayout *facts_ = nullptr;
    kit::ClampedText *summary_ = nullptr;
    QList<BadgeChip *> badges_;
    kit::IconButton *save_ = nullptr;
    QCheckBox *select_ = nullptr;
    std::function<QString(const QString &)> countryName_;
};

} // namespace tsy::opportunities
