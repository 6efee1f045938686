// The connection-required dialog, and the one handler that screens call when the
// engine refuses work for want of a connection.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "engine_connection/connectivity_required.h"
#include "platform/cells/cells.h"
#include "kit/actions/screen_action.h"

#include <QDialog>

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

namespace tsy::connection {

class ConnectionRequiredDialog : public kit::Dialog {
    Q_OBJECT
public:
    ConnectionRequiredDialog(const engine::ConnectionRefusal &refusal, bool hasQueueAction, bool hasLocalAction, QWidget *parent);
    std::optional<engine::ConnectionAnswer> answer() const { return answer_; }
    std::vector<QPushButton *> buttons() const { return buttons_; }

private:
    std::optional<engine::ConnectionAnswer> answer_;
    std::vector<QPushButton *> buttons_;
};

// What the screen offers besides cancelling: the kit's runner fills it for its actions.
using ConnectivityActions = kit::ConnectivityFallbacks;

// For a "connection_required" or "service_unavailable" refusal: explains it (the dialog, or
// within five minutes of the last dialog for the same feature only a short message) and
// carries out the user's answer. False, doing nothing, for any other error. `screen` is the
// calling screen; once it is gone, the answer is not acted upon.
QCoro::Task<bool> handleConnectivityError(QWidget *screen, cells::Container &container, std::exception_ptr error,
                                          ConnectivityActions actions);

} // namespace tsy::connection
