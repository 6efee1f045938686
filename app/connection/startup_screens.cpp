/*
 * Shows the user what the local engine is doing from launch until the sign-in state is known, and
 * what went wrong if it fails. The startup view watches the engine supervisor and the sign-in
 * state: a failed engine switches its stack to the failure panel, and any other state shows the
 * progress page. Once the engine is ready but the sign-in state is still unknown, a timer keeps
 * checking the status reads and brings up a notice when they fail repeatedly or take too long. The
 * free functions turn engine states and failures into localized text for both pages.
 */
#include "connection/startup_screens.h"

#include "kit/widgets/card.h"
#include "kit/format/labelled.h"
#include "kit/a11y/accessibility.h"
#include "connection/busy_bar.h"

#include "accounts/auth_controller.h"
#include "kit/widgets/buttons.h"
#include "platform/async/async.h"
#include "platform/plugins/plugins.h"
#include "platform/plugins/plugins_provider.h"
#include "engine_connection/data_folders.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/dialogs/dialogs.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "kit/layout/layout.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tsy::connection {

// How long a status read may stay unanswered before the startup view reports it, 10 seconds by
// default. Being a provider, it is looked up in the container at each check.
const cells::Provider<std::chrono::milliseconds> statusReadPatienceProvider{
    "statusReadPatience", [](cells::Ref) { return std::chrono::milliseconds(std::chrono::seconds(10)); }};

QString statusReadTrouble(bool answered, const text::AppLocalizations &l)
{
    // The flag separates an answer that could not be used from no answer at all; showStatusReads()
    // keeps it up to date.
    if (answered)
        return l.pick("Le moteur répond, mais sa réponse est illisible.",
                      "The engine answers but its answer cannot be read.");
    return l.pick("Le moteur ne répond pas.", "The engine does not answer.");
}

QString startupStatusText(const engine::EngineState &state, const text::AppLocalizations &l)
{
    // Only a restart has its own sentence; every other state, ready included, reads as starting.
    // With restarts at 2 the text says "attempt 2 of 3". The total is part of the fixed text and
    // does not come from the state.
    if (state.state == engine::EngineRunState::restarting) {
        const QString n = QString::number(state.restarts);
        return l.pick(QStringLiteral("Le moteur s'est arrêté. Redémarrage (tentative ") + n + QStringLiteral(" sur 3)…"),
                      QStringLiteral("The engine stopped. Restarting (attempt ") + n + QStringLiteral(" of 3)…"));
    }
    return l.pick("Démarrage du moteur local…", "Starting the local engine…");
}

std::optional<QString> startupStageLine(const engine::EngineState &state, const text::AppLocalizations &l)
{
    // Without a stage there is no line, and applyTexts() hides the label instead of showing a lone
    // heading.
    if (!state.stage)
        return std::nullopt;
    return kit::labelled(l, {"Démarrage", "Starting"}, *state.stage);
}

QString failureExplanation(std::optional<engine::EngineFailure> failure, const text::AppLocalizations &l)
{
    // A failure without a recorded cause is treated as a health timeout. That case breaks out to
    // the return after the switch, which also covers a value the switch does not name.
    switch (failure.value_or(engine::EngineFailure::healthTimeout)) {
    case engine::EngineFailure::notFound:
#ifdef Q_OS_WIN
        return l.pick("Le moteur Tessaryn est introuvable. Réinstallez l'application ou, en développement, exécutez "
                      "« launch-dev.ps1 -Setup ».",
                      "The Tessaryn engine could not be found. Reinstall the application or, in development, run "
                      "\"launch-dev.ps1 -Setup\".");
#else
        // The development layout here has no set-up script: the engine runs from its own virtual environment.
        return l.pick("Le moteur Tessaryn est introuvable. Réinstallez l'application ou, en développement, créez "
                      "l'environnement virtuel du moteur (engine/.venv).",
                      "The Tessaryn engine could not be found. Reinstall the application or, in development, create "
                      "the engine's virtual environment (engine/.venv).");
#endif
    case engine::EngineFailure::alreadyRunning:
        return l.pick("Tessaryn est déjà ouvert pour cet utilisateur. Fermez l'autre fenêtre avant de réessayer.",
                      "Tessaryn is already open for this user. Close the other window, then retry.");
    case engine::EngineFailure::handshakeTimeout:
        return l.pick("Le moteur n'a pas répondu à temps. Votre antivirus bloque peut-être son lancement.",
                      "The engine did not answer in time. Your antivirus may be blocking it.");
    case engine::EngineFailure::crashed:
        return l.pick("Le moteur s'est arrêté plusieurs fois de suite.", "The engine stopped several times in a row.");
    case engine::EngineFailure::versionMismatch:
        return l.pick("Le moteur installé ne correspond pas à cette version de l’application. Réinstallez Tessaryn pour "
                      "réparer l’installation.",
                      "The installed engine does not match this version of the app. Reinstall Tessaryn to repair the "
                      "installation.");
    case engine::EngineFailure::identityMismatch:
        return l.pick("Un autre programme a répondu à la place du moteur Tessaryn. Par sécurité, l’application ne lui "
                      "a pas fait confiance. Fermez les autres services locaux puis redémarrez le moteur.",
                      "Another program answered where the Tessaryn engine should be. For safety the app did not trust "
                      "it. Close other local services and restart the engine.");
    case engine::EngineFailure::healthTimeout:
        break;
    }
    return l.pick("Le moteur a démarré mais ne répond pas aux vérifications.",
                  "The engine started but does not pass its health checks.");
}

QString engineDiagnosticsText(const engine::EngineState &state)
{
    // The message, if there is one, comes first and the log lines follow in their order. A message
    // with two log lines gives three lines; with neither, the text is empty.
    QStringList lines;
    if (state.message)
        lines << *state.message;
    lines << state.logs;
    return lines.join(QLatin1Char('\n'));
}

void openLogsFolder(plugins::UrlOpener *opener)
{
    const QString dir = engine::engineLogsDirectory();
    // The folder is created first because the engine may have failed before writing a log. With a
    // null opener the folder is still made, but nothing is opened.
    QDir().mkpath(dir);
    if (opener)
        opener->openFolder(dir);
}

// ---------------------------------------------------------------------------

bool EngineFailurePanel::actionsStacked() const { return actions_->direction() == QBoxLayout::TopToBottom; }

void EngineFailurePanel::arrangeActions()
{
    // Compares the width both buttons want with the width they have. Hints of 180 and 160 with a
    // spacing of 8 need 348: at 347 the buttons stack, at 348 they stay side by side.
    const int needed = openLogs_->sizeHint().width() + restart_->sizeHint().width() + actions_->spacing();
    // The buttons sit in a page inside the panel that can be narrower than the panel, so their own
    // parent is measured. The panel's width serves only while they have no parent.
    const int available = openLogs_->parentWidget() ? openLogs_->parentWidget()->contentsRect().width() : width();
    const auto direction = available < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (actions_->direction() != direction)
        actions_->setDirection(direction);
}

void EngineFailurePanel::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first, then the buttons are arranged again, since a resize
    // can cross the width at which they fit in a row.
    QWidget::resizeEvent(event);
    arrangeActions();
}

EngineFailurePanel::EngineFailurePanel(cells::Container &container, engine::EngineState state, QWidget *parent)
    : QWidget(parent), container_(container), state_(std::move(state))
{
    setObjectName(QStringLiteral("engineFailurePanel"));
    auto *column = new QVBoxLayout;
    column->setSpacing(kit::Spacing::section);

    auto *header = new QHBoxLayout;
    auto *icon = new kit::IconGlyph(kit::icons::error, 32, &kit::ColorScheme::error);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("panelTitle"));
    title_->setWordWrap(true);
    title_->setFont(kit::textStylesOf().titleLarge);
    header->addWidget(icon);
    header->addSpacing(kit::Spacing::item);
    header->addWidget(title_, 1);
    column->addLayout(header);

    explanation_ = text::plainLabel();
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);

    details_ = new DetailsDisclosure;
    column->addWidget(details_);

    auto *actions = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept so that arrangeActions() can turn the row into a column later without rebuilding it.
    actions_ = actions;
    actions->addStretch();
    openLogs_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::folderOpen);
    restart_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::refresh);
    actions->addWidget(openLogs_);
    actions->addWidget(restart_);
    column->addLayout(actions);

    auto *content = new QWidget;
    // The widgets above were created without a parent; installing the layout here makes them
    // children of content, the widget arrangeActions() measures.
    content->setLayout(column);
    kit::layout::Column{new kit::NarrowPage(content)}.attachTo(this);

    // The opener is read at the click, so the container's current one is used, and
    // openLogsFolder() accepts a null one.
    connect(openLogs_, &QPushButton::clicked, this,
            [this] { openLogsFolder(container_.read(plugins::pluginsProvider).urlOpener.get()); });
    connect(restart_, &QPushButton::clicked, this,
            [this] {
                auto supervisor = container_.notifier(engine::engineSupervisorProvider);
                // The task captures the supervisor and not the panel: a restart moves the engine
                // out of the failed state, and showState() then discards this panel, possibly
                // while the task is still running.
                async::spawn(QStringLiteral("restart engine"),
                             [supervisor]() -> QCoro::Task<> { return supervisor->restartEngine(); });
            });

    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void EngineFailurePanel::applyTexts()
{
    // Every text is rebuilt from state_, so a language change and a new failure take the same
    // path.
    const auto l = text::current();
    title_->setText(l.pick("Le moteur local n'a pas pu démarrer", "The local engine could not start"));
    text::setPlainText(explanation_, failureExplanation(state_.failure, l));
    details_->setDetails(engineDiagnosticsText(state_));
    openLogs_->setText(l.pick("Ouvrir le dossier des journaux", "Open the logs folder"));
    restart_->setText(l.pick("Relancer le moteur", "Restart the engine"));
}

void EngineFailurePanel::setState(engine::EngineState state)
{
    // The state is stored before the texts are written, because applyTexts() reads only the
    // member.
    state_ = std::move(state);
    applyTexts();
}

void EngineFailurePanel::copyEngineDiagnostics() { details_->copyDetails(); }

// ---------------------------------------------------------------------------

EngineStartupView::EngineStartupView(cells::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("engineStartupView"));
    // The stack starts with the progress page alone; showState() adds the failure panel when the
    // engine fails and takes it out again afterwards.
    stack_ = new QStackedWidget;
    kit::layout::Column{stack_}.attachTo(this);

    progressPage_ = new QWidget;
    auto *column = new QVBoxLayout(progressPage_);
    column->addStretch();
    // The lockup centres itself; given the full width its tagline stays on one line.
    column->addWidget(new kit::BrandLockup);
    column->addSpacing(kit::Spacing::page);
    progress_ = new BusyBar;
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    column->addSpacing(kit::Spacing::section);
    status_ = text::plainLabel();
    status_->setAlignment(Qt::AlignCenter);
    // A status line: read out when it appears and at each change (an engine restart).
    kit::a11y::setKind(status_, kit::a11y::Kind::notification);
    column->addWidget(status_, 0, Qt::AlignHCenter);
    column->addSpacing(kit::Spacing::item);
    stage_ = text::plainLabel();
    stage_->setObjectName(QStringLiteral("stageLine"));
    stage_->setFont(kit::textStylesOf().bodySmall);
    stage_->setAlignment(Qt::AlignCenter);
    column->addWidget(stage_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    // What is wrong when the sign-in state cannot be read: one card, its text on full width.
    trouble_ = new QFrame;
    trouble_->setObjectName(QStringLiteral("statusReadTrouble"));
    kit::markCard(trouble_);
    trouble_->setFixedWidth(560);
    notAnswering_ = text::plainLabel();
    notAnswering_->setObjectName(QStringLiteral("engineNotAnswering"));
    notAnswering_->setAlignment(Qt::AlignCenter);
    notAnswering_->setWordWrap(true);
    retry_ = new QPushButton;
    retry_->setObjectName(QStringLiteral("retryStatusRead"));
    kit::setButtonIcon(retry_, kit::icons::refresh);
    readDetails_ = new DetailsDisclosure;
    readDetails_->setObjectName(QStringLiteral("statusReadDetails"));
    kit::layout::Column{notAnswering_, kit::layout::Align{retry_, Qt::AlignHCenter}, readDetails_}
        .spacing(kit::layout::Gap::field)
        .padding(kit::Padding::card)
        .attachTo(trouble_);
    column->addWidget(trouble_, 0, Qt::AlignHCenter);
    // The card and its contents start hidden. showStatusReads() switches all four together, so a
    // part added to the card with its own visibility has to be switched there too.
    trouble_->setVisible(false);
    notAnswering_->setVisible(false);
    retry_->setVisible(false);
    readDetails_->setVisible(false);
    patience_ = new QTimer(this);
    // Fires once per start; showStatusReads() starts it again for as long as the sign-in state
    // stays unknown.
    patience_->setSingleShot(true);
    connect(patience_, &QTimer::timeout, this, [this] { showStatusReads(); });
    column->addStretch();
    stack_->addWidget(progressPage_);

    connect(retry_, &QPushButton::clicked, this, [this] {
        // A read now; the controller's own re-read schedule goes on whatever it gives.
        auto controller = container_.notifier(accounts::authStateProvider);
        async::spawn(QStringLiteral("sign-in state read"),
                     [controller]() -> QCoro::Task<> { return controller->refreshAuthStatus(); });
    });
    // The watches are registered after the widgets and the timer exist, because their callbacks
    // use them.
    cells::watch(this, container_, engine::engineSupervisorProvider, [this](const engine::EngineState &s) { showState(s); });
    cells::watch(this, container_, accounts::authStateProvider, [this](const accounts::AuthState &) { showStatusReads(); });
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void EngineStartupView::showState(const engine::EngineState &state)
{
    // Stored first, since applyTexts() and showStatusReads() work from this member.
    state_ = state;
    if (state.state == engine::EngineRunState::failed) {
        // A further failure while the panel is up updates it in place; a new one is built only
        // after a recovery has removed the last.
        if (!panel_) {
            panel_ = new EngineFailurePanel(container_, state);
            stack_->addWidget(panel_);
        } else {
            panel_->setState(state);
        }
        stack_->setCurrentWidget(panel_);
        return;
    }
    if (panel_) {
        // Removing a widget from the stack does not delete it, so the deletion is requested
        // separately. Clearing the pointer lets the next failure build a fresh panel.
        stack_->removeWidget(panel_);
        panel_->deleteLater(); // its Restart button may be what brought us here
        panel_ = nullptr;
    }
    stack_->setCurrentWidget(progressPage_);
    applyTexts();
    // Leaving or entering the ready state decides whether sign-in reads matter, so they are judged
    // again at each change of engine state.
    showStatusReads();
}

void EngineStartupView::showStatusReads()
{
    constexpr int failedReadsBeforeNotice = 3;
    std::shared_ptr<accounts::AuthController> controller;
    // The controller is kept only while there is something to wait for: an engine that is ready,
    // with a port and a token, and a sign-in state still unknown. In every other case it ends up
    // null, which the next step takes as nothing to report.
    if (state_.state == engine::EngineRunState::ready && state_.port && state_.token) {
        controller = container_.notifier(accounts::authStateProvider);
        if (!accounts::isUnknown(controller->state()))
            controller.reset();
    }
    if (!controller) {
        // The notice is cleared here and nowhere else in this method, so a later problem has to
        // reach a threshold again before it shows.
        noticeShown_ = false;
        patience_->stop();
    } else {
        // Serves both as the limit for an unanswered read and as the delay until the next look.
        // Once the notice is up that delay is at least 1000 ms, so a patience of 200 ms does not
        // refresh the card five times a second.
        const auto patience = container_.read(statusReadPatienceProvider);
        QStringList details;
        if (const auto &failure = controller->lastStatusReadFailure()) {
            answered_ = failure->answered;
            details << failure->detail;
            // The notice is sticky: two failed reads leave it hidden, the third shows it, and it
            // then stays through later reads until the sign-in state is known or the engine is no
            // longer ready.
            noticeShown_ = noticeShown_ || controller->failedStatusReads() >= failedReadsBeforeNotice;
        }
        // A read in flight is judged after the last failure, so an overdue one replaces the
        // earlier verdict with "does not answer", even if a previous read was answered. One slow
        // read is enough to show the notice.
        if (const auto &pending = controller->pendingStatusRead()) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pending->since);
            if (waited >= patience) {
                answered_ = false;
                noticeShown_ = true;
                // Put ahead of the earlier failure's detail because it describes the current read.
                // The seconds are cut, not rounded: 12,900 ms reads as 12 s.
                details.prepend(pending->request + QStringLiteral(": no answer after %1 s").arg(waited.count() / 1000));
            }
        }
        // Looked at again after a while: a read in flight never changes the state by itself.
        patience_->start(noticeShown_ ? std::max(patience, std::chrono::milliseconds(1000)) : patience);
        // The engine's log lines go last, below the details of the reads.
        details << state_.logs;
        readDetails_->setDetails(details.join(QLatin1Char('\n')));
    }
    trouble_->setVisible(noticeShown_);
    notAnswering_->setVisible(noticeShown_);
    retry_->setVisible(noticeShown_);
    readDetails_->setVisible(noticeShown_);
    text::setPlainText(notAnswering_, statusReadTrouble(answered_, text::current()));
}

void EngineStartupView::applyTexts()
{
    const auto l = text::current();
    const QString status = startupStatusText(state_, l);
    // Runs for each engine update, but a screen reader should hear a line only when it changes.
    // Going from attempt 1 to attempt 2 is announced; a new stage under the same status is not.
    // The accessible name is set before the announcement so that it matches the new text.
    if (status_->text() != status) {
        text::setPlainText(status_, status);
        status_->setAccessibleName(status);
        kit::a11y::announce(status_);
    }
    const auto stage = startupStageLine(state_, l);
    // The stage line is hidden and emptied when the engine reports no stage, so an old stage does
    // not linger.
    stage_->setVisible(stage.has_value());
    text::setPlainText(stage_, stage.value_or(QString()));
    text::setPlainText(notAnswering_, statusReadTrouble(answered_, l));
    retry_->setText(l.pick("Réessayer", "Retry"));
}

void EngineStartupView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!painted_) {
        // Set before the signal goes out, so a repaint triggered by a receiver cannot emit it a
        // second time.
        painted_ = true;
        Q_EMIT firstPainted();
    }
}

} // namespace tsy::connection
