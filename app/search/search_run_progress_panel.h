// Where a search run stands: its status line with Cancel or Resume, the progress bar
// while it runs, one chip per source, and the sources to check by hand (those that
// failed or were blocked, and once the run has ended the official search pages).
// The panel shows the state it is given and calls the controller; it keeps no run.
#pragma once

#include "search/search_state.h"

#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QFrame>

#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tsy::kit {
class CollapsibleSection;
class FlowLayout;
class IconGlyph;
class Chip;
} // namespace tsy::kit

namespace tsy::search {


// "Searching: 2 of 5 source(s)", "Search partly complete", …
QString runStatusLine(const text::AppLocalizations &l, const SearchRunRecord &progress);
// "1 source to check manually", "3 sources to check manually".
QString manualCheckTitle(const text::AppLocalizations &l, int count);
// What readers are told when a run ends: "Search complete: 12 results", "Search partly
// complete: 12 results, 2 sources to check by hand", "Search failed", "Search cancelled".
// `results` is none when the count could not be read; "" while the run is still going.
QString runEndAnnouncement(const text::AppLocalizations &l, const SearchRunRecord &progress, std::optional<int> results);

class SearchRunProgressPanel : public QFrame {
    Q_OBJECT
public:
    SearchRunProgressPanel(cells::Container &container, SearchState state, QWidget *parent = nullptr);
    void setState(SearchState state);

    // The parts, for tests.
    QLabel *statusLabel() const { return status_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *resumeButton() const { return resume_; }
    QProgressBar *progressBar() const { return bar_; }
    // One per listed source, in order; their labels.
    QStringList sourceNames() const;
    kit::CollapsibleSection *manualSection() const { return manual_; }
    // The chips of the manual-check section, in order.
    QList<kit::Chip *> manualChips() const;

private:
    void refresh();
    void applyTexts();

    cells::Container &container_;
    SearchState state_;
    SearchRunRecord progress_;
    kit::IconGlyph *icon_;
    QLabel *status_;
    QPushButton *cancel_;
    QPushButton *resume_;
    QProgressBar *bar_;
    QWidget *sourcesBox_;
    kit::FlowLayout *sources_;
    kit::CollapsibleSection *manual_;
    QLabel *manualText_;
    QWidget *manualChipsBox_;
    kit::FlowLayout *manualChips_;
    bool manualShown_ = false;
};

} // namespace tsy::search
