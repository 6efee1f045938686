// One row of the background operations list (in the connection status dialog):
// icon, kind label, state label, and Cancel while the operation can still be cancelled.
#pragma once

#include "engine_connection/operations.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QPushButton>
#include <QWidget>

class QLabel;

namespace tsy::connection {

// "Recherche différée : « <text> »" / "Deferred search: “<text>”", … ; other kinds "Notification".
QString operationKindLabel(const text::AppLocalizations &l, const engine::BackgroundOperation &operation);
// "En cours" / "Running", … ; unknown states and "pending" read "En attente de connexion" / "Waiting for connection".
QString operationStateLabel(const text::AppLocalizations &l, const QString &state);
// Only "pending" and "requires_user_action" can be cancelled.
bool operationCancellable(const QString &state);

class OperationTile : public QWidget {
    Q_OBJECT
public:
    OperationTile(cells::Container &container, engine::BackgroundOperation operation, QWidget *parent = nullptr);

    const engine::BackgroundOperation &operation() const { return operation_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *stateLabel() const { return state_; }
    // Null when the state cannot be cancelled.
    QPushButton *cancelButton() const { return cancel_; }

private:
    cells::Container &container_;
    engine::BackgroundOperation operation_;
    QLabel *title_;
    QLabel *state_;
    QPushButton *cancel_ = nullptr;
};

} // namespace tsy::connection
