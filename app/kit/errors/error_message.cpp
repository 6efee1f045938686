/*
 * Turns failures of several kinds into the text a user reads and the line the log keeps. withError
 * rethrows an exception_ptr and sorts it into a Described: a thrown text, an ApiException or
 * something else. textOf returns a thrown text unchanged, sends an ApiException through apiText
 * and gives the generic sentence for the rest. apiText looks up the code in the catalogue, falls
 * back on the status and adds the field concerned. The errorMessage overloads log before they
 * return; errorText and errorPanelTexts write no log line, which logShownError can do separately.
 */
#include "kit/errors/error_message.h"

#include "engine_connection/api_exception.h"
#include "kit/format/labelled.h"
#include "platform/logging/logging.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

namespace tsy::kit {

namespace {

using engine::ApiException;

// Holds bare pointers, so both texts must outlive the catalogue that copies the pair; string
// literals do.
struct Pair {
    const char *fr;
    const char *en;
};

// Pairs used under several codes are named once, so that invalid_credentials and
// sync_invalid_credentials, for instance, cannot drift apart in wording.
const Pair kWrongCredentials{"Adresse ou mot de passe incorrect.", "Wrong e-mail or password."};
const Pair kTooManyFailed{"Trop de tentatives échouées. Patientez avant de réessayer.",
                          "Too many failed attempts. Please wait before trying again."};
const Pair kEmailTaken{"Un profil utilise déjà cette adresse sur cet ordinateur.",
                       "A profile already uses this e-mail on this computer."};
const Pair kSessionLocked{"Votre session est verrouillée.", "Your session is locked."};
const Pair kSupportFields{"Renseignez le type, votre nom, un objet et une description (10 caractères au moins).",
                          "Fill in the type, your name, a subject and a description (at least 10 characters)."};
const Pair kFileType{"Ce type de fichier n\u2019est pas accepté, ou le fichier ne correspond pas à son extension.",
                     "This file type is not accepted, or the file does not match its extension."};

const Pair kInvalidFields{"Certains champs sont invalides.", "Some fields are invalid."};
// A refusal whose code has no text of its own: said in the active language, the engine's
// words kept for the details.
const Pair kRefused{"Le moteur local a refusé cette action.", "The local engine refused this action."};

// Texts by the engine's error code, matched exactly and with case. A code missing here is not a
// failure: apiText then chooses by status.
const std::unordered_map<std::string, Pair> &catalogue()
{
    // Built on the first call and kept until the program ends, so references into it stay valid. A
    // code listed twice would silently keep just one of its texts.
    static const std::unordered_map<std::string, Pair> table{
        {"invalid_credentials", kWrongCredentials},
        {"account_locked", kTooManyFailed},
        {"email_taken", kEmailTaken},
        {"password_policy",
         {"Mot de passe trop faible : 12 caractères minimum, non présent dans la liste des mots de passe compromis.",
          "Password too weak: at least 12 characters and not in the compromised-password list."}},
        {"password_mismatch", {"Les mots de passe ne correspondent pas.", "Passwords do not match."}},
        {"terms_not_accepted", {"Vous devez accepter les conditions d'utilisation.", "You must accept the terms of use."}},
        {"invalid_recovery", {"Phrase de récupération incorrecte.", "Wrong recovery phrase."}},
        {"session_locked", kSessionLocked},
        {"invalid_session", kSessionLocked},
        {"not_authenticated", kSessionLocked},
        {"engine_unreachable",
         {"Le moteur local ne répond pas. Il redémarre peut-être.", "The local engine is not responding. It may be restarting."}},
        {"malformed_response",
         {"La réponse du moteur local est illisible. Réessayez ; si le problème persiste, exportez les journaux depuis "
          "Paramètres \u203A Maintenance.",
          "The local engine's answer could not be read. Try again; if it keeps happening, export the logs from "
          "Settings \u203A Maintenance."}},
        {"validation_failed", kInvalidFields},
        {"not_found", {"Élément introuvable.", "Item not found."}},
        {"profile_corrupted",
         {"Le profil ne peut pas être déchiffré. Restaurez une sauvegarde.", "The profile cannot be decrypted. Restore a backup."}},
        {"upstream_unavailable",
         {"Le service externe est indisponible pour le moment.", "The external service is unavailable right now."}},
        {"sync_invalid_credentials", kWrongCredentials},
        {"sync_account_locked", kTooManyFailed},
        {"sync_email_taken", kEmailTaken},
        {"sync_email_not_verified",
         {"Confirmez d'abord votre adresse avec le code reçu par e-mail.",
          "Confirm your address first with the code you received by e-mail."}},
        {"sync_totp_required",
         {"Saisissez le code de votre application d'authentification.", "Enter the code from your authenticator app."}},
        {"sync_totp_invalid", {"Code de double authentification incorrect.", "Wrong two-factor code."}},
        {"sync_token_invalid", {"Code invalide ou expiré.", "Invalid or expired code."}},
        {"sync_unreachable",
         {"Serveur de synchronisation injoignable. Vos modifications seront envoyées plus tard.",
          "Sync server unreachable. Your changes will be sent later."}},
        {"sync_url_insecure", {"Le serveur doit utiliser HTTPS.", "The server must use HTTPS."}},
        {"sync_url_invalid", {"Adresse de serveur invalide.", "Invalid server address."}},
        {"sync_pairing_code_mismatch",
         {"Le code ne correspond pas à l'appareil en attente. Vérifiez le code affiché sur le nouvel appareil.",
          "The code does not match the waiting device. Check the code shown on the new device."}},
        {"sync_invite_invalid",
         {"Invitation invalide, expirée ou déjà utilisée.", "Invitation invalid, expired or already used."}},
        {"sync_invite_other_email",
         {"Cette invitation est destinée à une autre adresse.", "This invitation is for another address."}},
        {"sync_last_owner",
         {"Une organisation doit garder au moins un propriétaire.", "An organisation must keep at least one owner."}},
        {"sync_quota_exceeded", {"Espace du compte en ligne épuisé.", "Online account storage is full."}},
        {"sync_registration_closed",
         {"Ce serveur n'accepte pas de nouveaux comptes.", "This server does not accept new accounts."}},
        {"sync_rate_limited", {"Trop de tentatives. Réessayez dans une minute.", "Too many attempts. Try again in a minute."}},
        {"support_category_invalid", kSupportFields},
        {"support_org_type_invalid", kSupportFields},
        {"support_fields_required", kSupportFields},
        {"support_email_invalid",
         {"Saisissez une adresse e-mail de contact valide.", "Enter a valid contact e-mail address."}},
        {"support_attachment_type", kFileType},
        {"file_type_mismatch", kFileType},
        {"file_empty", kFileType},
        {"support_attachment_limit",
         {"Trop de pièces jointes ou trop volumineuses (5 fichiers, 10 Mo au total).",
          "Too many or too large attachments (5 files, 10 MB in total)."}},
        {"support_address_missing",
         {"Cette version n\u2019a pas d\u2019adresse de support configurée.", "This build has no support address configured."}},
        {"support_request_sent",
         {"Cette demande a déjà été envoyée et ne peut plus être modifiée.",
          "This request was already sent and can no longer be edited."}},
        {"contact_email_invalid",
         {"Saisissez une adresse e-mail valide pour le contact.", "Enter a valid e-mail address for the contact."}},
        {"contact_phone_invalid",
         {"Saisissez un numéro de téléphone valide pour le contact.", "Enter a valid phone number for the contact."}},
        {"connection_required", {"Connexion Internet requise", "Internet connection required"}},
        // A write the runner gave up on: the engine answers nothing for it, though it may be up.
        {"engine_timeout",
         {"Le moteur local n\u2019a pas répondu à temps. Réessayez.", "The local engine did not answer in time. Try again."}},
        {"provider_timeout", {"Le fournisseur n'a pas répondu à temps.", "The provider did not answer in time."}},
        {"validation_error", kInvalidFields},
        {"invalid_request", kInvalidFields},
        {"conflict",
         {"Cette action n\u2019est pas possible dans l\u2019état actuel.", "This action is not possible in the current state."}},
        {"unsupported_file_type", kFileType},
        {"invalid_format", kInvalidFields},
        {"bad_request", kInvalidFields},
        {"invalid_transition",
         {"Ce changement de statut n\u2019est pas possible.", "This status change is not possible."}},
        {"engine_busy",
         {"Le moteur local est occupé. Réessayez dans un instant.", "The local engine is busy. Try again in a moment."}},
        {"sync_not_linked", {"Cet appareil n'est lié à aucun compte en ligne.", "This device is not linked to an online account."}},
        {"sync_not_paired", {"Cet appareil n'est pas encore couplé.", "This device is not paired yet."}},
        {"run_not_active", {"Cette recherche n'est plus en cours.", "This search is no longer running."}},
        {"run_not_cancelled", {"Cette recherche n'a pas été annulée.", "This search was not cancelled."}},
        {"smtp_test_failed",
         {"Le serveur d'e-mail a refusé la connexion. Vérifiez le serveur, le port, l'identifiant et le mot de passe.",
          "The mail server refused the connection. Check the server, the port, the user name and the password."}},
        {"smtp_not_configured", {"Aucun compte d'envoi n'est enregistré.", "No sending account is stored."}},
        {"automation_not_ready",
         {"Une condition du mode autonome n'est pas remplie.", "A requirement of autonomous mode is not met."}},
        {"ai_unavailable", {"Aucun fournisseur d'IA n'est activé.", "No AI provider is turned on."}},
        {"ai_disabled",
         {"L\u2019IA est désactivée. Activez-la dans Paramètres › IA.", "AI is turned off. Turn it on in Settings › AI."}},
        {"ai_consent_required",
         {"Le fournisseur d'IA a besoin de votre accord.", "The AI provider needs your consent."}},
        {"service_unavailable", {"Service indisponible", "Service unavailable"}},
    };
    return table;
}

// The catalogue's text for the exception's code, when it has one.
std::optional<QString> catalogueText(const text::AppLocalizations &l, const ApiException &e)
{
    const auto it = catalogue().find(e.code().toStdString());
    if (it != catalogue().end()) {
        // Only this code can name the wait; sync_account_locked has the same fixed text but never
        // gets the seconds. When the value is absent, not a number or not finite, control falls
        // through to the fixed text.
        if (e.code() == QLatin1String("account_locked")) {
            const auto *seconds = e.extra().if_contains("retry_after_seconds");
            if (seconds && seconds->is_number()) {
                // Converting to double takes JSON integers and fractions alike, so 30 and 30.0
                // both read "30".
                const double value = seconds->to_number<double>();
                if (std::isfinite(value)) {
                    // Digits of the whole part, for any size (a cast would overflow past 2^63).
                    QString n = QString::number(std::trunc(value), 'f', 0);
                    // A value such as -0.4 truncates to minus zero, which prints as "-0". Other
                    // values need no repair: 59.9 prints as "59".
                    if (n == QLatin1String("-0"))
                        n = QStringLiteral("0");
                    return l.pick(QStringLiteral("Trop de tentatives. Réessayez dans %1 s.").arg(n),
                                  QStringLiteral("Too many attempts. Try again in %1 s.").arg(n));
                }
            }
        }
        return l.pick(it->second.fr, it->second.en);
    }
    return std::nullopt;
}

// An answer of the engine that refuses the request (a 4xx status).
bool isRefusal(const ApiException &e) { return e.status() && *e.status() >= 400 && *e.status() < 500; }

// The field a refusal names: "field", else the last name of the first entry's "loc" in
// "errors" (["body", "url"] names "url").
std::optional<QString> namedField(const ApiException &e)
{
    // A direct "field" wins when it is a non-empty string; otherwise the list of errors is
    // searched.
    const auto &extra = e.extra();
    if (const auto *field = extra.if_contains("field"); field && field->is_string() && !field->get_string().empty())
        return QString::fromUtf8(field->get_string().data(), qsizetype(field->get_string().size()));
    // Entries with no usable "loc" are passed over, so the name can come from a later entry than
    // the first.
    for (const auto &entry : e.errors()) {
        const auto *loc = entry.is_object() ? entry.get_object().if_contains("loc") : nullptr;
        if (!loc || !loc->is_array())
            continue;
        // Walking from the end finds the innermost name: ["body", "contacts", 0, "email"] gives
        // "email", and ["body", "tags", 2] gives "tags", since an index is not a string. "body" is
        // skipped because it names the request's body and not a field; a "loc" with nothing else
        // moves on to the next entry.
        for (auto it = loc->get_array().rbegin(); it != loc->get_array().rend(); ++it)
            if (it->is_string() && !it->get_string().empty() && it->get_string() != "body")
                return QString::fromUtf8(it->get_string().data(), qsizetype(it->get_string().size()));
    }
    return std::nullopt;
}

// The field's name as the form shows it; its key in words when the form has none.
QString fieldName(const QString &key, const FieldLabel &label)
{
    // An absent label function and one that returns blank text end the same way: the key is shown
    // with spaces, so "due_date" becomes "due date".
    QString shown = label ? label(key) : QString();
    if (shown.trimmed().isEmpty()) {
        shown = key;
        shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    }
    return shown;
}

// Chooses the sentence in a fixed order. A code in the catalogue uses its text whatever the
// status; an unknown code with status 409 gets kRefused; an unknown code with status 500, or with
// no status, gets the generic sentence and returns at once, without naming a field.
QString apiText(const text::AppLocalizations &l, const ApiException &e, const FieldLabel &label = {})
{
    QString text;
    if (auto known = catalogueText(l, e))
        text = *known;
    else if (isRefusal(e))
        text = l.pick(kRefused.fr, kRefused.en);
    else
        return genericErrorText(l);
    // Added to a catalogue text and to kRefused alike. A validation_failed whose "loc" is ["body",
    // "url"] thus reads as the invalid-fields sentence followed by one that names url, or what
    // label calls it.
    if (const auto field = namedField(e))
        text += QLatin1Char(' ')
                + labelled(l, l.pick("Champ concerné", "Field concerned"), fieldName(*field, label)) + QLatin1Char('.');
    return text;
}

// What a thrown value says, for the log and for thrown texts.
struct Described {
    std::optional<QString> thrownText; // the error was a text: shown as it is
    const ApiException *api = nullptr;
    QString forLog;
};

// Calls f inside the catch handler, while the exception is certain to be alive. Described::api
// points into that exception, so f must return what it needs by value and never keep the pointer.
// An exception thrown by f itself leaves withError, as the handlers beside it do not catch it.
template <class F>
auto withError(std::exception_ptr error, F &&f)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered first. The user
    // then gets the generic sentence and the log says "no error".
    if (!error)
        return f(Described{{}, nullptr, QStringLiteral("no error")});
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. The order of the
        // handlers matters: ApiException is also a std::exception, so it must be tried before the
        // general case or its code, status and detail would be lost.
        std::rethrow_exception(error);
    } catch (const QString &s) {
        return f(Described{s, nullptr, s});
    } catch (const char *s) {
        return f(Described{QString::fromUtf8(s), nullptr, QString::fromUtf8(s)});
    } catch (const std::string &s) {
        return f(Described{QString::fromStdString(s), nullptr, QString::fromStdString(s)});
    } catch (const ApiException &e) {
        return f(Described{{}, &e, {}});
    } catch (const std::exception &e) {
        // what() goes to the log only, because thrownText stays empty and textOf then gives the
        // generic sentence. A thrown string, by contrast, is both shown and logged.
        return f(Described{{}, nullptr, QString::fromUtf8(e.what())});
    } catch (...) {
        return f(Described{{}, nullptr, QStringLiteral("unknown error")});
    }
}

// At most one of thrownText and api is set, so the order of the tests decides nothing today. label
// matters only for an ApiException, the one kind that can name a field.
QString textOf(const text::AppLocalizations &l, const Described &d, const FieldLabel &label = {})
{
    if (d.thrownText)
        return *d.thrownText;
    if (d.api)
        return apiText(l, *d.api, label);
    return genericErrorText(l);
}

void logShown(const Described &d)
{
    // Created on the first error logged and shared by later calls.
    static const log::Logger logger(QStringLiteral("errors"));
    if (d.api) {
        // The three values are filled in by a single arg call, so a "%1" or "%2" inside the
        // engine's detail is kept as text and not replaced. A missing status or detail is written
        // as "null".
        logger.warning(QStringLiteral("shown to the user: code=%1 status=%2 detail=%3")
                           .arg(d.api->code(),
                                d.api->status() ? QString::number(*d.api->status()) : QStringLiteral("null"),
                                d.api->detail().value_or(QStringLiteral("null"))));
    } else {
        logger.warning(QStringLiteral("shown to the user: %1").arg(d.forLog));
    }
}

} // namespace

// Says nothing of the cause, which is why it sends the user to the logs.
QString genericErrorText(const text::AppLocalizations &l)
{
    return l.pick("Une erreur inattendue est survenue. Réessayez ; si le problème persiste, exportez les journaux "
                  "depuis Paramètres \u203A Maintenance.",
                  "Something unexpected went wrong. Try again; if it keeps happening, export the logs from "
                  "Settings \u203A Maintenance.");
}

// Gives a panel its message and, apart from it, the engine's own words. The lambda captures by
// reference, which is sound because withError runs it before returning.
ErrorTexts errorPanelTexts(const text::AppLocalizations &l, std::exception_ptr error, FieldLabel label)
{
    return withError(std::move(error), [&](const Described &d) {
        // Only an ApiException has a detail to offer. For the others the second text is empty, and
        // what() of an ordinary exception appears in neither text.
        if (!d.api)
            return ErrorTexts{textOf(l, d), {}};
        // The engine's own words when it answered: a code of our catalogue says it in the
        // user's language, and what the engine said stays at hand for whoever reports it.
        const bool known = catalogueText(l, *d.api).has_value();
        // The detail is dropped in one case: a code in the catalogue without a 4xx status. A known
        // code with 422 keeps it, an unknown code with 500 keeps it beside the generic sentence,
        // and a known code with 503 shows the catalogue's text alone. A kept detail that the
        // engine did not give comes out as an empty string.
        const bool keepDetail = !known || isRefusal(*d.api);
        return ErrorTexts{apiText(l, *d.api, label), keepDetail ? d.api->detail().value_or(QString()) : QString()};
    });
}

// For callers that show an error by other means, such as errorPanelTexts, and still want the log
// line that errorMessage would write.
void logShownError(std::exception_ptr error)
{
    withError(std::move(error), [](const Described &d) {
        logShown(d);
        return 0;
    });
}

// Has no side effect on the log, so it can be called again for the same error, for example after a
// language change, without repeating the line.
QString errorText(const text::AppLocalizations &l, std::exception_ptr error)
{
    return withError(std::move(error), [&](const Described &d) { return textOf(l, d); });
}

// Each call writes a log line, so call it once per error shown. Logging and wording share one
// Described, which spares a second rethrow.
QString errorMessage(const text::AppLocalizations &l, std::exception_ptr error)
{
    return withError(std::move(error), [&](const Described &d) {
        logShown(d);
        return textOf(l, d);
    });
}

// For an exception already caught as std::exception. The dynamic_cast recovers an ApiException
// with its code and detail; anything else is logged by what() and shown as the generic sentence.
// The Described points at the caller's exception, which outlives this call.
QString errorMessage(const text::AppLocalizations &l, const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        Described d{{}, api, {}};
        logShown(d);
        return textOf(l, d);
    }
    Described d{{}, nullptr, QString::fromUtf8(error.what())};
    logShown(d);
    return textOf(l, d);
}

// The text is already worded for the user, so the localizations go unused and it comes back
// unchanged once logged.
QString errorMessage(const text::AppLocalizations &, const QString &textError)
{
    Described d{textError, nullptr, textError};
    logShown(d);
    return textError;
}

} // namespace tsy::kit
