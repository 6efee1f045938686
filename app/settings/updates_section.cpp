/*
 * Shows the state of the program's updates in one card and runs the actions on it. Three cells
 * feed the card (status, settings, history); their values land in members, and refresh() brings
 * the widgets in line with those members. The body is built when the first status arrives. During
 * a download a timer polls the engine, and the polled progress takes precedence over the one
 * inside the status until a cancel drops it. Actions go through the kit's action runner; depending
 * on the action, what follows is an invalidated cell, a start or stop of the polling, or the
 * program's quit.
 */
#include "settings/updates_section.h"

#include "engine_connection/engine_client.h"
#include "kit/format/labelled.h"
#include "kit/format/action_text.h"
#include "kit/actions/quit_routine.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/collapsible_section.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/toggle_switch.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/text/text.h"
#include "settings/setting_row.h"

#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tsy::settings {

namespace {

const log::Logger &updatesLog()
{
    static const log::Logger logger(QStringLiteral("updates"));
    return logger;
}


const QColor kSuccessGreen(0x4C, 0xAF, 0x50);

const int kMaxHistoryRows = 10;
const int kNotesMaxHeight = 180;

QLabel *line(kit::TextStyle style = &kit::TextStyles::bodyMedium, kit::SchemeRole role = &kit::ColorScheme::onSurface)
{
    auto *label = kit::styledLabel({}, style, role);
    label->setWordWrap(true);
    return label;
}

// The icon is aligned to the top so that it stays beside the first line when the label wraps.
QWidget *iconLine(kit::IconGlyph *icon, QLabel *label)
{
    auto *row = new QWidget;
    kit::layout::Row{kit::layout::Align{icon, Qt::AlignTop}, kit::layout::Grow{label, 1}}
        .spacing(kit::layout::Gap::item)
        .attachTo(row);
    return row;
}

// The button is made without a label; refresh() sets it in the active language. The name is read
// as Latin-1, so keep it to plain ASCII.
QPushButton *actionButton(kit::ButtonWeight weight, const char *name, std::optional<kit::Icon> icon)
{
    auto *button = icon ? kit::makeButton(weight, *icon) : kit::makeButton(weight);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The moment of the last check, as the user reads it.
QString checkedAtText(const text::AppLocalizations &l, double secondsSinceEpoch)
{
    // The engine's seconds may carry a fraction, so they are scaled before rounding: 1700000000.5
    // becomes 1700000000500 ms. The date is built in UTC and handed to the formatter as ISO text.
    const auto at = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(secondsSinceEpoch * 1000)), QTimeZone::utc());
    return kit::formatDateTime(l, at.toString(Qt::ISODate));
}

bool isOneOf(const QString &state, std::initializer_list<const char *> states)
{
    for (const char *s : states)
        if (state == QLatin1String(s))
            return true;
    return false;
}

} // namespace

// The holder is made here, ahead of the base class, because the card needs its child at
// construction while the view that goes into it can only be made afterwards. The delegation keeps
// a pointer to it for that second step.
UpdatesSection::UpdatesSection(cells::Container &container, QWidget *parent)
    : UpdatesSection(container, new QWidget, parent)
{
}

UpdatesSection::UpdatesSection(cells::Container &container, QWidget *holder, QWidget *parent)
    : kit::SectionCard({.title = QStringLiteral(" "), .child = holder}, parent), container_(container)
{
    // Made once the card's own state exists: the view may show a value at once.
    auto *view = new kit::AsyncView(
        container_, updateStatusProvider,
        [this](const UpdateStatus &status) {
            // The order matters: refresh() returns at once unless both the status and the body are
            // there, so the status is stored and buildBody() has set parts_ before it is called.
            status_ = status;
            QWidget *body = buildBody();
            refresh();
            return body;
        },
        {.update = [this](QWidget *, const UpdateStatus &status) {
            // A later status keeps the widgets that are there and only fills them again, so the
            // notes' scroll position and the opened history are not lost to a rebuild.
            status_ = status;
            refresh();
        }});
    kit::layout::Column{view}.attachTo(holder);
    setObjectName(QStringLiteral("UpdatesSection"));
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Mises à jour", "Updates"));
        refresh();
    });
    // A settings or history answer that fails is as good as none: the switch shows on,
    // the history "Nothing yet.".
    cells::watch(this, container_, updateSettingsProvider, [this](const cells::AsyncValue<bool> &value) {
        // While a value is being read again the last one stays in place. Without this return the
        // switch could jump to its default and back on each refetch. A first load is not a refresh
        // and passes through, leaving autoCheck_ empty.
        if (value.isLoading() && value.isRefreshing())
            return;
        autoCheck_ = value.hasData() ? std::optional<bool>(value.value()) : std::nullopt;
        refresh();
    });
    cells::watch(this, container_, updateHistoryProvider,
                 [this](const cells::AsyncValue<kit::ItemReads<UpdateHistoryEntry>> &value) {
                     // As for the settings: a refetch must not empty the list for a moment.
                     if (value.isLoading() && value.isRefreshing())
                         return;
                     history_ = value.hasData() ? value.value() : kit::ItemReads<UpdateHistoryEntry>{};
                     refresh();
                 });
}

// Invalidates the two cells watched in the constructor, whose watchers then call refresh(). The
// status cell is not invalidated here.
void UpdatesSection::refreshInPlace()
{
    container_.invalidate(updateSettingsProvider);
    container_.invalidate(updateHistoryProvider);
}

// Creates the widgets without their texts and wires the buttons; texts, visibility and enabled
// states are left to refresh(). The parts are gathered in a local first and stored in parts_ at
// the end.
QWidget *UpdatesSection::buildBody()
{
    Parts p;
    auto *body = new QWidget;
    p.body = body;
    p.installed = line();
    p.installed->setObjectName(QStringLiteral("installedVersion"));
    p.latest = line();
    p.lastChecked = line(&kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    p.noticeIcon = new kit::IconGlyph(kit::icons::hourglass, 20);
    p.noticeText = line();
    p.notice = iconLine(p.noticeIcon, p.noticeText);
    p.upToDate = line();
    p.available = line(&kit::TextStyles::titleSmall);
    p.noPackage = line();
    p.notesHeading = line(&kit::TextStyles::titleSmall);
    p.notes = new QPlainTextEdit;
    p.notes->setObjectName(QStringLiteral("releaseNotes"));
    p.notes->setReadOnly(true);
    p.notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    p.notes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    p.progress = new QProgressBar;
    p.progress->setObjectName(QStringLiteral("downloadProgress"));
    // Whole percents, matching the value refresh() computes from the engine's 0 to 1 fraction.
    p.progress->setRange(0, 100);
    p.progress->setTextVisible(false);
    p.progressLine = line();
    p.progressLine->setObjectName(QStringLiteral("downloadProgressText"));
    p.downloadedText = line();
    p.downloaded = iconLine(new kit::IconGlyph(kit::icons::checkCircle, 20, [] { return kSuccessGreen; }), p.downloadedText);
    p.error = line(&kit::TextStyles::bodyMedium, &kit::ColorScheme::error);
    p.error->setObjectName(QStringLiteral("updateError"));

    p.check = actionButton(kit::ButtonWeight::secondary, "checkForUpdates", kit::icons::update);
    p.download = actionButton(kit::ButtonWeight::primary, "downloadUpdate", kit::icons::fileDownload);
    p.cancel = actionButton(kit::ButtonWeight::secondary, "cancelUpdateDownload", std::nullopt);
    p.install = actionButton(kit::ButtonWeight::primary, "installUpdate", kit::icons::getApp);
    auto *buttons = new QWidget;
    auto *flow = new kit::FlowLayout(buttons, kit::Spacing::item, kit::Spacing::item);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {p.check, p.download, p.cancel, p.install})
        flow->addWidget(b);

    p.history = new kit::CollapsibleSection({}, false);
    p.history->setObjectName(QStringLiteral("updateHistory"));
    p.autoCheck = new kit::ToggleSwitch;
    p.autoCheck->setObjectName(QStringLiteral("autoUpdateCheck"));
    p.autoCheckRow = new SettingRow({.trailing = p.autoCheck});

    using namespace kit::layout;
    Column{Column{p.installed, p.latest, p.lastChecked}.spacing(Gap::hairline),
           p.notice,
           p.upToDate,
           p.available,
           p.noPackage,
           Column{p.notesHeading, p.notes}.spacing(Gap::dense),
           Column{p.progress, p.progressLine}.spacing(Gap::dense),
           p.downloaded,
           p.error,
           buttons,
           p.history,
           p.autoCheckRow}
        .spacing(Gap::field)
        .attachTo(body);

    connect(p.check, &QPushButton::clicked, this, &UpdatesSection::checkForUpdates);
    connect(p.download, &QPushButton::clicked, this, &UpdatesSection::downloadUpdate);
    connect(p.cancel, &QPushButton::clicked, this, &UpdatesSection::cancelUpdateDownload);
    connect(p.install, &QPushButton::clicked, this, &UpdatesSection::installUpdate);
    connect(p.autoCheck, &QAbstractButton::toggled, this, [this](bool on) {
        // The switch shows what the engine holds: it moves once the setting is read again.
        {
            // Without the blocker, setChecked() would emit toggled again and this handler would
            // run a second time with the opposite value. Example: the user switches off, on is
            // false, the switch goes silently back to on, and false is what is sent below.
            const QSignalBlocker blocker(parts_.autoCheck);
            parts_.autoCheck->setChecked(!on);
        }
        setAutoUpdateCheck(on);
    });
    // Stored only once complete, since refresh() takes a set body to mean that all the parts
    // exist. The toggle handler above reads parts_ when it fires, not when it is connected.
    parts_ = p;
    // The new history section has no rows yet, so what was shown before is forgotten and
    // updateHistoryList() fills it even if the list is unchanged.
    historyShown_.reset();
    return body;
}

// The last polled answer wins over the progress in the status, which is as old as the last status
// read. It stays in force after the polling has ended, so "downloaded" does not fall back while
// the status is being read again. With neither there is "idle" at 0.
UpdateProgress UpdatesSection::effectiveProgress() const
{
    if (heldProgress_)
        return *heldProgress_;
    return status_ ? status_->download : UpdateProgress{QStringLiteral("idle"), 0, std::nullopt};
}

// An empty state inside the status counts as "idle"; an empty one from a poll is passed on as it
// came.
QString UpdatesSection::effectiveState() const
{
    const QString state = effectiveProgress().downloadState;
    return state.isEmpty() && !heldProgress_ ? QStringLiteral("idle") : state;
}

bool UpdatesSection::polling() const { return pollTimer_ && pollTimer_->isActive(); }

// Can be called at any time and as often as needed: it does nothing before the first status, and
// it sends nothing to the engine except that it may start the polling at its end. Cell changes,
// language changes, busy changes and polls all end here, so a new piece of state needs its display
// handled in this one place.
void UpdatesSection::refresh()
{
    if (!parts_.body || !status_)
        return;
    const text::AppLocalizations l = text::current();
    const UpdateStatus &s = *status_;
    const UpdateProgress progress = effectiveProgress();
    const QString e = effectiveState();
    // A fraction to whole percents, rounded to the nearest: 0.456 gives 46.
    const int percent = int(std::lround(progress.downloadProgress * 100));
    auto &p = parts_;

    text::setPlainText(p.installed, kit::labelled(l, {"Version installée", "Installed version"}, s.currentVersion));
    p.latest->setVisible(s.latestVersion.has_value());
    if (s.latestVersion)
        text::setPlainText(p.latest, kit::labelled(l, {"Dernière version disponible", "Latest version available"}, *s.latestVersion));
    // A time of 0 or below counts as never checked, and the line is hidden.
    const bool checked = s.lastCheckedAt && *s.lastCheckedAt > 0;
    p.lastChecked->setVisible(checked);
    if (checked)
        p.lastChecked->setText(kit::labelled(l, {"Dernière vérification", "Last checked"}, checkedAtText(l, *s.lastCheckedAt)));

    updateInstallNotice(s);

    p.upToDate->setVisible(!s.updateAvailable);
    p.upToDate->setText(l.pick("Tessaryn est à jour.", "Tessaryn is up to date."));
    p.available->setVisible(s.updateAvailable && s.latestVersion);
    if (s.latestVersion)
        text::setPlainText(p.available, l.pick(QStringLiteral("La version %1 est disponible."),
                                               QStringLiteral("Version %1 is available."))
                                            .arg(*s.latestVersion));
    // An update without a package is still announced above, but this line takes the place of the
    // download button, which also requires assetName.
    p.noPackage->setVisible(s.updateAvailable && !s.assetName);
    p.noPackage->setText(l.pick("Cette version ne contient pas de paquet pour votre système.",
                                "This release has no package for your system."));
    const bool notes = s.updateAvailable && !s.releaseNotes.isEmpty();
    p.notesHeading->setVisible(notes);
    p.notes->setVisible(notes);
    p.notesHeading->setText(l.pick("Notes de version", "Release notes"));
    // Filled only when the text differs: refresh() also runs for each polled answer, and
    // setPlainText() would throw away the reader's selection and scroll position.
    if (notes && p.notes->toPlainText() != s.releaseNotes) {
        p.notes->setPlainText(s.releaseNotes);
        // As high as its lines (one more for a wrapped one), up to the box's limit.
        const int lines = p.notes->document()->blockCount() + 1;
        const int frame = 2 * (p.notes->frameWidth() + int(p.notes->document()->documentMargin()));
        // With a line spacing of 17 and a frame of 10, three lines of notes give 4 * 17 + 10 = 78;
        // twenty lines would give 367 and are held at 180, where the box scrolls.
        p.notes->setFixedHeight(std::min(kNotesMaxHeight, lines * p.notes->fontMetrics().lineSpacing() + frame));
    }
    p.notes->setAccessibleName(p.notesHeading->text());

    const bool downloading = e == QLatin1String("downloading");
    p.progress->setVisible(downloading);
    p.progressLine->setVisible(downloading);
    // QProgressBar ignores a value outside its range, so one above 100 would leave the bar where
    // it was; clamped, it shows full.
    p.progress->setValue(std::clamp(percent, 0, 100));
    p.progressLine->setText(kit::labelled(l, {"Téléchargement", "Downloading"}, kit::formatPercent(l, percent)));
    p.progress->setAccessibleName(p.progressLine->text());
    p.downloaded->setVisible(e == QLatin1String("downloaded"));
    p.downloadedText->setText(l.pick("Mise à jour téléchargée et vérifiée (signature et empreinte).",
                                     "Update downloaded and verified (signature and checksum)."));
    // Either source is enough: an error code in the last status, or a current state of "failed"
    // even when it carries no code.
    const bool failed = s.download.errorCode.has_value() || e == QLatin1String("failed");
    p.error->setVisible(failed);
    p.error->setText(updateErrorText(l, heldProgress_ ? heldProgress_->errorCode : s.download.errorCode));

    p.check->setText(kit::actionText(l.pick("Rechercher une mise à jour", "Check for updates")));
    // Neither a second check nor a check during a download can be started from the button.
    p.check->setEnabled(!checking_ && !downloading);
    p.download->setText(kit::actionText(l.pick("Télécharger", "Download")));
    // Offered again after a failed or cancelled download, but not during one, nor once the package
    // is downloaded and the install button takes over.
    p.download->setVisible(s.updateAvailable && s.assetName && isOneOf(e, {"idle", "failed", "cancelled"}));
    p.cancel->setText(kit::actionText(l.pick("Annuler", "Cancel")));
    p.cancel->setVisible(downloading);
    p.install->setText(kit::actionText(l.pick("Installer maintenant", "Install now")));
    p.install->setVisible(e == QLatin1String("downloaded"));

    updateHistoryList();

    p.autoCheckRow->setTitle(l.pick("Rechercher automatiquement les mises à jour", "Check for updates automatically"));
    p.autoCheckRow->setText(l.pick("Vérification en arrière-plan environ toutes les 6 heures. Rien n'est installé sans "
                                   "votre accord.",
                                   "Background check about every 6 hours. Nothing is installed without your approval."));
    p.autoCheck->setAccessibleName(p.autoCheckRow->title());
    {
        // refresh() sets the switch from what is held, not on the user's behalf. Unblocked, a
        // change of value would reach the toggled handler and be sent to the engine as a new
        // setting.
        const QSignalBlocker blocker(p.autoCheck);
        p.autoCheck->setChecked(autoCheck_.value_or(true));
    }

    // A download already running when the card first sees it is followed once.
    if (downloading && !pollTimerSet_)
        startUpdateProgressPolling();
}

// Picks one notice by priority: a pending install, then the outcome of the last one, verified or
// not. So a pending install hides an older outcome. The icon widget is shared by the three cases,
// so each branch sets both the glyph and its colour; leaving one out would show that of the
// previous case.
void UpdatesSection::updateInstallNotice(const UpdateStatus &s)
{
    const text::AppLocalizations l = text::current();
    auto &p = parts_;
    if (s.pendingInstall) {
        p.noticeIcon->setIcon(kit::icons::hourglass);
        p.noticeIcon->setRole(&kit::ColorScheme::onSurfaceVariant);
        text::setPlainText(p.noticeText, l.pick(QStringLiteral("Installation de la version %1. Rouvrez Tessaryn pour la "
                                                               "terminer et la vérifier."),
                                                QStringLiteral("Installing %1. Reopen Tessaryn to finish and verify it."))
                                             .arg(s.pendingInstall->version));
    } else if (s.lastInstall && s.lastInstall->verified) {
        p.noticeIcon->setIcon(kit::icons::checkCircle);
        p.noticeIcon->setColor([] { return kSuccessGreen; });
        text::setPlainText(p.noticeText, l.pick(QStringLiteral("La version %1 a été installée et vérifiée."),
                                                QStringLiteral("Version %1 was installed and verified."))
                                             .arg(s.lastInstall->version));
    } else if (s.lastInstall) {
        p.noticeIcon->setIcon(kit::icons::error);
        p.noticeIcon->setRole(&kit::ColorScheme::error);
        text::setPlainText(p.noticeText,
                           l.pick(QStringLiteral("L’installation de la version %1 n’a pas pu être vérifiée : votre version "
                                                 "précédente fonctionne toujours. Retéléchargez-la ou contactez le support."),
                                  QStringLiteral("The installation of %1 could not be verified: your previous version is "
                                                 "still running. Download it again or contact support."))
                               .arg(s.lastInstall->version));
    }
    // With neither a pending nor a past install the row is hidden, and whatever text it last had
    // does not matter.
    p.notice->setVisible(s.pendingInstall || s.lastInstall);
}

void UpdatesSection::updateHistoryList()
{
    auto *history = parts_.history;
    const text::AppLocalizations l = text::current();
    history->setTitle(l.pick("Historique des mises à jour", "Update history"));
    // The rows are rebuilt only when the list differs from the one last shown. refresh() runs for
    // each polled answer, and making the same rows again each time would be wasted work.
    if (historyShown_ && *historyShown_ == history_ && history->content())
        return;
    historyShown_ = history_;
    auto *content = new QWidget;
    auto *column = kit::layout::Column{}.spacing(kit::layout::Gap::item).attachTo(content);
    if (history_.empty()) {
        column->addWidget(line(&kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant));
        static_cast<QLabel *>(column->itemAt(0)->widget())->setText(l.pick("Rien pour le moment.", "Nothing yet."));
    }
    // The limit counts positions in the list, so an unreadable item uses up one of the ten rows:
    // of 12 items, the first 10 are shown, readable or not.
    for (int i = 0; i < int(history_.size()) && i < kMaxHistoryRows; ++i) {
        // Each item holds either a record or a read failure. A null here means the failure is the
        // one held, which is what makes the std::get below valid.
        const UpdateHistoryEntry *read = kit::recordOf(history_[std::size_t(i)]);
        if (!read) {
            column->addWidget(new kit::UnreadableRow(std::get<kit::ItemReadFailure>(history_[std::size_t(i)])));
            continue;
        }
        const UpdateHistoryEntry &entry = *read;
        const bool rejected = entry.event == QLatin1String("rejected");
        auto *row = new SettingRow({.icon = rejected ? kit::icons::block : kit::icons::history,
                                    .iconRole = rejected ? &kit::ColorScheme::error : &kit::ColorScheme::onSurfaceVariant});
        row->setObjectName(QStringLiteral("historyRow"));
        row->setTitle(updateEventText(l, entry));
        row->setText(kit::formatDateTime(l, entry.at));
        column->addWidget(row);
    }
    history->setContent(content);
}

// Collects the texts of the body's labels at any depth. Visibility is asked relative to the body,
// so the answer is the same when the card itself is on a hidden tab. Icon glyphs are labels too
// and are skipped; buttons and the release notes are not labels and do not appear.
QStringList UpdatesSection::shownLines() const
{
    QStringList lines;
    if (!parts_.body)
        return lines;
    for (const QLabel *label : parts_.body->findChildren<QLabel *>()) {
        if (label->isVisibleTo(parts_.body) && !label->text().isEmpty() && !qobject_cast<const kit::IconGlyph *>(label))
            lines << label->text();
    }
    return lines;
}

// The busy callback keeps checking_ in step with the action, which disables the button through
// refresh(). On success the status cell is read again, and its new value reaches the card through
// the view's update function. The guarded pointer lets the callback outlive the card.
void UpdatesSection::checkForUpdates()
{
    cells::Container *c = &container_;
    kit::runScreenAction(this, container_,
                         {.what = QStringLiteral("check for updates"),
                          .onBusyChanged =
                              [self = QPointer<UpdatesSection>(this)](bool running) {
                                  if (!self)
                                      return;
                                  self->checking_ = running;
                                  self->refresh();
                              },
                          .invalidate = {&updateStatusProvider},
                          .length = kit::ActionLength::lengthy},
                         [c]() -> QCoro::Task<> {
                             co_await api::checkForUpdates(engine::requireEngineClientForScreen(*c));
                         });
}

// A successful call means the engine has taken the request, not that the package is there: from
// then on the polling follows the download and tells the card when it ends.
void UpdatesSection::downloadUpdate()
{
    cells::Container *c = &container_;
    kit::runScreenAction(this, container_,
                         {.what = QStringLiteral("download the update"),
                          .onSuccess = [self = QPointer<UpdatesSection>(this)] {
                              if (self)
                                  self->startUpdateProgressPolling();
                          },
                          .length = kit::ActionLength::lengthy},
                         [c]() -> QCoro::Task<> {
                             co_await api::downloadUpdate(engine::requireEngineClientForScreen(*c));
                         });
}

void UpdatesSection::cancelUpdateDownload()
{
    cells::Container *c = &container_;
    // Whether or not the engine took the cancel, the card stops following the download
    // and reads the status again.
    kit::runScreenAction(this, container_,
                         {.what = QStringLiteral("cancel the update download"),
                          .always =
                              [self = QPointer<UpdatesSection>(this), c] {
                                  if (!self)
                                      return;
                                  // Stopping comes first: it raises the generation, so an answer
                                  // still under way cannot bring back the held progress dropped on
                                  // the next line. With that gone, the card shows the status's own
                                  // progress until the new status arrives.
                                  self->stopPolling();
                                  self->heldProgress_.reset();
                                  self->refresh();
                                  c->invalidate(updateStatusProvider);
                              }},
                         [c]() -> QCoro::Task<> {
                             co_await api::cancelUpdateDownload(engine::requireEngineClientForScreen(*c));
                         });
}

// Asks for consent, makes sure the program can quit, then has the engine apply the update and
// quits. The card can go while the dialog is open, so the guarded pointer is tested again after
// the wait.
void UpdatesSection::installUpdate()
{
    QPointer<UpdatesSection> self(this);
    cells::Container *c = &container_;
    async::spawn(QStringLiteral("install the update"), [self, c]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool confirmed = co_await kit::confirmAction(
            self, text::tx("Installer la mise à jour ?", "Install the update?"),
            text::tx("Tessaryn va se fermer et l'installateur va se lancer. Vos données sont conservées.",
                     "Tessaryn will close and the installer will start. Your data is kept."),
            text::tx("Installer maintenant", "Install now"));
        if (!self || !confirmed)
            co_return;
        // The installer runs once the application has quit; an install that could not
        // be followed by the quit would leave both running, so it is not asked for.
        const kit::QuitRoutine quit = c->read(kit::quitRoutineProvider);
        if (!quit) {
            updatesLog().warning(QStringLiteral("no quit routine: the update is not applied"));
            kit::showErrorSnackbar(self, text::tx("Tessaryn ne peut pas se fermer maintenant : la mise à jour n’a pas "
                                                  "été installée.",
                                                  "Tessaryn cannot close now, so the update was not installed."));
            co_return;
        }
        kit::runScreenAction(self, *c, {.what = QStringLiteral("install the update"), .length = kit::ActionLength::lengthy}, [c, quit]() -> QCoro::Task<> {
            // The quit comes second on purpose: if applying the update throws, the line below is
            // not reached and the program stays open.
            co_await api::applyUpdate(engine::requireEngineClientForScreen(*c));
            co_await quit(*c);
        });
    });
}

// Runs on the switch itself, with the snackbars on the card. Success invalidates the settings
// cell, whose watcher stores the new value and lets refresh() move the switch. On failure nothing
// is invalidated, and the switch already shows the old value because the toggled handler put it
// back.
void UpdatesSection::setAutoUpdateCheck(bool enabled)
{
    cells::Container *c = &container_;
    kit::runScreenAction(parts_.autoCheck, container_,
                         {.what = QStringLiteral("change the automatic update check"),
                          .snackbarHost = this,
                          .invalidate = {&updateSettingsProvider}},
                         [c, enabled]() -> QCoro::Task<> {
                             co_await api::updateAutoUpdateCheck(engine::requireEngineClientForScreen(*c), enabled);
                         });
}

void UpdatesSection::startUpdateProgressPolling()
{
    // Ends any earlier polling first, so that two timers do not ask side by side.
    stopPolling();
    // stopPolling() leaves this flag set. After a cancel the status may still say "downloading"
    // until it is read again, and without the flag the refresh() that follows would start the
    // polling anew at once.
    pollTimerSet_ = true;
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(container_.read(updateProgressIntervalProvider));
    connect(pollTimer_, &QTimer::timeout, this, &UpdatesSection::pollUpdateProgress);
    pollTimer_->start();
}

void UpdatesSection::stopPolling()
{
    if (pollTimer_) {
        pollTimer_->stop();
        pollTimer_->deleteLater();
    }
    // Makes answers under way worthless: a poll begun in generation 3 finds 4 when it returns and
    // drops its result. The in-flight flag is cleared with it, so a new polling need not wait for
    // that old request.
    ++pollGeneration_;
    pollInFlight_ = false;
}

void UpdatesSection::pollUpdateProgress()
{
    // One request at a time: when the engine answers more slowly than the timer ticks, the ticks
    // in between are skipped instead of piling up.
    if (pollInFlight_)
        return;
    pollInFlight_ = true;
    const int generation = pollGeneration_;
    QPointer<UpdatesSection> self(this);
    cells::Container *c = &container_;
    async::spawn(QStringLiteral("poll the update progress"), [self, c, generation]() -> QCoro::Task<> {
        // Stays empty when the request throws, which lets the code after the try block tell a
        // failed poll from an answered one.
        std::optional<UpdateProgress> answer;
        try {
            auto client = engine::requireEngineClientForScreen(*c);
            answer = co_await api::fetchUpdateProgress(client);
        } catch (...) {
            // A failed poll is silent: the next tick asks again.
        }
        // An answer that comes after the polling ended (cancelled, finished, card gone) is dropped.
        if (!self || self->pollGeneration_ != generation)
            co_return;
        // Cleared only after the generation test, since an outdated answer must not clear the flag
        // of a newer polling's request. It is cleared before the test for an answer, or one failed
        // poll would block the later ticks.
        self->pollInFlight_ = false;
        if (!answer)
            co_return;
        self->heldProgress_ = *answer;
        // Any state but "downloading" ends the polling, whether the download succeeded, failed or
        // was cancelled. The status is then read again for what a poll does not carry, while the
        // answer just held already drives the refresh() below.
        if (answer->downloadState != QLatin1String("downloading")) {
            self->stopPolling();
            c->invalidate(updateStatusProvider);
        }
        self->refresh();
    });
}

} // namespace tsy::settings
