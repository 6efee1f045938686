/*
 * Turns an engine refusal into what the user sees and may do about it. ConnectionRefusal::from
 * reads the refusal's extra once, and the title, text, short message and button functions work
 * from that value alone. The throttle is the one piece with state: the times it keeps per feature
 * decide between the full dialog and the short message. After an answer, readQueuedOperation feeds
 * queuedMessage, and checkResultMessage words a fresh connectivity status.
 */
#include "engine_connection/connectivity_required.h"
#include "platform/text/text.h"

#include <boost/json.hpp>

namespace tsy::engine {

namespace json = boost::json;

namespace {
// A missing key and a value of another type both give an empty string, which the label tables then
// treat like an unknown key.
QString textOf(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    if (!v || !v->is_string())
        return {};
    return text::fromUtf8Text(v->get_string());
}
} // namespace

ConnectionRefusal ConnectionRefusal::from(const QString &code, const json::object &extra)
{
    ConnectionRefusal r;
    // No code is rejected here: whatever is not "connection_required" becomes a service refusal,
    // so callers have to sort out other errors first.
    r.needsInternet = code == QLatin1String("connection_required");
    r.feature = textOf(extra, "feature");
    r.service = textOf(extra, "service");
    r.serviceState = textOf(extra, "service_state");
    r.fallback = textOf(extra, "fallback");
    // The two flags lean opposite ways. Queueing needs an explicit true, while retrying is lost
    // only on an explicit false, so an empty extra gives queueable = false and retryable = true. A
    // string such as "false" is no bool and changes neither default.
    const auto *queueable = extra.if_contains("queueable");
    r.queueable = queueable && queueable->is_bool() && queueable->get_bool();
    const auto *retryable = extra.if_contains("retryable");
    r.retryable = !(retryable && retryable->is_bool() && !retryable->get_bool());
    return r;
}

bool ConnectivityDialogThrottle::claimDialog(const QString &feature)
{
    const auto now = clock_();
    const auto it = shownAt_.find(feature);
    // A refused claim leaves the recorded time alone, so repeated refusals do not prolong the
    // quiet period: 299 s after the last dialog the answer is false, at exactly 300 s the dialog
    // is due again.
    if (it != shownAt_.end() && now - it->second < kQuietPeriod)
        return false;
    shownAt_[feature] = now;
    return true;
}

ConnectivityDialogThrottle &ConnectivityDialogThrottle::instance()
{
    static ConnectivityDialogThrottle throttle;
    return throttle;
}

std::vector<ConnectionDialogButton> connectionDialogButtons(const ConnectionRefusal &refusal, bool hasQueueAction,
                                                            bool hasLocalAction, const text::AppLocalizations &l10n)
{
    std::vector<ConnectionDialogButton> buttons;
    buttons.push_back({ConnectionAnswer::cancel, l10n.pick("Annuler", "Cancel"), ConnectionDialogButton::text});
    buttons.push_back({ConnectionAnswer::check, l10n.pick("Vérifier la connexion", "Check connection"),
                       ConnectionDialogButton::text});
    // Both sides must agree: the caller has to supply a queue action and the engine has to accept
    // queueing this operation.
    if (hasQueueAction && refusal.queueable)
        buttons.push_back({ConnectionAnswer::queue, l10n.pick("Lancer au retour de la connexion", "Run when back online"),
                           ConnectionDialogButton::text});
    if (hasLocalAction) {
        // A fallback code without a label drops the button even when the caller has a local
        // action, since there would be nothing to write on it.
        if (auto label = fallbackActionLabel(refusal.fallback, l10n))
            buttons.push_back({ConnectionAnswer::local, *label, ConnectionDialogButton::outlined});
    }
    if (refusal.retryable)
        buttons.push_back({ConnectionAnswer::retry, l10n.pick("Réessayer", "Retry"), ConnectionDialogButton::filled});
    return buttons;
}

QString connectionDialogTitle(const ConnectionRefusal &refusal, const text::AppLocalizations &l10n)
{
    return connectionShortMessage(refusal, l10n);
}

QString connectionShortMessage(const ConnectionRefusal &refusal, const text::AppLocalizations &l10n)
{
    return refusal.needsInternet ? l10n.pick("Connexion Internet requise", "Internet connection required")
                                 : l10n.pick("Service indisponible", "Service unavailable");
}

QString connectionDialogText(const ConnectionRefusal &refusal, const text::AppLocalizations &l10n)
{
    if (refusal.needsInternet) {
        return l10n.pick("Cette fonctionnalité nécessite une connexion Internet pour communiquer avec les services "
                         "externes.\n\nVeuillez vous connecter à Internet puis réessayer.\n\nVos données locales "
                         "restent accessibles.",
                         "This feature needs an Internet connection to communicate with external services.\n\nPlease "
                         "connect to the Internet and try again.\n\nYour locally stored data remains accessible.");
    }
    // The sentence is put together from labels: service "smtp" in state "timeout" reads "Outgoing
    // e-mail server cannot be used right now: Response timed out."
    return serviceLabel(refusal.service, l10n)
           + l10n.pick(" ne peut pas être utilisé pour le moment : ", " cannot be used right now: ")
           + serviceStateLabel(refusal.serviceState, l10n)
           + l10n.pick(".\n\nVotre connexion Internet fonctionne et vos données locales restent accessibles.",
                       ".\n\nYour Internet connection works and your local data remains accessible.");
}

QueuedOperation readQueuedOperation(const json::value &answer)
{
    // An answer that is not an object reads as not deduplicated, so the user is told that the
    // operation was scheduled.
    const auto *o = answer.if_object();
    const auto *dedup = o ? o->if_contains("deduplicated") : nullptr;
    return {.deduplicated = dedup && dedup->is_bool() && dedup->get_bool()};
}

QString queuedMessage(const QueuedOperation &queued, const text::AppLocalizations &l10n)
{
    if (queued.deduplicated)
        return l10n.pick("Cette opération est déjà programmée.", "This operation is already scheduled.");
    return l10n.pick("C’est programmé : l’opération s’exécutera automatiquement au retour de la connexion.",
                     "Scheduled: the operation will run automatically when the connection is back.");
}

QString checkResultMessage(const ConnectivityStatus &status, const text::AppLocalizations &l10n)
{
    // internetUp is optional, and an unset value does not equal false: only a known outage says
    // "Still offline.", an unknown one falls back to the state's label.
    if (status.internetUp == false)
        return l10n.pick("Toujours hors ligne.", "Still offline.");
    return netStateLabel(status.state, l10n);
}

} // namespace tsy::engine
