// The page of "/search": the Search tab (the sentence, the criteria to correct, the run
// source by source and its results) and the History tab. The screen keeps no search of
// its own: it shows the SearchState of searchRunProvider, which outlives it, so leaving
// the page does not stop a run and coming back shows it where it stands. It also ties
// the state to two flows: the AI consent question when the engine asks for it before
// interpreting, and the connection-required dialog.
#pragma once

#include "search/search_state.h"

#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabBar;

namespace tsy::opportunities {
class BadgeChip;
} // namespace tsy::opportunities

namespace tsy::kit {
class RestoredTextNotice;
class TabbedPage;
} // namespace tsy::kit

namespace tsy::ai {
struct AiConsentDetails;
} // namespace tsy::ai

namespace tsy::search {

class NaturalQueryField;
class SearchCriteriaPanel;
class SearchHistoryTab;
class SearchResultsPanel;
class SearchRunProgressPanel;
class SearchSuggestionsPanel;

class SearchScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { searchTab = 0, historyTab = 1 };

    // `q`: a sentence to analyse at once; `run`: a run to reopen (then `q` is not analysed).
    SearchScreen(cells::Container &container, std::optional<QString> q = std::nullopt,
                 std::optional<QString> run = std::nullopt, QWidget *parent = nullptr);

    int currentTab() const;
    void selectTab(int tab);

    // The parts, for tests.
    QTabBar *tabBar() const;
    NaturalQueryField *queryField() const { return query_; }
    QLineEdit *queryEdit() const { return queryEdit_; }
    QLabel *errorLine() const { return error_; }
    SearchSuggestionsPanel *suggestionsPanel() const { return suggestions_; }
    opportunities::BadgeChip *aiBadge() const { return aiBadge_; }
    // The criteria, the run's progress and the results are built when first shown (asking
    // for one here builds it, hidden, when it was not yet).
    SearchCriteriaPanel *criteriaPanel() const { return const_cast<SearchScreen *>(this)->criteria(); }
    QPushButton *startButton() const { return start_; }
    SearchRunProgressPanel *progressPanel() const { return const_cast<SearchScreen *>(this)->progress(); }
    SearchResultsPanel *resultsPanel() const { return const_cast<SearchScreen *>(this)->results(); }
    QLabel *disclaimer() const { return disclaimer_; }
    // Shown when the search was put back after the user was signed in again.
    kit::RestoredTextNotice *restoredNotice() const { return restoredNotice_; }
    // The History tab's page while it is shown, else null.
    SearchHistoryTab *historyPage() const;

protected:
    // The page left (and kept a while): the notice of a restored search was said.
    void hideEvent(QHideEvent *event) override;

private:
    void follow(const SearchState &state);
    // Tells readers how a run they saw going ended.
    void sayRunEnd(const SearchState &state);
    QWidget *buildHistory();
    void analyse();
    SearchCriteriaPanel *criteria();
    SearchRunProgressPanel *progress();
    SearchResultsPanel *results();
    // Puts a panel built late into the column after `after`, hidden, and into the Tab order
    // where the column places it.
    void place(QWidget *panel, QWidget *after);
    QCoro::Task<> askConsentThenInterpret(ai::AiConsentDetails request);
    // Switches to the Search tab (eased in) for a run opened from History.
    void backToSearch();

    cells::Container &container_;
    kit::TabbedPage *tabs_;
    QScrollArea *searchPage_;
    QLineEdit *queryEdit_;
    NaturalQueryField *query_;
    kit::RestoredTextNotice *restoredNotice_;
    QLabel *error_;
    SearchSuggestionsPanel *suggestions_;
    opportunities::BadgeChip *aiBadge_;
    QWidget *aiBadgeRow_;
    SearchCriteriaPanel *criteria_ = nullptr;
    QWidget *startRow_;
    QPushButton *start_;
    SearchRunProgressPanel *progress_ = nullptr;
    SearchResultsPanel *results_ = nullptr;
    QWidget *column_;
    QLabel *disclaimer_;
    std::exception_ptr lastError_; // the error the flows last reacted to
    bool consentScheduled_ = false;
    // The run seen going, whose end readers are still to be told.
    std::optional<QString> watchedRun_;
    bool countAsked_ = false; // the first page of its results was asked for since it ended
};

} // namespace tsy::search
