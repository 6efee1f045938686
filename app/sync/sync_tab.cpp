/*
 * Turns each sync status that AsyncView hands to build into a column of cards. The stages are
 * tested in order, unlinked, then unpaired, then paired, and the first two return early.
 */
#include "sync/sync_tab.h"

#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "settings/settings_tab_layout.h"
#include "sync/account_security_card.h"
#include "sync/online_account_panel.h"
#include "sync/sync_action.h"
#include "sync/sync_api.h"
#include "sync/sync_conflicts_card.h"
#include "sync/sync_devices_card.h"
#include "sync/sync_status_cards.h"

namespace tsy::sync {

SyncTab::SyncTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SyncTab"));
    markSyncScreen(this);
    view_ = new kit::AsyncView(container_, syncStatusProvider, [this](const SyncStatus &s) { return build(s); });
    kit::layout::Column{kit::layout::Grow{view_, 1}}.attachTo(this);
}

QWidget *SyncTab::build(const SyncStatus &status)
{
    if (!status.linked)
        return settings::settingsTabLayout({new OnlineAccountPanel(container_)});
    QList<QWidget *> cards{new SyncStatusCard(container_, status)};
    if (!status.paired) {
        // Returning here means the cards below, which read cells of their own, are not even
        // created before pairing.
        cards << new PairingCard(container_, status);
        return settings::settingsTabLayout(cards);
    }
    cards << new SyncDevicesCard(container_);
    // The status's count only decides whether the card exists; the card reads the conflicts
    // themselves.
    if (status.conflicts > 0)
        cards << new SyncConflictsCard(container_);
    cards << new AccountSecurityCard(container_);
    return settings::settingsTabLayout(cards);
}

} // namespace tsy::sync
