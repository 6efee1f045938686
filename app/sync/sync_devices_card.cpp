/*
 * Lists the account's devices and runs the approval or revocation of one of them. Each value of
 * the watched cell, and each language change, ends in show(), which rebuilds every row from
 * devices_ and failure_. The row's buttons start approve() or revoke(), which are coroutines: they
 * first wait for a dialog, then check that the answer was given and that the card still exists,
 * and only then start the sync action. The rows are not edited after an action; they follow the
 * next value of the cell.
 */
#include "sync/sync_devices_card.h"

#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/widgets/buttons.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "sync/sync_action.h"
#include "sync/sync_card_list.h"
#include "sync/sync_dialogs.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::sync {

namespace {

// A function and not a constant, so that each call gives the text in the language of that moment.
// It serves as tooltip and as dialog text.
QString revokeText() { return text::tx("Révoquer l'appareil", "Revoke the device"); }

} // namespace

QString deviceSubtitle(const SyncDevice &device)
{
    // Pending is tested first, so it wins if both tests were true; "paired" is what remains when
    // neither is.
    QString label = device.pending() ? text::tx("en attente d'approbation", "waiting for approval")
                    : device.revoked() ? text::tx("révoqué", "revoked")
                                       : text::tx("couplé", "paired");
    // Without a last-seen time the state stands alone, for example "paired" with no dot after it.
    if (device.lastSeenAt)
        label += QStringLiteral(" · ") + kit::formatDateTime(text::current(), device.lastSeenAt);
    return label;
}

SyncDevicesCard::SyncDevicesCard(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SyncDevicesCard"));
    // Fills list_ as well as card_; show() and rows() depend on it, so it precedes the watch.
    card_ = listCard(list_, kit::Spacing::item);
    kit::layout::Column{card_}.attachTo(this);
    cells::watch(this, container_, syncDevicesProvider, [this](const cells::AsyncValue<kit::ItemReads<SyncDevice>> &value) {
        // While loading the card keeps its title and shows no list; a failed read says so
        // with Retry, never as a list without devices. A device that could not be read is
        // a row of its own: the others stay.
        failure_ = value.hasError() && !value.isLoading() ? value.error() : nullptr;
        show(value.hasData() ? value.value() : kit::ItemReads<SyncDevice>{});
    });
    text::onLanguageChanged(this, [this] {
        card_->setTitle(text::tx("Appareils", "Devices"));
        card_->setSubtitle(text::tx("Un nouvel appareil reçoit les clés seulement après votre approbation.",
                                    "A new device receives the keys only after you approve it."));
        // Titles, button texts and dates in the rows are made once per build, so the stored
        // devices are shown again in the new language.
        show(devices_);
    });
}

std::vector<kit::ListRow *> SyncDevicesCard::rows() const
{
    // The layout can also hold an unreadable item's row or the failed read; the cast gives null
    // for a widget that is not a ListRow, and it is skipped. The pointers are good until the next
    // show(), which deletes the rows.
    std::vector<kit::ListRow *> rows;
    for (int i = 0; i < list_->count(); ++i)
        if (auto *row = qobject_cast<kit::ListRow *>(list_->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

void SyncDevicesCard::show(const kit::ItemReads<SyncDevice> &devices)
{
    // devices_ must be stored before the rows are built from it, and it is what a language change
    // shows again.
    devices_ = devices;
    clearList(list_);
    kit::eachRow(list_, devices_, [this](const SyncDevice &device, int) {
        std::vector<QWidget *> trailing;
        if (device.pending()) {
            auto *approve = kit::makeButton(kit::ButtonWeight::primary);
            approve->setObjectName(QStringLiteral("approveDevice"));
            approve->setText(text::tx("Approuver", "Approve"));
            // Every waiting device has its Approve: the name says which.
            approve->setAccessibleName(text::tx("Approuver « %1 »", "Approve '%1'").arg(device.name));
            // this-> is needed because the local button hides the method of the same name. The
            // device is copied, since the click comes after the reference has ended.
            connect(approve, &QPushButton::clicked, this, [this, device] { this->approve(device); });
            trailing.push_back(approve);
        }
        // This device gets no revoke button, nor does one already revoked. Another device waiting
        // for approval gets both buttons, approve first; another paired one gets revoke alone.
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
    addReadFailure(list_, failure_, [c = &container_] { c->invalidate(syncDevicesProvider); });
}

void SyncDevicesCard::approve(SyncDevice device)
{
    // The card can be destroyed while the dialog is open, so the coroutine holds a QPointer that
    // then turns null. The container is held by a plain pointer and must outlive the coroutine.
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
        // No code means the dialog was cancelled. A confirmed empty field is still a code and goes
        // on to the engine.
        if (!code || !self)
            co_return;
        // Copies for the action, which then depends neither on this coroutine's locals nor on the
        // card's list.
        const QString id = device.id, typed = *code;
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
        // Named before the co_await like the options in approve(). The title is passed twice
        // below, around the name of the device concerned.
        const QString title = revokeText(), name = device.name;
        const kit::ConfirmOptions destructive{.destructive = true};
        const bool confirmed = co_await kit::confirmAction(self, title, name, title, destructive);
        // Both tests come after the wait: the user may have declined, or the card may have gone in
        // the meantime.
        if (!confirmed || !self)
            co_return;
        const QString id = device.id;
        runSyncAction(self, *container, {.what = QStringLiteral("revoke a device")},
                      [id](auto client) { return revokeDevice(client, id); });
    });
}

} // namespace tsy::sync
