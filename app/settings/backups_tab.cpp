/*
 * Shows the list of backups and turns each click into a request to the engine. The view reads
 * backupsProvider; its first page goes through build, which makes the widgets once, and later
 * pages go through showPage, which refills them and keeps the page in page_. Orders go out through
 * runBackupAction, whose success makes the list be read again, so the rows follow the engine's
 * answer instead of being edited here. Restoring takes its own path through confirmRestoreBackup,
 * because it replaces far more than this list. Work that waits holds the tab, buttons and
 * container weakly, since they may go meanwhile.
 */
#include "settings/backups_tab.h"

#include "accounts/auth_controller.h"
#include "engine_connection/engine_client.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/text/text.h"
#include "settings/password_confirm_dialog.h"
#include "settings/setting_row.h"
#include "settings/settings_change.h"
#include "settings/settings_tab_layout.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::settings {

namespace {


} // namespace

// Gives "Mar 5, 2024 14:07 · manual" in English, while French puts the day before the month. The
// kind's label follows the current language and not `l`, so `l` has to be the current one for both
// halves to agree.
QString backupTitle(const text::AppLocalizations &l, const BackupItem &item)
{
    // The medium date with an abbreviated month, then the time on 24 hours.
    const bool english = l.code() == QLatin1String("en");
    const QString pattern = english ? QStringLiteral("MMM d, yyyy HH:mm") : QStringLiteral("d MMM yyyy HH:mm");
    return QLocale(kit::localeTagOf(l)).toString(item.createdAt, pattern) + QStringLiteral(" · ")
           + backupKindLabel(item.kind);
}

// Wraps a single engine call in a settings change. The client is looked up when the call runs, not
// when the user clicks, and the container is kept as a bare pointer, so it has to outlive the
// action.
bool runBackupAction(QWidget *tab, cells::Container &container, QWidget *control, QString what,
                     std::function<QString()> successText, EngineCall call, std::function<void()> afterwards)
{
    cells::Container *c = &container;
    std::vector<QAbstractButton *> buttons;
    // A plain button is also listed in `buttons`; a switch, or a tab passed in place of a lost
    // button, is handed over as `control` only.
    if (auto *button = qobject_cast<QAbstractButton *>(control); button && !qobject_cast<kit::ToggleSwitch *>(control))
        buttons.push_back(button);
    return runSettingsChange(container,
                             {.what = std::move(what), .tab = tab, .control = control, .buttons = buttons,
                              .afterwards = std::move(afterwards), .successText = std::move(successText),
                              .invalidate = {&backupsProvider}, .length = kit::ActionLength::lengthy},
                             [c, call]() { return call(engine::requireEngineClientForScreen(*c)); });
}

// Two questions come first, and giving up on either ends the coroutine before anything is sent.
// The restore itself then runs as a lengthy screen action, with the tab as the host of its
// messages.
QCoro::Task<> confirmRestoreBackup(QWidget *tab, cells::Container *container, QString backupId, QAbstractButton *button)
{
    QPointer<QWidget> self(tab);
    // The row, and its button, may be built anew while the dialogs are open.
    QPointer<QAbstractButton> control(button);
    const bool confirmed = co_await kit::confirmAction(
        tab, text::tx("Restaurer", "Restore"),
        text::tx("Vos données actuelles seront remplacées par celles de la sauvegarde. Une sauvegarde de sécurité est "
                 "d'abord créée. Tapez RESTORE pour confirmer.",
                 "Your current data will be replaced by the backup. A safety backup is made first. Type RESTORE to "
                 "confirm."),
        text::tx("Restaurer", "Restore"), {.destructive = true, .requiredWord = QStringLiteral("RESTORE")});
    // Each wait on a dialog may outlast the tab, so `self` is tested again before it is used, here
    // and after the password.
    if (!confirmed || !self)
        co_return;
    const std::optional<QString> password = co_await askPasswordConfirmation(self);
    if (!password || !self)
        co_return;
    // The restore may still be running when the container goes, so the call holds it weakly and
    // tests it after each wait.
    QPointer<cells::Container> owner(container);
    const auto call = [owner, backupId, password = *password]() -> QCoro::Task<> {
        if (!owner)
            co_return;
        // The client and the sign-in controller are both taken before the first wait, while the
        // container is known to exist.
        auto client = engine::requireEngineClientForScreen(*owner);
        auto controller = owner->notifier(accounts::authStateProvider);
        co_await restoreBackup(client, backupId, password);
        if (!owner)
            co_return;
        // The profile's data was replaced: the sign-in state first, then every shown datum.
        try {
            // The restore has already succeeded at this point. A failure to read the sign-in state
            // is only logged: let through, it would report the whole restore as failed and skip
            // the refresh of the data cells below.
            co_await controller->refreshAuthStatus();
        } catch (...) {
            log::Logger(QStringLiteral("settings")).warning(QStringLiteral("the sign-in state after a restore: ")
                                                            + async::detail::describeCurrentException());
        }
        // Tested once more because refreshAuthStatus was another wait.
        if (owner)
            owner->invalidateDataCells();
    };
    std::vector<QAbstractButton *> buttons;
    // If the list was rebuilt during the dialogs the button is gone. The action then has no button
    // to list and is attached to the tab itself.
    if (control)
        buttons.push_back(control);
    kit::ScreenAction action{.what = QStringLiteral("restore a backup"), .buttons = buttons, .snackbarHost = self};
    action.length = kit::ActionLength::lengthy;
    action.successText = [] { return text::tx("Restauration terminée", "Restore complete"); };
    kit::runScreenAction(control ? static_cast<QWidget *>(control.data()) : self.data(), *container, std::move(action),
                         call);
}

// Hands the view two ways to show a page: build for the first one and showPage as the update,
// which keeps the existing widgets and so the pointers stored in the members.
BackupsTab::BackupsTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("BackupsTab"));
    view_ = new kit::AsyncView(container_, backupsProvider, [this](const BackupsPage &p) { return build(p); },
                               {.update = [this](QWidget *, const BackupsPage &p) { showPage(p); }});
    kit::layout::Column{kit::layout::Grow{view_, 1}}.attachTo(this);
    // The rows get their texts when they are made, so a change of language fills the list again
    // from the page held. Before the first page there is neither a page nor a layout to fill,
    // hence the test.
    text::onLanguageChanged(this, [this] {
        if (page_ && rows_)
            showPage(*page_);
    });
}

// Makes the widgets in an order that matters: the members showPage writes to (the switch, the
// folder row, the rows' layout) must all be set before it is called at the end.
QWidget *BackupsTab::build(const BackupsPage &page)
{
    using namespace kit::layout;

    backUpNow_ = kit::makeButton(kit::ButtonWeight::primary);
    backUpNow_->setObjectName(QStringLiteral("backUpNow"));
    // The icon is drawn in a fixed colour of the theme, so it has to be drawn again when the theme
    // changes.
    kit::onThemeChanged(backUpNow_, [this] {
        backUpNow_->setIcon(kit::glyphIcon(kit::icons::save, 18, kit::currentTheme().scheme.onPrimary));
    });
    connect(backUpNow_, &QPushButton::clicked, this, [this] {
        runBackupAction(this, container_, backUpNow_, QStringLiteral("back up now"),
                        [] { return text::tx("Sauvegarde créée", "Backup created"); },
                        [](std::shared_ptr<engine::EngineClient> client) { return createBackup(client); });
    });
    autoBackup_ = new kit::ToggleSwitch;
    autoBackup_->setObjectName(QStringLiteral("autoBackup"));
    auto *autoRow = new SettingRow({.trailing = autoBackup_});
    // `toggled` fires for changes made by code as well as by the user. Wherever this class sets
    // the switch itself it therefore blocks the signals, or it would send a request for its own
    // update.
    connect(autoBackup_, &QAbstractButton::toggled, this, [this](bool on) {
        // The engine may answer after the tab is gone, so both callbacks reach it through this
        // weak pointer.
        QPointer<BackupsTab> self(this);
        // Whatever comes of it, the switch then shows what is held: the old value after a refusal.
        runBackupAction(this, container_, autoBackup_, QStringLiteral("switch the automatic backup"), &changesSavedText,
                        [on, self](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                            co_await updateAutoBackup(client, on);
                            // Held from now on, so the switch does not flip back before the new list.
                            if (self && self->page_)
                                self->page_->autoEnabled = on;
                        },
                        [self] {
                            if (self && self->page_) {
                                // Say the switch was off and the user turns it on: if the engine
                                // refuses, page_ still holds false and the switch goes back to
                                // off; if it accepts, page_ holds true and nothing moves. The
                                // blocker keeps the step back from sending a second request.
                                const QSignalBlocker blocker(self->autoBackup_);
                                self->autoBackup_->setChecked(self->page_->autoEnabled);
                            }
                        });
    });
    // The folder as the row's text, across the row's width, for the user to select and copy.
    auto *directoryRow = new SettingRow({});
    directoryRow_ = directoryRow;
    directory_ = directoryRow->textLabel();
    directory_->setObjectName(QStringLiteral("backupDirectory"));
    directory_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *backupsBody = new QWidget;
    Column{autoRow, directoryRow}.spacing(Gap::section).attachTo(backupsBody);
    auto *backups = settingsSection(backupsBody, backUpNow_);

    auto *historyBody = new QWidget;
    rows_ = Column{}.spacing(Gap::item).attachTo(historyBody);
    auto *history = settingsSection(historyBody);
    history->setObjectName(QStringLiteral("backupHistory"));

    auto *content = settingsTabLayout({backups, history});
    // The fixed texts are set here and nowhere else, so a text added to this tab belongs in this
    // handler to follow the language. The accessible names are copied from the titles and must
    // come after them.
    text::onLanguageChanged(content, [=, this] {
        backups->setTitle(text::tx("Sauvegardes", "Backups"));
        backups->setSubtitle(text::tx("Archives chiffrées de votre base et de vos documents. Les 7 dernières sauvegardes "
                                      "automatiques sont conservées.",
                                      "Encrypted archives of your database and documents. The last 7 automatic backups "
                                      "are kept."));
        backUpNow_->setText(text::tx("Sauvegarder maintenant", "Back up now"));
        autoRow->setTitle(text::tx("Sauvegarde automatique quotidienne", "Daily automatic backup"));
        autoRow->setText(text::tx("Effectuée quand l'application est ouverte, au plus une fois par jour.",
                                  "Runs while the application is open, at most once a day."));
        autoBackup_->setAccessibleName(autoRow->title());
        directoryRow->setTitle(text::tx("Dossier des sauvegardes", "Backup folder"));
        directory_->setAccessibleName(directoryRow->title());
        history->setTitle(text::tx("Historique", "History"));
    });
    // Comes last because it uses the widgets made above; it fills in the switch, the folder and
    // the rows.
    showPage(page);
    return content;
}

// Brings the switch, the folder and the rows in line with `page`. It serves the first page, each
// update and a change of language, so it must not depend on what was shown before.
void BackupsTab::showPage(const BackupsPage &page)
{
    // Kept for the language handler, and as the value the automatic backup's switch returns to
    // after a refusal.
    page_ = page;
    {
        // Without the blocker, showing the engine's value would emit `toggled` and send that same
        // value back as an order.
        const QSignalBlocker blocker(autoBackup_);
        autoBackup_->setChecked(page.autoEnabled);
    }
    directoryRow_->setText(page.directory);

    // The rows are made anew each time, so a row's button must not be held across a wait except
    // through a QPointer.
    kit::layout::clearLayout(rows_);
    if (page.items.empty()) {
        auto *empty = new kit::EmptyState(kit::icons::inbox, text::tx("Aucune sauvegarde pour le moment.", "No backups yet."));
        empty->setObjectName(QStringLiteral("noBackups"));
        rows_->addWidget(empty);
        return;
    }
    const text::AppLocalizations l = text::current();
    kit::addRows(rows_, page.items, [&](const BackupItem &item) -> QWidget * {
        auto *verify = new kit::IconButton(kit::icons::verifiedUser, text::tx("Vérifier l'intégrité", "Check integrity"));
        auto *restore = new kit::IconButton(kit::icons::history, text::tx("Restaurer", "Restore"));
        auto *remove = new kit::IconButton(kit::icons::remove, text::tx("Supprimer", "Delete"));
        verify->setObjectName(QStringLiteral("verify"));
        restore->setObjectName(QStringLiteral("restore"));
        remove->setObjectName(QStringLiteral("delete"));
        for (kit::IconButton *button : {verify, restore, remove})
            button->setScale(kit::IconButton::Scale::regular);
        // Checking and restoring are offered only while the backup is available; Delete stays
        // enabled, so an unavailable entry can still be removed from the list.
        verify->setEnabled(item.available);
        restore->setEnabled(item.available);
        auto *buttons = new QWidget;
        kit::layout::Row{verify, restore, remove}.spacing(kit::layout::Gap::hairline).attachTo(buttons);
        auto *row = new SettingRow({.icon = item.available ? kit::icons::cloudQueue : kit::icons::cloudOff,
                                    .iconRole = item.available ? &kit::ColorScheme::onSurfaceVariant : &kit::ColorScheme::error,
                                    .trailing = buttons});
        // backupRow finds a row by this name and rowButton finds its buttons by theirs, so the
        // names must change on both sides together.
        row->setObjectName(QStringLiteral("backup:") + item.id);
        row->setTitle(backupTitle(l, item));
        row->setText(kit::formatByteSize(l, item.sizeBytes) + QStringLiteral(" · ") + backupStatusLabel(item.status));
        // The handlers outlive this call and the page's items may be replaced, so they keep their
        // own copy of the id.
        const QString id = item.id;
        connect(verify, &QToolButton::clicked, this, [this, id, verify] { this->verify(id, verify); });
        connect(restore, &QToolButton::clicked, this, [this, id, restore] { this->restore(id, restore); });
        connect(remove, &QToolButton::clicked, this, [this, id, remove] { this->remove(id, remove); });
        return row;
    });
}

// Collects the rows from the layout itself, in the order shown. Whatever is not a SettingRow, such
// as the empty state, is passed over; before the first page the result is an empty list.
QList<SettingRow *> BackupsTab::backupRows() const
{
    QList<SettingRow *> rows;
    if (!rows_)
        return rows;
    for (int i = 0; i < rows_->count(); ++i)
        if (auto *row = qobject_cast<SettingRow *>(rows_->itemAt(i)->widget()))
            rows << row;
    return rows;
}

SettingRow *BackupsTab::backupRow(const QString &id) const
{
    for (SettingRow *row : backupRows())
        if (row->objectName() == QStringLiteral("backup:") + id)
            return row;
    return nullptr;
}

// findChild searches the whole subtree, which it needs to do because the buttons sit in a widget
// inside the row. An unknown id or button name gives null.
QToolButton *BackupsTab::rowButton(const QString &id, const QString &which) const
{
    SettingRow *row = backupRow(id);
    return row ? row->findChild<QToolButton *>(which) : nullptr;
}

void BackupsTab::verify(const QString &id, QToolButton *button)
{
    QPointer<cells::Container> owner(&container_);
    // The engine's answer decides: a check that found problems is told as such, and the
    // list is read again either way, since the backup's status changed.
    runBackupAction(this, container_, button, QStringLiteral("check a backup"),
                    [] { return text::tx("Sauvegarde vérifiée : intègre", "Backup checked: intact"); },
                    [id, owner](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                        const CheckOutcome outcome = co_await verifyBackup(client, id);
                        // A sound outcome returns normally, and runBackupAction then shows the
                        // success text and reads the list again.
                        if (outcome.sound())
                            co_return;
                        // A failed action refreshes nothing, so the list has to be invalidated by
                        // hand before the throw.
                        if (owner)
                            owner->invalidate(backupsProvider);
                        // Throwing the text turns an answered request into a failed action, which
                        // shows the problems in place of the success message. Two problems are
                        // joined by "; " on one line.
                        throw text::tx("Sauvegarde non intègre : %1", "Backup not intact: %1").arg(checkProblemLines(outcome).join(QStringLiteral("; ")));
                    });
}

// Asks first, in a spawned coroutine, and sends the order only once confirmed. The tab and the
// button are held weakly because either may go while the dialog is open.
void BackupsTab::remove(const QString &id, QToolButton *button)
{
    QPointer<BackupsTab> self(this);
    QPointer<QToolButton> control(button);
    async::spawn(QStringLiteral("delete a backup"), [self, control, id]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool confirmed = co_await kit::confirmAction(
            self, text::tx("Supprimer la sauvegarde", "Delete backup"),
            text::tx("Le fichier de sauvegarde sera supprimé définitivement.", "The backup file will be permanently deleted."),
            text::tx("Supprimer", "Delete"), {.destructive = true});
        if (!confirmed || !self)
            co_return;
        // With the button gone the tab stands in as the control, and the deletion still goes ahead
        // as confirmed.
        runBackupAction(self, self->container_, control ? static_cast<QWidget *>(control.data()) : self.data(),
                        QStringLiteral("delete a backup"), [] { return text::tx("Sauvegarde supprimée", "Backup deleted"); },
                        [id](std::shared_ptr<engine::EngineClient> client) { return deleteBackup(client, id); });
    });
}

// Starts confirmRestoreBackup, which asks its own questions; the weak `control` arrives there as
// null if the button has gone by then.
void BackupsTab::restore(const QString &id, QToolButton *button)
{
    QPointer<BackupsTab> self(this);
    QPointer<QToolButton> control(button);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("restore a backup"), [self, control, container, id]() -> QCoro::Task<> {
        if (self)
            co_await confirmRestoreBackup(self, container, id, control);
    });
}

} // namespace tsy::settings
