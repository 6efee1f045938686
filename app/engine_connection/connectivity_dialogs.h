// The connection status dialog, the connection-required dialog, and the one handler
// that screens call when the engine refuses work for want of a connection.
#pragma once

#include "engine_connection/connectivity_required.h"
#include "platform/cells/cells.h"

#include <QDialog>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QVBoxLayout;
class QProgressBar;
class QLabel;
class QVariantAnimation;

namespace tsy::engine {

class ConnectionStatusDialog : public QDialog {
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
    void showStatus(const ConnectivityStatus &status);
    void showOperations();
    QCoro::Task<> checkConnectionNow();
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
    ConnectivityStatus shown_;
};

// Opens the status dialog over the window of `context`; finishes when it is closed (and,
// when a service button closed it, after going to that service's settings).
QCoro::Task<> openConnectionStatusDialog(QWidget *context, cells::Container &container);

class ConnectionRequiredDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionRequiredDialog(const ConnectionRefusal &refusal, bool hasQueueAction, bool hasLocalAction, QWidget *parent);
    std::optional<ConnectionAnswer> answer() const { return answer_; }
    std::vector<QPushButton *> buttons() const { return buttons_; }

private:
    std::optional<ConnectionAnswer> answer_;
    std::vector<QPushButton *> buttons_;
};

struct ConnectivityActions {
    std::function<QCoro::Task<>()> retry;
    std::function<QCoro::Task<>()> localFallback;                    // optional
    std::function<QCoro::Task<boost::json::object>()> queue;         // optional: POST /operations
};

// For a "connection_required" or "service_unavailable" refusal: explains it (the dialog, or
// within five minutes of the last dialog for the same feature only a short message) and
// carries out the user's answer. False, doing nothing, for any other error. `screen` is the
// calling screen; once it is gone, the answer is not acted upon.
QCoro::Task<bool> handleConnectivityError(QWidget *screen, cells::Container &container, std::exception_ptr error,
                                          ConnectivityActions actions);

} // namespace tsy::engine
