// The results of the search once it is done: the count, the sort and the two filters,
// the export, one card per result with its open and save actions, and "Show more".
// The stored-results view keeps the count, the cards and "Show more", drops the
// controls that need a run and says where the results come from, with a Retry.
// Results asked for that could not be read show the error with Retry in the cards' place.
// The panel shows the state it is given and calls the controller; it keeps no state.
#pragma once

#include "search/search_state.h"


#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tsy::kit {
class ErrorState;
class ItemListView;
template <class T>
class ItemListModel;
} // namespace tsy::kit

namespace tsy::opportunities {
struct OpportunitySummary;
} // namespace tsy::opportunities

namespace tsy::search {

class SearchResultsPanel : public QWidget {
    Q_OBJECT
public:
    SearchResultsPanel(cells::Container &container, SearchState state, QWidget *parent = nullptr);

    void setState(SearchState state);
    const SearchState &state() const { return state_; }

    // The export formats, in menu order.
    static const QStringList &exportFormats();

    // The parts, for tests.
    QLabel *countLabel() const { return count_; }
    QComboBox *sortBox() const { return sort_; }
    QComboBox *minScoreBox() const { return minScore_; }
    QComboBox *flagBox() const { return flag_; }
    QToolButton *exportButton() const { return export_; }
    QPushButton *showMoreButton() const { return showMore_; }
    QWidget *storedBanner() const { return banner_; }
    QPushButton *retryButton() const { return retry_; }
    QWidget *emptyState() const { return empty_; }
    // The error in the list's place when the results asked for could not be read; else null.
    kit::ErrorState *failure() const;
    kit::ItemListView *cardList() const { return cards_; }

private:
    void refresh();
    void applyTexts();
    void showItems(const std::vector<SearchResult> &items);
    void showFailure(std::exception_ptr error);
    void saveItem(const QString &id);

    cells::Container &container_;
    SearchState state_;
    QWidget *banner_;
    QPushButton *retry_;
    QLabel *count_;
    QComboBox *sort_;
    QComboBox *minScore_;
    QComboBox *flag_;
    QToolButton *export_;
    kit::ItemListView *cards_;
    kit::ItemListModel<opportunities::OpportunitySummary> *model_;
    std::vector<SearchResult> shownItems_;
    QWidget *empty_;
    QPointer<QWidget> failure_;
    std::exception_ptr failureShown_;
    QPushButton *showMore_;

    friend QCoro::Task<> exportSearchResults(SearchResultsPanel *panel, QString format);
};

// Asks where to save (proposing "tessaryn-resultats.<format>"), then has the engine export
// the run's filtered results in that format and writes its bytes there, whole. A cancelled
// dialog sends nothing; a failure is shown as an error snackbar while the panel is shown.
QCoro::Task<> exportSearchResults(SearchResultsPanel *panel, QString format);

} // namespace tsy::search
