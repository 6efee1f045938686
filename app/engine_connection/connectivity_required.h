// The decisions behind the connection-required handling, apart from the dialogs that show
// them: when the dialog may be shown again for a feature, which buttons it offers, and the
// messages that follow an answer.
#pragma once

#include "engine_connection/connectivity_status.h"
#include "engine_connection/queued_operation.h"
#include "platform/text/text.h"

#include <QString>

#include <boost/json/object.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tsy::engine {

// What an "connection_required" / "service_unavailable" refusal carried in its extra.
struct ConnectionRefusal {
    bool needsInternet = true; // "connection_required"; false for "service_unavailable"
    QString feature;
    QString service;
    QString serviceState;
    QString fallback;
    bool queueable = false;
    bool retryable = true;

    static ConnectionRefusal from(const QString &code, const boost::json::object &extra);
};

// Remembers, per feature, when the connection-required dialog was last shown, so that a
// feature refused again within five minutes only gets a short message. One per process.
class ConnectivityDialogThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kQuietPeriod{300};

    explicit ConnectivityDialogThrottle(Clock clock = [] { return std::chrono::steady_clock::now(); })
        : clock_(std::move(clock))
    {
    }

    // True when the dialog is due for the feature; it is then recorded as shown now.
    bool claimDialog(const QString &feature);
    // After "retry": the next refusal of the feature shows the dialog at once.
    void forget(const QString &feature) { shownAt_.erase(feature); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    static ConnectivityDialogThrottle &instance();

private:
    Clock clock_;
    std::map<QString, std::chrono::steady_clock::time_point> shownAt_;
};

enum class ConnectionAnswer { cancel, check, queue, local, retry };

struct ConnectionDialogButton {
    ConnectionAnswer answer;
    QString label;
    enum Style { text, outlined, filled } style;
};

// The buttons of the connection-required dialog, in order.
std::vector<ConnectionDialogButton> connectionDialogButtons(const ConnectionRefusal &refusal, bool hasQueueAction,
                                                            bool hasLocalAction, const text::AppLocalizations &l10n);

QString connectionDialogTitle(const ConnectionRefusal &refusal, const text::AppLocalizations &l10n);
QString connectionDialogText(const ConnectionRefusal &refusal, const text::AppLocalizations &l10n);
// "Internet connection required" or "Service unavailable": the short message of a throttled refusal.
QString connectionShortMessage(const ConnectionRefusal &refusal, const text::AppLocalizations &l10n);
// The answer of POST /operations: "deduplicated" only when it is true.
QueuedOperation readQueuedOperation(const boost::json::value &answer);
// After a queued operation: whether the engine merged it with one already waiting.
QString queuedMessage(const QueuedOperation &queued, const text::AppLocalizations &l10n);
// After "check": "Still offline." when the Internet is down, else the state's label.
QString checkResultMessage(const ConnectivityStatus &status, const text::AppLocalizations &l10n);

} // namespace tsy::engine
