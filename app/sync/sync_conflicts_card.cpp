/*
 * Shows one framed entry per conflict and sends the user's choice, "local" or "remote", to the
 * engine. A value of the watched cell first sets failure_, then show() stores the conflicts and
 * rebuilds the whole list from them, with the failure last. A language change goes through the
 * same show() with the stored conflicts, so both paths give the same list. A click reaches
 * resolve(), which hands the conflict's id and the choice to runSyncAction; the list itself is not
 * touched there and changes when the cell gives a new value.
 */
#include "sync/sync_conflicts_card.h"

#include "kit/format/isolate.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "kit/widgets/buttons.h"
#include "kit/widgets/card.h"
#include "kit/widgets/display.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/text/text.h"
#include "sync/sync_action.h"
#include "sync/sync_card_list.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::sync {

SyncConflictsCard::SyncConflictsCard(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SyncConflictsCard"));
    // listCard also fills list_, which show() uses, so this comes before the two callbacks below
    // are registered.
    card_ = listCard(list_, kit::Spacing::field);
    kit::layout::Column{card_}.attachTo(this);
    cells::watch(this, container_, syncConflictsProvider, [this](const cells::AsyncValue<kit::ItemReads<SyncConflict>> &value) {
        // Set before show(), which reads it to end the list. An error still held while the cell
        // loads again counts as none, so the old failure leaves the card during a retry.
        failure_ = value.hasError() && !value.isLoading() ? value.error() : nullptr;
        show(value.hasData() ? value.value() : kit::ItemReads<SyncConflict>{});
    });
    text::onLanguageChanged(this, [this] {
        card_->setTitle(text::tx("Conflits à résoudre", "Conflicts to resolve"));
        card_->setSubtitle(text::tx("Le même texte a été modifié sur deux appareils. Choisissez la version à garder ; elle "
                                    "sera envoyée partout.",
                                    "The same text was changed on two devices. Choose the version to keep; it will be "
                                    "sent everywhere."));
        // The texts of the entries are fixed when they are built, so a new language needs a full
        // rebuild.
        show(conflicts_);
    });
}

void SyncConflictsCard::show(const kit::ItemReads<SyncConflict> &conflicts)
{
    using namespace kit::layout;
    // Kept for the rebuild on a language change. In that case the argument is conflicts_ itself
    // and this is a self-assignment.
    conflicts_ = conflicts;
    clearList(list_);
    kit::eachRow(list_, conflicts_, [this](const SyncConflict &conflict, int) {
        auto *frame = new QFrame;
        kit::markCard(frame);
        frame->setObjectName(QStringLiteral("syncConflict"));
        auto *heading = kit::styledLabel(kit::isolate(conflict.kind) + text::tx(" · champ « ", " · field “") + kit::isolate(conflict.field)
                                             + text::tx(" » modifié sur deux appareils", "” changed on two devices"),
                                         &kit::TextStyles::titleSmall);
        auto *keep = kit::makeButton(kit::ButtonWeight::secondary);
        keep->setObjectName(QStringLiteral("keepLocal"));
        keep->setText(text::tx("Garder la version de cet appareil", "Keep this device's version"));
        // A name is read out, not laid out: it holds no isolates.
        const QString item = conflict.kind + QStringLiteral(" · ") + conflict.field;
        keep->setAccessibleName(text::tx("Garder la version de cet appareil : %1", "Keep this device's version: %1").arg(item));
        // The click comes after this callback has returned, so the lambda holds a copy of the id
        // and not a reference to the conflict.
        const auto id = conflict.id;
        connect(keep, &QPushButton::clicked, this, [this, id, keep] { resolve(id, QStringLiteral("local"), keep); });
        auto *column = Column{heading}.spacing(Gap::item).padding({16, 16, 16, 16}).attachTo(frame);
        auto *buttons = Row{Stretch{}, keep}.spacing(Gap::item).build();
        // With a reason the entry explains why the item was not applied and offers "keep" alone:
        // no values side by side and no "take" button. Without one, both values share the width
        // equally and "take" is added after "keep".
        if (conflict.reason) {
            column->addWidget(kit::styledLabel(text::tx("Élément non appliqué sur cet appareil (", "Item not applied on this device (")
                                                   + kit::isolate(*conflict.reason) + QStringLiteral(")."),
                                               &kit::TextStyles::bodyMedium));
        } else {
            auto *local = new kit::LabelledValue(text::tx("Cet appareil", "This device"), conflict.localValue);
            auto *remote = new kit::LabelledValue(text::tx("Autre appareil", "Other device"), conflict.remoteValue);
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
    // Added after the rows, so what could be read stays above it. Retry captures the container and
    // not the card, and invalidating the provider is what asks for a new read.
    addReadFailure(list_, failure_, [c = &container_] { c->invalidate(syncConflictsProvider); });
}

void SyncConflictsCard::resolve(std::optional<std::int64_t> id, QString choice, QPushButton *button)
{
    // The id is passed on as received, even when it is empty. The clicked button goes along in the
    // options, while id and choice are copied into the action.
    runSyncAction(this, container_, {.what = QStringLiteral("resolve a conflict"), .buttons = {button}},
                  [id, choice](auto client) { return resolveConflict(client, id, choice); });
}

} // namespace tsy::sync
