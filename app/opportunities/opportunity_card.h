// An opportunity as every list shows it: the relevance ring, the title, a wrapping row of
// facts (organisation, category, country, deadline, amount, sources), the summary and the
// badges; a Save button and a trailing element when the screen gives them, and a
// selection box when it asks for one. The card draws its record only: saving, opening and
// selecting are the screen's, which rebuilds the card from the changed record.
//
// A press anywhere outside its buttons, or Enter or Space while it has the focus, opens it.
#pragma once

#include "kit/theme/icons.h"
#include "kit/widgets/icon_button.h"
#include "opportunities/opportunities_api.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QWidget>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QToolButton;

namespace tsy::kit {
class ClampedText;
} // namespace tsy::kit

namespace tsy::opportunities {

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

class OpportunityCard : public QWidget {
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
    // The texts of the facts row, in order.
    QStringList factTexts() const;
    // The labels of the badges, in order.
    QStringList badgeTexts() const;
    // Where the fact (or the badge) `index` is painted, at the card's present width.
    QRect pieceRect(bool badge, int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class CardLayout;
    friend class CardAccessible;

    // A fact or a badge. The card paints them itself, laid out for each width: a row of small
    // widgets would cost a widget, a polish and a paint each, on every card of a list.
    struct Piece {
        kit::Icon icon;
        QString text;   // a badge's label
        QString code;   // a badge's code
        QSize size;     // whole, on one line
    };
    // Where everything goes at one width, in the card's coordinates.
    struct Arrangement {
        int width = -1;
        int height = 0;
        QRect select, gauge, title, summary, save, trailing;
        std::vector<QRect> facts, badges;
        std::vector<QString> shownFacts; // elided when narrower than the fact
    };
    const Arrangement &arrangementAt(int width) const;
    void forgetArrangements();
    void measurePieces();
    void open();
    void applyTexts();

    OpportunitySummary opportunity_;
    CardOptions options_;
    RelevanceGauge *gauge_ = nullptr;
    kit::ClampedText *title_ = nullptr;
    kit::ClampedText *summary_ = nullptr;
    kit::IconButton *save_ = nullptr;
    QCheckBox *select_ = nullptr;
    QPointer<QWidget> trailing_;
    std::vector<Piece> facts_;
    std::vector<Piece> badges_;
    std::function<QString(const QString &)> countryName_;
    // Layouts ask the height for a width several times, then place the card at it.
    mutable std::array<Arrangement, 2> arranged_{};
    mutable std::size_t nextArranged_ = 0;
};

} // namespace tsy::opportunities
