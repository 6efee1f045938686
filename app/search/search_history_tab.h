// The History tab of the search screen: the searches the engine keeps, each with the
// date and result count of its last run, and the actions on it (its last results,
// the comparison with the run before, run again, save or stop saving), and Clear history.
// Everything shown comes from searchHistoryProvider, read anew each time the tab shows.
#pragma once

#include "search/search_api.h"

#include "kit/widgets/icon_button.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QFrame>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace tsy::search {

// "Aucun résultat", "1 résultat", "12 résultats" …
QString historyResultCount(const text::AppLocalizations &l, std::int64_t count);
// The row's title and subtitle.
QString historyEntryTitle(const SearchHistoryEntry &entry);
QString historyEntrySubtitle(const text::AppLocalizations &l, const SearchHistoryEntry &entry);

// One entry of the list: its icon, title and subtitle, and its action buttons.
class SearchHistoryRow : public QFrame {
    Q_OBJECT
public:
    SearchHistoryRow(SearchHistoryEntry entry, QWidget *parent = nullptr);
    const SearchHistoryEntry &entry() const { return entry_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *subtitleLabel() const { return subtitle_; }
    // Null when the entry has no such action.
    QToolButton *viewResultsButton() const { return view_; }
    QToolButton *compareButton() const { return compare_; }
    QToolButton *runAgainButton() const { return again_; }
    QToolButton *saveButton() const { return save_; }

Q_SIGNALS:
    void viewResults();
    void compare();
    void runAgain();
    void toggleSaved();

private:
    SearchHistoryEntry entry_;
    QLabel *title_;
    QLabel *subtitle_;
    kit::IconButton *view_ = nullptr;
    kit::IconButton *compare_ = nullptr;
    kit::IconButton *again_ = nullptr;
    kit::IconButton *save_ = nullptr;
};

class SearchHistoryTab : public QWidget {
    Q_OBJECT
public:
    SearchHistoryTab(cells::Container &container, std::function<void(QString runId)> onViewResults,
                     std::function<void(QString queryId)> onRunAgain, QWidget *parent = nullptr);

    // The rows shown now, in order.
    QList<SearchHistoryRow *> rows() const;
    // Null while no list is shown.
    QPushButton *clearButton() const;
    QWidget *content() const;

private:
    QWidget *buildList(const SearchHistory &entries);

    cells::Container &container_;
    std::function<void(QString)> onViewResults_;
    std::function<void(QString)> onRunAgain_;
    QWidget *view_;
};

// Save search (asks the name, prefilled with the sentence) or Stop saving (no question),
// then the list is read again. A failure is shown as the error snackbar while `tab` lives.
QCoro::Task<> toggleSavedSearch(QWidget *tab, cells::Container *container, SearchHistoryEntry entry);
// The name to save a search under, trimmed; nothing when cancelled or left blank.
QCoro::Task<std::optional<QString>> askSearchName(QWidget *parent, QString initialText);
// Asks, then clears the unsaved searches and reads the list again; a failure is shown as
// the error snackbar while `tab` lives.
QCoro::Task<> confirmClearHistory(QWidget *tab, cells::Container *container);

} // namespace tsy::search
