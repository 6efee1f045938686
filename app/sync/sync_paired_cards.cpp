/*
 * Holds three cards for a paired device: its devices, its conflicts and the security of the online
 * account. The first two rebuild a list at each value of their cell and at each language change;
 * the third keeps its widgets and updates them from account_. User actions that need an answer run
 * as coroutines that wait for a dialog, then check that the card still exists before starting a
 * sync action. The cards do not change what they show when an action is asked for: new values come
 * back through the watched cells. The container is shared by all three and must outlive them and
 * their coroutines.
 */
#include "sync/sync_paired_cards.h"

#include "engine_connection/engine_client.h"
#include "kit/widgets/card.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/format/isolate.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/toggle_switch.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "settings/setting_row.h"
#include "sync/sync_action.h"
#include "sync/sync_dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

namespace tsy::sync {

namespace {

// These three are functions so that the language is looked up at each use; a constant would stay
// in the language of its first use.
QString revokeText() { return text::tx("Révoquer l'appareil", "Revoke the device"); }
QString totpTitle() { return text::tx("Double authentification (TOTP)", "Two-factor authentication (TOTP)"); }
QString deleteText() { return text::tx("Supprimer le compte en ligne", "Delete the online account"); }

void clearList(QVBoxLayout *list)
{
    // The layout gives up its item, but deleting the item would leave the widget alive under its
    // parent, so each is deleted. The deletion is immediate, so no old row is left when the new
    // ones are added.
    while (QLayoutItem *item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The failed read of a card's list, with Retry, after what the list still shows.
void addReadFailure(QVBoxLayout *list, std::exception_ptr failure, std::function<void()> retry)
{
    if (failure)
        list->addWidget(new kit::ErrorState(std::move(failure), std::move(retry)));
}

// A card whose body is a list built again at each value of its cell.
kit::SectionCard *listCard(QVBoxLayout *&list, int gap)
{
    // The layout is created on body, which then becomes the card's child; the caller gets the
    // layout through list and the card as the result. The title is a single space until the card's
    // language callback sets the real one.
    auto *body = new QWidget;
    list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(gap);
    return new kit::SectionCard({.title = QStringLiteral(" "), .child = body});
}

} // namespace

QString deviceSubtitle(const SyncDevice &device)
{
    // The tests run in order: pending, then revoked, then "paired" for the rest.
    QString label = device.pending() ? text::tx("en attente d'approbation", "waiting for approval")
                    : device.revoked() ? text::tx("révoqué", "revoked")
                                       : text::tx("couplé", "paired");
    // The time is added only when there is one: "paired · " and the date, or just "paired".
    if (device.lastSeenAt)
        label += QStringLiteral(" · ") + kit::formatDateTime(text::current(), device.lastSeenAt);
    return label;
}

// ---------------------------------------------------------------------------

SyncDevicesCard::SyncDevicesCard(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SyncDevicesCard"));
    // card_ and list_ are both set by this call. The callbacks registered below rebuild list_, so
    // it has to exist first.
    card_ = listCard(list_, kit::Spacing::item);
    kit::layout::Column{card_}.attachTo(this);
    cells::watch(this, container_, syncDevicesProvider, [this](const cells::AsyncValue<kit::ItemReads<SyncDevice>> &value) {
        // While loading the card keeps its title and shows no list; a failed read says so
        // with Retry, never as a list without devices. A device that could not be read is
        // a row of its own: the others stay.
        failure_ = value.hasError() && !value.isLoading() ? value.error() : nullptr;
        // Without data the list is emptied, not left with the former devices; data that comes with
        // an error is still shown, with the error after it.
        show(value.hasData() ? value.value() : kit::ItemReads<SyncDevice>{});
    });
    text::onLanguageChanged(this, [this] {
        card_->setTitle(text::tx("Appareils", "Devices"));
        card_->setSubtitle(text::tx("Un nouvel appareil reçoit les clés seulement après votre approbation.",
                                    "A new device receives the keys only after you approve it."));
        // Rebuilds the rows from the last value, since their texts were made in the former
        // language.
        show(devices_);
    });
}

std::vector<kit::ListRow *> SyncDevicesCard::rows() const
{
    std::vector<kit::ListRow *> rows;
    // Walks the layout in display order. Widgets that are not a ListRow, such as the failed read,
    // cast to null and are left out. A later show() deletes the rows, so callers should not keep
    // these pointers across a new value.
    for (int i = 0; i < list_->count(); ++i)
        if (auto *row = qobject_cast<kit::ListRow *>(list_->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

void SyncDevicesCard::show(const kit::ItemReads<SyncDevice> &devices)
{
    // Stored first, because the rows below are built from the member; on a language change the
    // argument is that same member.
    devices_ = devices;
    clearList(list_);
    kit::eachRow(list_, devices_, [this](const SyncDevice &device, int) {
        std::vector<QWidget *> trailing;
        // Approve is added before revoke, and trailing keeps that order. A waiting device other
        // than this one has both, a revoked one that is not waiting has neither.
        if (device.pending()) {
            auto *approve = kit::makeButton(kit::ButtonWeight::primary);
            approve->setObjectName(QStringLiteral("approveDevice"));
            approve->setText(text::tx("Approuver", "Approve"));
            // Every waiting device has its Approve: the name says which.
            approve->setAccessibleName(text::tx("Approuver « %1 »", "Approve '%1'").arg(device.name));
            // The local button hides the method, hence this->. The lambda owns a copy of the
            // device, as the reference is good for this callback only.
            connect(approve, &QPushButton::clicked, this, [this, device] { this->approve(device); });
            trailing.push_back(approve);
        }
        // The current device cannot be revoked from its own list, and a revoked one has nothing
        // left to revoke.
        if (!device.current && !device.revoked()) {
            auto *revoke = new kit::IconButton(kit::icons::block, [name = device.name] {
                return text::tx("Révoquer « %1 »", "Revoke '%1'").arg(name);
            });
            revoke->setObjectName(QStringLiteral("revokeDevice"));
            revoke->setToolTip(revokeText());
            connect(revoke, &QAbstractButton::clicked, this, [this, device] { this->revoke(device); });
            trailing.push_back(revoke);
        }
        // The row sets its title and subtitle as plain text: device names come from the engine.
        auto *row = new kit::ListRow(
            {.leading = new kit::IconGlyph(device.platform == QLatin1String("linux") ? kit::icons::computer : kit::icons::hub, 22),
             .title = device.name + (device.current ? text::tx(" (cet appareil)", " (this device)") : QString()),
             .subtitle = deviceSubtitle(device),
             .trailing = trailing});
        row->setObjectName(QStringLiteral("syncDeviceRow"));
        list_->addWidget(row);
    });
    // Comes after the rows so that they stay in place above the failure. Retry needs only the
    // container, so it does not capture the card.
    addReadFailure(list_, failure_, [c = &container_] { c->invalidate(syncDevicesProvider); });
}

void SyncDevicesCard::approve(SyncDevice device)
{
    // Guards against the card being deleted while the code is typed: self is then null and the
    // coroutine stops after the wait.
    QPointer<SyncDevicesCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("approve a device"), [self, container, device]() -> QCoro::Task<> {
        // Built before the co_await: g++ 12 mishandles temporaries inside it.
        SyncCodeDialog::Options options{.title = text::tx("Approuver « ", "Approve “") + device.name + text::tx(" »", "”"),
                   .text = text::tx("Saisissez le code affiché sur le nouvel appareil. S'il ne correspond pas, n'approuvez pas.",
                                    "Type the code shown on the new device. If it does not match, do not approve."),
                   .field = SyncCodeDialog::Field::pairingCode,
                   .fieldLabel = text::tx("Code de couplage", "Pairing code"),
                   .placeholder = QStringLiteral("0000 0000 0000"),
                   .confirmLabel = text::tx("Approuver", "Approve"),
                   .maxWidth = 460};
        const auto code = co_await askSyncCode(self, std::move(options));
        // Cancelling gives no value and ends here without a message. An empty text that was
        // confirmed is a value and is sent.
        if (!code || !self)
            co_return;
        const QString id = device.id, typed = *code;
        // The success message is a function, so its text is made when it is called and not when
        // the action starts.
        runSyncAction(self, *container,
                      {.what = QStringLiteral("approve a device"), .message = [] { return text::tx("Appareil approuvé.", "Device approved."); }},
                      [id, typed](auto client) { return approveDevice(client, id, typed); });
    });
}

void SyncDevicesCard::revoke(SyncDevice device)
{
    QPointer<SyncDevicesCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("revoke a device"), [self, container, device]() -> QCoro::Task<> {
        // The title names the act and the middle argument names the device, so the user sees which
        // one is meant before confirming.
        const QString title = revokeText(), name = device.name;
        const kit::ConfirmOptions destructive{.destructive = true};
        const bool confirmed = co_await kit::confirmAction(self, title, name, title, destructive);
        // self is tested after the wait and before its use below, since the card may have been
        // deleted while the question was open.
        if (!confirmed || !self)
            co_return;
        // Only the id goes into the action; the rest of the copied device served the dialog.
        const QString id = device.id;
        runSyncAction(self, *container, {.what = QStringLiteral("revoke a device")},
                      [id](auto client) { return revokeDevice(client, id); });
    });
}

// ---------------------------------------------------------------------------

SyncConflictsCard::SyncConflictsCard(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SyncConflictsCard"));
    // Sets list_ too, before the watch and the language callback that lead to show().
    card_ = listCard(list_, kit::Spacing::field);
    kit::layout::Column{card_}.attachTo(this);
    cells::watch(this, container_, syncConflictsProvider, [this](const cells::AsyncValue<kit::ItemReads<SyncConflict>> &value) {
        // Same order as for the devices: the failure is decided first, then show() reads it.
        // Loading hides an earlier error.
        failure_ = value.hasError() && !value.isLoading() ? value.error() : nullptr;
        show(value.hasData() ? value.value() : kit::ItemReads<SyncConflict>{});
    });
    text::onLanguageChanged(this, [this] {
        card_->setTitle(text::tx("Conflits à résoudre", "Conflicts to resolve"));
        card_->setSubtitle(text::tx("Le même texte a été modifié sur deux appareils. Choisissez la version à garder ; elle "
                                    "sera envoyée partout.",
                                    "The same text was changed on two devices. Choose the version to keep; it will be "
                                    "sent everywhere."));
        // The entries hold finished texts, so they are built again from the stored conflicts.
        show(conflicts_);
    });
}

void SyncConflictsCard::show(const kit::ItemReads<SyncConflict> &conflicts)
{
    using namespace kit::layout;
    // The member, not the argument, is what the next language change will show.
    conflicts_ = conflicts;
    clearList(list_);
    kit::eachRow(list_, conflicts_, [this](const SyncConflict &conflict, int) {
        auto *frame = new QFrame;
        kit::markCard(frame);
        frame->setObjectName(QStringLiteral("syncConflict"));
        // The heading joins three translated pieces around the two isolated values: kind "note"
        // and field "title" give "note · field “title” changed on two devices".
        auto *heading = kit::styledLabel(kit::isolate(conflict.kind) + text::tx(" · champ « ", " · field “") + kit::isolate(conflict.field)
                                             + text::tx(" » modifié sur deux appareils", "” changed on two devices"),
                                         &kit::TextStyles::titleSmall);
        auto *keep = kit::makeButton(kit::ButtonWeight::secondary);
        keep->setObjectName(QStringLiteral("keepLocal"));
        keep->setText(text::tx("Garder la version de cet appareil", "Keep this device's version"));
        // A name is read out, not laid out: it holds no isolates.
        const QString item = conflict.kind + QStringLiteral(" · ") + conflict.field;
        keep->setAccessibleName(text::tx("Garder la version de cet appareil : %1", "Keep this device's version: %1").arg(item));
        // Copied for the two click handlers, which run after the conflict reference is no longer
        // usable.
        const auto id = conflict.id;
        connect(keep, &QPushButton::clicked, this, [this, id, keep] { resolve(id, QStringLiteral("local"), keep); });
        auto *column = Column{heading}.spacing(Gap::item).padding({16, 16, 16, 16}).attachTo(frame);
        // Built before the branch because the other version's button may still join it; the
        // stretch in front keeps the buttons at the end of the row. It is added to the column
        // last, below the reason or the values.
        auto *buttons = Row{Stretch{}, keep}.spacing(Gap::item).build();
        // A reason means the item was not applied here: it replaces the two values, and keeping
        // the local version is the one choice offered.
        if (conflict.reason) {
            column->addWidget(kit::styledLabel(text::tx("Élément non appliqué sur cet appareil (", "Item not applied on this device (")
                                                   + kit::isolate(*conflict.reason) + QStringLiteral(")."),
                                               &kit::TextStyles::bodyMedium));
        } else {
            auto *local = new kit::LabelledValue(text::tx("Cet appareil", "This device"), conflict.localValue);
            auto *remote = new kit::LabelledValue(text::tx("Autre appareil", "Other device"), conflict.remoteValue);
            // Equal grow factors of 1 and 1 give both versions the same share of the width, so
            // neither looks preferred.
            column->addLayout(Row{Grow{local, 1}, Grow{remote, 1}}.spacing(Gap::field).build());
            auto *take = kit::makeButton(kit::ButtonWeight::primary);
            take->setObjectName(QStringLiteral("takeRemote"));
            take->setText(text::tx("Prendre l'autre version", "Take the other version"));
            take->setAccessibleName(text::tx("Prendre l'autre version : %1", "Take the other version: %1").arg(item));
            connect(take, &QPushButton::clicked, this, [this, id, take] { resolve(id, QStringLiteral("remote"), take); });
            buttons->addWidget(take);
        }
        column->addLayout(buttons);
        list_->addWidget(frame);
    });
    addReadFailure(list_, failure_, [c = &container_] { c->invalidate(syncConflictsProvider); });
}

void SyncConflictsCard::resolve(std::optional<std::int64_t> id, QString choice, QPushButton *button)
{
    // Passes the button that was clicked to the action's options. The choice is the literal
    // "local" or "remote" set by the two handlers in show().
    runSyncAction(this, container_, {.what = QStringLiteral("resolve a conflict"), .buttons = {button}},
                  [id, choice](auto client) { return resolveConflict(client, id, choice); });
}

// ---------------------------------------------------------------------------

AccountSecurityCard::AccountSecurityCard(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("AccountSecurityCard"));
    storage_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    storage_->setObjectName(QStringLiteral("syncStorage"));
    switch_ = new kit::ToggleSwitch(totpTitle());
    switch_->setObjectName(QStringLiteral("totpSwitch"));
    auto *totpRow = new settings::SettingRow({.trailing = switch_});
    delete_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::deleteForever);
    delete_->setObjectName(QStringLiteral("deleteOnlineAccount"));
    // The colour is computed from the theme it is given and not fixed here, so the stylesheet can
    // be made again for another theme.
    kit::themedStyleSheet(delete_, [](const kit::Theme &theme) {
        return QStringLiteral("QPushButton { color: %1; }").arg(theme.scheme.error.name());
    });
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    // An empty holder keeps a fixed place for the failed read, between the storage line and the
    // switch. show() fills it and empties it without touching the rest of the layout.
    auto *errorHolder = new QWidget;
    errorBox_ = new QVBoxLayout(errorHolder);
    errorBox_->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    Column{storage_, errorHolder, totpRow, divider, Align{delete_, Qt::AlignLeft}}.spacing(Gap::item).attachTo(body);
    card_ = new kit::SectionCard({.title = QStringLiteral(" "), .child = body});
    Column{card_}.attachTo(this);

    // The switch only asks; it moves when the account read again says what the engine holds.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
        // A click has already flipped the switch when this runs, so !checked is its former state.
        // Clicking while off gives checked = true: the switch goes back to off and turnOn()
        // starts. The blocker keeps this move from being signalled as a change, and a cancelled
        // dialog then needs no undoing.
        const QSignalBlocker block(switch_);
        switch_->setChecked(!checked);
        if (checked)
            turnOn();
        else
            turnOff();
    });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteAccount(); });
    // Registered after every widget is built and placed, since show() uses the switch, the storage
    // line and the error holder.
    cells::watch(this, container_, onlineAccountProvider, [this](const cells::AsyncValue<OnlineAccount> &value) { show(value); });
    text::onLanguageChanged(this, [this, totpRow] {
        card_->setTitle(text::tx("Sécurité du compte en ligne", "Online account security"));
        totpRow->setTitle(totpTitle());
        totpRow->setText(text::tx("Un code de votre application d'authentification sera demandé à chaque connexion d'un appareil.",
                                  "A code from your authenticator app is asked whenever a device signs in."));
        delete_->setText(deleteText());
        // The sizes are formatted for a language, so the line is made again, but only once an
        // account has been read; until then it is hidden by show().
        if (account_)
            storage_->setText(text::tx("Espace utilisé : ", "Storage used: ") + kit::formatByteSize(text::current(), account_->bytesUsed)
                              + text::tx(" sur ", " of ") + kit::formatByteSize(text::current(), account_->quotaBytes));
    });
}

void AccountSecurityCard::show(const cells::AsyncValue<OnlineAccount> &value)
{
    // The former failure goes at every value, whatever it is. The pointer is cleared because the
    // next call deletes it again.
    delete error_;
    error_ = nullptr;
    // New data replaces the account. Loading without data keeps the last one, so a refresh does
    // not blank the card. With neither data nor loading the account is forgotten, and the switch
    // cannot show an outdated state.
    if (value.hasData())
        account_ = value.value();
    else if (!value.isLoading())
        account_.reset();
    // Until the account is read the switch cannot say whether codes are on: it waits, off
    // and disabled; a failed read says so with Retry rather than showing codes as off.
    switch_->setEnabled(account_.has_value() && !value.isLoading());
    {
        // Setting the switch from the account must not be signalled as a change made by the user.
        // An absent account reads as off; during a refresh of an account with codes on, the switch
        // stays on but is disabled.
        const QSignalBlocker block(switch_);
        switch_->setChecked(account_ && account_->totpEnabled);
    }
    storage_->setVisible(account_.has_value());
    if (account_)
        storage_->setText(text::tx("Espace utilisé : ", "Storage used: ") + kit::formatByteSize(text::current(), account_->bytesUsed)
                          + text::tx(" sur ", " of ") + kit::formatByteSize(text::current(), account_->quotaBytes));
    // Data and an error can come together: the account then stays shown and the failure appears as
    // well. While loading the error is left out.
    if (value.hasError() && !value.isLoading()) {
        // The retry takes a copy of the container's address, so it does not depend on the card.
        cells::Container *container = &container_;
        error_ = new kit::ErrorState(value.error(), [container] { container->invalidate(onlineAccountProvider); });
        errorBox_->addWidget(error_);
    }
}

void AccountSecurityCard::turnOn()
{
    QPointer<AccountSecurityCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("turn two-factor codes on"), [self, container]() -> QCoro::Task<> {
        // Declared outside the try so that it lives in the coroutine until the end: the dialog
        // options below point into it.
        std::optional<TotpSetup> setup;
        // Covers both getting the client and creating the setup. A failure here comes before any
        // dialog, so it is reported directly, if the card still exists, and nothing has been
        // turned on.
        try {
            auto client = engine::requireEngineClientForScreen(*container);
            setup = co_await createTotpSetup(client);
        } catch (...) {
            if (self)
                kit::showErrorSnackbar(self, std::current_exception());
            co_return;
        }
        // The engine's answer can arrive after the card has been closed; no dialog is opened then.
        if (!self)
            co_return;
        SyncCodeDialog::Options options{.title = totpTitle(),
                   .text = text::tx("Ajoutez ce secret dans votre application d'authentification, puis saisissez le code qu'elle affiche.",
                                    "Add this secret to your authenticator app, then type the code it shows."),
                   .field = SyncCodeDialog::Field::totpCode,
                   .fieldLabel = text::tx("Code à 6 chiffres", "6-digit code"),
                   .confirmLabel = text::tx("Activer", "Turn on"),
                   .maxWidth = 480,
                   .totp = &*setup};
        const auto code = co_await askSyncCode(self, std::move(options));
        if (!code || !self)
            co_return;
        // Removes spaces around the code, not inside it: " 123 456 " becomes "123 456". The field
        // for this code has no validator that would drop other characters.
        const QString trimmed = code->trimmed();
        runSyncAction(self, *container,
                      {.what = QStringLiteral("turn two-factor codes on"),
                       .message = [] { return text::tx("Double authentification activée.", "Two-factor authentication on."); }},
                      [trimmed, container](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                          // Whatever the engine answered, the switch shows what it now holds.
                          std::exception_ptr failure;
                          try {
                              co_await enableTotp(client, trimmed);
                          } catch (...) {
                              failure = std::current_exception();
                          }
                          // Runs after success and after failure alike, which is why the exception
                          // was stored and not left to escape. The new read is what moves the
                          // switch.
                          container->invalidate(onlineAccountProvider);
                          // Thrown again after the invalidation, so that the action still ends as
                          // failed and its success message is not earned by a refused code.
                          if (failure)
                              std::rethrow_exception(failure);
                      });
    });
}

void AccountSecurityCard::turnOff()
{
    QPointer<AccountSecurityCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("turn two-factor codes off"), [self, container]() -> QCoro::Task<> {
        const QString title = totpTitle(), label = text::tx("Code à 6 chiffres", "6-digit code");
        // The last argument, true, asks for a plain text field, and the label passed as text
        // becomes that field's label. No setup is needed first, unlike turnOn().
        const auto code = co_await askCodeOrPassword(self, title, label, true);
        if (!code || !self)
            co_return;
        // Goes to the engine exactly as typed, with any spaces around it.
        const QString typed = *code;
        runSyncAction(self, *container, {.what = QStringLiteral("turn two-factor codes off")},
                      [typed, container](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                          // Same pattern as in turnOn(): store the failure, have the account read
                          // again, then rethrow. A refused code thus leaves the switch on what the
                          // next read reports.
                          std::exception_ptr failure;
                          try {
                              co_await disableTotp(client, typed);
                          } catch (...) {
                              failure = std::current_exception();
                          }
                          container->invalidate(onlineAccountProvider);
                          if (failure)
                              std::rethrow_exception(failure);
                      });
    });
}

void AccountSecurityCard::deleteAccount()
{
    QPointer<AccountSecurityCard> self(this);
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("delete the online account"), [self, container]() -> QCoro::Task<> {
        const QString title = deleteText(),
                      message = text::tx("Toutes vos données sont effacées du serveur. Les données de cet ordinateur sont conservées.",
                                         "All your data is erased from the server. The data on this computer is kept.");
        // plainCode is left at its default, false, so this is the password field with the warning
        // above it. Typing the password is also the confirmation; there is no further question
        // before the deletion.
        const auto password = co_await askCodeOrPassword(self, title, message);
        // Cancelling, or the card going away, ends here before anything is sent.
        if (!password || !self)
            co_return;
        // Not trimmed, since spaces can be part of a password.
        const QString typed = *password;
        // The action makes the one deletion call and leaves its failure to runSyncAction. Nothing
        // is invalidated in the action itself, unlike in the two changes of two-factor codes.
        runSyncAction(self, *container,
                      {.what = QStringLiteral("delete the online account"),
                       .message = [] {
                           return text::tx("Compte en ligne supprimé. Cet appareil est revenu en mode local.",
                                           "Online account deleted. This device is back to local mode.");
                       }},
                      [typed](auto client) { return deleteOnlineAccount(client, typed); });
    });
}

} // namespace tsy::sync
