// The connection status dialog: the engine's view of the connection, its services, the
// pending operations and a check now.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "engine_connection/connectivity_required.h"
#include "platform/cells/cells.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QProgressBar;
class QLabel;
class QVariantAnimation;

namespace tsy::connection {

// The settings tab that fixes a service, when there is one.
std::optional<QString> serviceSettingsRoute(const QString &service);

class ConnectionStatusDialog : public kit::Dialog {
    Q_OBJECT
public:
    ConnectionStatusDialog(cells::Container &container, QWidget *parent);
    QPushButton *checkButton() const { return check_; }
    bool checking() const { return checking_; }
    // The body of the pending operations section (for tests).
    QWidget *operationsSection() const { return operations_; }
    // The route a service button asked for when it closed the dialog.
    const std::optional<QString> &requestedRoute() const { return requestedRoute_; }

private:
    void showStatus(const engine::ConnectivityStatus &status);
    void showOperations();
    void checkConnectionNow();
    void setChecking(bool checking);
    void updateCheckIcon(int angle);

    cells::Container &container_;
    bool checking_ = false;
    QLabel *stateLabel_;
    QWidget *statusBody_;
    QWidget *operations_;
    QPushButton *check_;
    QVariantAnimation *spin_;
    std::optional<QString> requestedRoute_;
    engine::ConnectivityStatus shown_;
};

// Opens the status dialog over the window of `context`; finishes when it is closed (and,
// when a service button closed it, after going to that service's settings).
QCoro::Task<> openConnectionStatusDialog(QWidget *context, cells::Container &container);

} // namespace tsy::connection
