/*
 * Reads the engine's connectivity answers into plain values and words them in French or English.
 * Reading is lenient: a field that is missing or of the wrong type keeps its default, and nothing
 * is thrown for it. The label functions share one lookup, labelFrom, over tables keyed by the
 * engine's codes, and each chooses its own fallback for a code the table lacks. Status codes stay
 * strings from reading to labelling, so a code with no row here still gets through.
 */
#include "engine_connection/connectivity_status.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tsy::engine {

namespace json = boost::json;

QString toString(NetState state)
{
    switch (state) {
    case NetState::online:
        return QStringLiteral("NetState.online");
    case NetState::limited:
        return QStringLiteral("NetState.limited");
    case NetState::offline:
        return QStringLiteral("NetState.offline");
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new enumerator is not handled above.
    return {};
}

namespace {

// Keeps "absent or not a string" apart from an empty string, so that callers can leave a default
// in place instead of overwriting it.
std::optional<QString> textAt(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    if (!v || !v->is_string())
        return std::nullopt;
    const auto &s = v->get_string();
    return text::fromUtf8Text(s);
}

// Strict about the type: 1 or "true" is not a bool and reads as absent.
std::optional<bool> boolAt(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    if (!v || !v->is_bool())
        return std::nullopt;
    return v->get_bool();
}

struct LabelRow {
    const char *key, *fr, *en;
};

// The label of `key` in a table of French/English labels, none when the table lacks it.
template <std::size_t N>
std::optional<QString> labelFrom(const LabelRow (&rows)[N], const QString &key, const text::AppLocalizations &l10n)
{
    // A plain scan in which the first match wins; keys must match whole and in the same case.
    for (const auto &r : rows) {
        if (key == QLatin1String(r.key))
            return l10n.pick(r.fr, r.en);
    }
    return std::nullopt;
}

} // namespace

ServiceStatus readServiceStatus(const json::object &entry)
{
    ServiceStatus s;
    s.id = textAt(entry, "id").value_or(QString());
    // Without a state the initial "unknown" stays. That code has no row in serviceStateLabel, so
    // it is shown as "Not checked yet".
    if (auto state = textAt(entry, "state"))
        s.state = *state;
    s.configured = boolAt(entry, "configured").value_or(false);
    if (const auto *v = entry.if_contains("retry_after_seconds")) {
        if (v->is_int64())
            s.retryAfterSeconds = int(v->get_int64());
        else if (v->is_uint64())
            s.retryAfterSeconds = int(std::min<std::uint64_t>(v->get_uint64(), INT32_MAX));
        else if (v->is_double() && std::isfinite(v->get_double()))
            s.retryAfterSeconds = int(std::clamp(v->get_double(), double(INT32_MIN), double(INT32_MAX)));
    }
    return s;
}

ConnectivityStatus readConnectivityStatus(const json::value &answer)
{
    ConnectivityStatus status;
    // Set before the answer is looked at: even one that is not an object counts as loaded, with
    // state online, internetUp unset and no services.
    status.loaded = true;
    const auto *o = answer.if_object();
    if (!o)
        return status;
    const auto state = textAt(*o, "state");
    // An empty optional equals no string, so a missing or unrecognised state leaves the default,
    // online.
    if (state == QLatin1String("offline"))
        status.state = NetState::offline;
    else if (state == QLatin1String("limited"))
        status.state = NetState::limited;
    if (const auto *internet = o->if_contains("internet"); internet && internet->is_object()) {
        const auto &i = internet->get_object();
        // "up" stays optional because "not told" and "down" lead to different texts later; for the
        // portal, not told simply means no.
        status.internetUp = boolAt(i, "up");
        status.captivePortal = boolAt(i, "captive_portal").value_or(false);
        status.lastSuccessAt = textAt(i, "last_success_at");
    }
    if (const auto *services = o->if_contains("services"); services && services->is_array()) {
        for (const auto &entry : services->get_array()) {
            // An entry that is not an object is skipped without losing the ones after it.
            if (entry.is_object())
                status.services.push_back(readServiceStatus(entry.get_object()));
        }
    }
    return status;
}

std::vector<ServiceStatus> servicesForDisplay(const std::vector<ServiceStatus> &services)
{
    auto sorted = services;
    // The comparison looks at the configured flag only, so a stable sort is needed to keep the
    // engine's order within both groups: a (no), b (yes), c (no), d (yes) becomes b, d, a, c.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ServiceStatus &a, const ServiceStatus &b) { return a.configured && !b.configured; });
    return sorted;
}

QString internetTileStatus(const ConnectivityStatus &status)
{
    // The order of the tests matters. A known outage wins over a portal, and a portal wins over
    // "up", so a connection that is up behind a sign-in page is not shown as "ok". When none
    // applies, "unknown" is left.
    if (status.internetUp == false)
        return QStringLiteral("internet_unavailable");
    if (status.captivePortal)
        return QStringLiteral("captive_portal");
    if (status.internetUp == true)
        return QStringLiteral("ok");
    return QStringLiteral("unknown");
}

QString netStateLabel(NetState state, const text::AppLocalizations &l10n)
{
    switch (state) {
    case NetState::online:
        return l10n.pick("En ligne", "Online");
    case NetState::limited:
        return l10n.pick("Connexion limitée", "Limited connectivity");
    case NetState::offline:
        // Leaves the switch for the shared return, so a value outside the enumerators also reads
        // as offline.
        break;
    }
    return l10n.pick("Hors ligne", "Offline");
}

QString connectivityFeatureLabel(const QString &feature, const text::AppLocalizations &l10n)
{
    static const LabelRow rows[] = {
        {"opportunity_search_live", "Recherche de nouvelles opportunités", "Searching for new opportunities"},
        {"source_verification", "Vérification de l’annonce sur le site officiel", "Checking the listing on the official site"},
        {"ai_inference_cloud", "IA en ligne", "Online AI"},
        {"ai_inference", "IA en ligne", "Online AI"},
        {"update_check", "Recherche de mises à jour", "Checking for updates"},
        {"update_download", "Téléchargement de la mise à jour", "Downloading the update"},
        {"smtp_send", "Envoi d’e-mail", "Sending e-mail"},
        {"open_official_site", "Ouverture du site officiel", "Opening the official site"},
        {"sync", "Synchronisation", "Synchronisation"},
        {"local_model_download", "Téléchargement d’un modèle d’IA locale", "Downloading a local AI model"},
        {"autonomous_submission", "Candidatures automatiques", "Automatic applications"},
    };
    // An unknown feature gets a neutral subject, "This action", so a sentence built around it
    // still reads well.
    return labelFrom(rows, feature, l10n).value_or(l10n.pick("Cette action", "This action"));
}

// Returns none instead of a generic text because the label goes on a button;
// connectionDialogButtons leaves the button out in that case.
std::optional<QString> fallbackActionLabel(const QString &fallback, const text::AppLocalizations &l10n)
{
    static const LabelRow rows[] = {
        {"saved_results", "Voir les résultats enregistrés", "Show stored results"},
        {"cached_copy", "Consulter la copie enregistrée", "View the stored copy"},
        {"local_ollama", "Utiliser l’IA locale", "Use local AI"},
        {"templates", "Utiliser les modèles intégrés", "Use built-in templates"},
        {"installed_version", "Garder la version installée", "Keep the installed version"},
        {"assisted_mode", "Passer en mode assisté", "Switch to assisted mode"},
        {"local_documents", "Préparer les documents en local", "Prepare the documents locally"},
    };
    return labelFrom(rows, fallback, l10n);
}

QString serviceLabel(const QString &service, const text::AppLocalizations &l10n)
{
    static const LabelRow rows[] = {
        {"internet", "Internet", "Internet"},
        {"gemini", "Google Gemini", "Google Gemini"},
        {"groq", "Groq", "Groq"},
        {"ollama_cloud", "Ollama Cloud", "Ollama Cloud"},
        {"xai", "xAI Grok", "xAI Grok"},
        {"local_ollama", "IA locale (Ollama)", "Local AI (Ollama)"},
        {"sources", "Sources d’opportunités", "Opportunity sources"},
        {"github_releases", "Mises à jour (GitHub)", "Updates (GitHub)"},
        {"smtp", "Serveur d’envoi d’e-mails", "Outgoing e-mail server"},
        {"sync_server", "Serveur de synchronisation", "Sync server"},
    };
    // An unknown service is shown by its raw id, which still tells the user which one is meant.
    return labelFrom(rows, service, l10n).value_or(service);
}

QString serviceStateLabel(const QString &state, const text::AppLocalizations &l10n)
{
    static const LabelRow rows[] = {
        {"ok", "Opérationnel", "Working"},
        {"internet_unavailable", "Pas d’accès à Internet", "No Internet access"},
        {"provider_unavailable", "Service injoignable", "Service unreachable"},
        {"rate_limited", "Trop de requêtes, patientez", "Too many requests, please wait"},
        {"provider_quota_exhausted", "Quota du fournisseur épuisé", "Provider quota exhausted"},
        {"account_billing_error", "Problème de facturation du compte du fournisseur", "Provider account billing problem"},
        {"auth_failed", "Identifiants refusés", "Credentials rejected"},
        {"config_missing", "Non configuré", "Not configured"},
        {"timeout", "Délai de réponse dépassé", "Response timed out"},
        {"local_runtime_missing", "Non installé", "Not installed"},
        {"local_runtime_stopped", "Installé mais arrêté", "Installed but not running"},
        {"captive_portal", "Portail de connexion détecté", "Sign-in portal detected"},
    };
    // Also the way the default state "unknown" gets its text, as it has no row above.
    return labelFrom(rows, state, l10n).value_or(l10n.pick("Pas encore vérifié", "Not checked yet"));
}

QString serviceSubtitle(const ServiceStatus &service, const text::AppLocalizations &l10n)
{
    QString subtitle = serviceStateLabel(service.state, l10n);
    // Tests whether a delay was given, not whether it is positive, so 0 is shown too. State
    // "rate_limited" with 30 gives "Too many requests, please wait · Try again in 30 s."
    if (service.retryAfterSeconds) {
        subtitle += QStringLiteral(" · ")
                    + l10n.pick(QStringLiteral("Réessayez dans %1 s."), QStringLiteral("Try again in %1 s."))
                          .arg(*service.retryAfterSeconds);
    }
    return subtitle;
}

} // namespace tsy::engine
