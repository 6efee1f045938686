// The Updates card of the About tab: the installed and latest versions, the download
// with its live progress, install, the automatic check and the update history. The
// engine finds, downloads, verifies and installs; the card shows its state and polls
// the progress while a download runs.
#pragma once

#include "kit/pageparts/frames.h"
#include "kit/pageparts/refresh_in_place.h"
#include "platform/cells/cells.h"
#include "settings/about_api.h"

#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tsy::kit {
class CollapsibleSection;
class IconGlyph;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::settings {

class SettingRow;

class UpdatesSection : public kit::SectionCard, public kit::RefreshesInPlace {
    Q_OBJECT
public:
    explicit UpdatesSection(cells::Container &container, QWidget *parent = nullptr);
    // Shown again after a while away: the lists and values it watches are read again.
    void refreshInPlace() override;

    // The download state the card goes by: the last polled progress, else the status.
    QString effectiveState() const;
    bool polling() const;
    // Null until the status is shown.
    QPushButton *checkButton() const { return shown(parts_.check); }
    QPushButton *downloadButton() const { return shown(parts_.download); }
    QPushButton *cancelButton() const { return shown(parts_.cancel); }
    QPushButton *installButton() const { return shown(parts_.install); }
    QProgressBar *progressBar() const { return shown(parts_.progress); }
    QLabel *progressLabel() const { return shown(parts_.progressLine); }
    kit::ToggleSwitch *autoCheckSwitch() const { return shown(parts_.autoCheck); }
    kit::CollapsibleSection *history() const { return shown(parts_.history); }
    // Every line of text the card shows now, top to bottom.
    QStringList shownLines() const;

private:
    UpdatesSection(cells::Container &container, QWidget *holder, QWidget *parent);

    struct Parts {
        QPointer<QWidget> body;
        QLabel *installed = nullptr, *latest = nullptr, *lastChecked = nullptr;
        QWidget *notice = nullptr;
        kit::IconGlyph *noticeIcon = nullptr;
        QLabel *noticeText = nullptr;
        QLabel *upToDate = nullptr, *available = nullptr, *noPackage = nullptr, *notesHeading = nullptr;
        QPlainTextEdit *notes = nullptr;
        QProgressBar *progress = nullptr;
        QLabel *progressLine = nullptr;
        QWidget *downloaded = nullptr;
        QLabel *downloadedText = nullptr;
        QLabel *error = nullptr;
        QPushButton *check = nullptr, *download = nullptr, *cancel = nullptr, *install = nullptr;
        kit::CollapsibleSection *history = nullptr;
        SettingRow *autoCheckRow = nullptr;
        kit::ToggleSwitch *autoCheck = nullptr;
    };

    // A part of the status column, while the column is shown (an error state replaces it).
    template <class T>
    T *shown(T *part) const
    {
        return parts_.body ? part : nullptr;
    }
    QWidget *buildBody();
    void refresh();
    // The install under way or finished, when the status tells one.
    void updateInstallNotice(const UpdateStatus &status);
    // The history block: the first 10 entries, or "Nothing yet.".
    void updateHistoryList();
    UpdateProgress effectiveProgress() const;

    void checkForUpdates();
    void downloadUpdate();
    void cancelUpdateDownload();
    void installUpdate();
    void setAutoUpdateCheck(bool enabled);
    void startUpdateProgressPolling();
    void pollUpdateProgress();
    void stopPolling();

    cells::Container &container_;
    Parts parts_;
    std::optional<UpdateStatus> status_;
    std::optional<bool> autoCheck_;
    kit::ItemReads<UpdateHistoryEntry> history_;
    std::optional<kit::ItemReads<UpdateHistoryEntry>> historyShown_;

    QPointer<QTimer> pollTimer_;
    bool pollTimerSet_ = false;  // once set in this card's life, a download it sees never starts polling by itself
    bool pollInFlight_ = false;  // one progress request at a time: a slow answer is never overtaken
    int pollGeneration_ = 0;     // answers of a polling that has ended are dropped
    bool checking_ = false;
    std::optional<UpdateProgress> heldProgress_;
};

} // namespace tsy::settings
