// The page of "/startup": the progress of the engine start, or, once the
// supervisor gives up, what went wrong with the details and three actions.
#pragma once

#include "connection/details_disclosure.h"
#include "engine_connection/engine_state.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QWidget>

#include <chrono>
#include <optional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace tsy::plugins {
class UrlOpener;
}

class QBoxLayout;
class QResizeEvent;

namespace tsy::connection {

class BusyBar;

// How long a status read may stay unanswered before the start-up screen says that the
// engine does not answer (the read itself goes on, up to the client's time-out). Tests shorten it.
extern const cells::Provider<std::chrono::milliseconds> statusReadPatienceProvider;

// What the start-up screen says when the engine is ready but the sign-in state cannot be read.
QString statusReadTrouble(bool answered, const text::AppLocalizations &l);

// "Starting the local engine…", or the restart line with the attempt number.
QString startupStatusText(const engine::EngineState &state, const text::AppLocalizations &l);
// "Starting: <stage>" whenever the state carries a stage, even an empty one.
std::optional<QString> startupStageLine(const engine::EngineState &state, const text::AppLocalizations &l);
// The user's words for a failure (no failure reads as the health-check one).
QString failureExplanation(std::optional<engine::EngineFailure> failure, const text::AppLocalizations &l);
// The message (when present) then every log line, joined with line breaks.
QString engineDiagnosticsText(const engine::EngineState &state);

// Creates the logs folder with its parents and asks the system to open it.
void openLogsFolder(plugins::UrlOpener *opener);

class EngineFailurePanel : public QWidget {
    Q_OBJECT
public:
    EngineFailurePanel(cells::Container &container, engine::EngineState state, QWidget *parent = nullptr);
    void setState(engine::EngineState state);
    const engine::EngineState &state() const { return state_; }

    // Puts the details on the clipboard, then says so while the panel is shown.
    void copyEngineDiagnostics();

    QLabel *titleLabel() const { return title_; }
    QLabel *explanationLabel() const { return explanation_; }
    QPlainTextEdit *detailsBox() const { return details_->box(); }
    QToolButton *detailsToggle() const { return details_->toggle(); }
    QPushButton *copyButton() const { return details_->copyButton(); }
    QPushButton *openLogsButton() const { return openLogs_; }
    QPushButton *restartButton() const { return restart_; }

    // The two actions stand side by side, or one above the other when the panel is narrow.
    bool actionsStacked() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTexts();
    void arrangeActions();

    cells::Container &container_;
    engine::EngineState state_;
    QBoxLayout *actions_ = nullptr;
    QLabel *title_;
    QLabel *explanation_;
    DetailsDisclosure *details_;
    QPushButton *openLogs_;
    QPushButton *restart_;
};

class EngineStartupView : public QWidget {
    Q_OBJECT
public:
    explicit EngineStartupView(cells::Container &container, QWidget *parent = nullptr);

    // The panel while the state is failed, else null.
    EngineFailurePanel *failurePanel() const { return panel_; }
    QLabel *statusLabel() const { return status_; }
    // Hidden when the state carries no stage.
    QLabel *stageLabel() const { return stage_; }
    BusyBar *progressBar() const { return progress_; }
    // Shown, with Retry and the details, while the engine is ready but the sign-in state
    // could not be read three times in a row, or a read has gone unanswered for a while.
    QLabel *notAnsweringLabel() const { return notAnswering_; }
    QPushButton *retryButton() const { return retry_; }
    DetailsDisclosure *statusReadDetails() const { return readDetails_; }

Q_SIGNALS:
    // Once, at the first paint of the page.
    void firstPainted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState(const engine::EngineState &state);
    void showStatusReads();
    void applyTexts();

    cells::Container &container_;
    engine::EngineState state_;
    QStackedWidget *stack_;
    QWidget *progressPage_;
    QLabel *status_;
    QLabel *stage_;
    BusyBar *progress_;
    QFrame *trouble_;
    QLabel *notAnswering_;
    QPushButton *retry_;
    DetailsDisclosure *readDetails_;
    QTimer *patience_;
    // Once shown, the notice stays until the state is read or the engine leaves ready,
    // so it does not blink between a failed read and the next one.
    bool noticeShown_ = false;
    bool answered_ = false;
    EngineFailurePanel *panel_ = nullptr;
    bool painted_ = false;
};

} // namespace tsy::connection
