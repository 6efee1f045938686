/*
 * Turns the codes and "code:value" texts sent by the engine into wording in the user's language.
 * Bare codes are looked up in the tables below or compared one by one; strengthText and gapText
 * first split their text with codeAndValue, then choose a sentence by the code and put the value
 * into it. Results are plain strings for the language passed in, so a caller has to ask again when
 * the language changes. An unknown code still gives a result, but the fallback differs between
 * functions: the raw text, the value alone or a neutral label.
 */
#include "opportunities/opportunity_detail_labels.h"

#include "kit/format/labelled.h"
#include "kit/format/code_labels.h"

#include "kit/format/formatters.h"
#include "opportunities/opportunity_labels.h"

#include <QRegularExpression>

namespace tsy::opportunities {

std::pair<QString, QString> codeAndValue(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Giving the text back twice lets a bare code such as "remote" match on its code, and lets
    // strengthText show a free sentence whole, because its fallback is the value. With a colon at
    // either end one half is empty: "location:" gives "location" and "".
    if (colon < 0)
        return {text, text};
    return {text.left(colon), text.mid(colon + 1)};
}

QString notSpecifiedText(const text::AppLocalizations &l) { return l.pick("Non précisé", "Not specified"); }

QString noPublishedCriteriaText(const text::AppLocalizations &l)
{
    return l.pick("L'annonce ne publie pas de critères d'éligibilité précis : vérifiez auprès de l'éditeur.",
                  "The listing does not publish precise eligibility criteria: check with the publisher.");
}

QString workModeLabel(const text::AppLocalizations &l, const std::optional<QString> &code)
{
    // An empty optional compares unequal to a string, so a missing code passes the three tests and
    // reaches the last return without a check of its own.
    if (code == QStringLiteral("remote"))
        return l.pick("À distance", "Remote");
    if (code == QStringLiteral("hybrid"))
        return l.pick("Hybride", "Hybrid");
    if (code == QStringLiteral("onsite"))
        return l.pick("Présentiel", "On site");
    return notSpecifiedText(l);
}

namespace {
using kit::CodeLabel;

// The keys work_mode, category, country_code and deadline_on are also tested in
// detailFieldValueText, which formats their values. A key renamed here has to be renamed there
// too, or the label and the value stop matching.
constexpr CodeLabel kFieldLabels[] = {
    {"organization_name", "Organisme", "Organisation"},
    {"deadline_on", "Date limite", "Deadline"},
    {"amount", "Montant", "Amount"},
    {"currency", "Devise", "Currency"},
    {"country_code", "Pays", "Country"},
    {"work_mode", "Mode de travail", "Work mode"},
    {"category", "Catégorie", "Category"},
    {"target_audience", "Public visé", "Target audience"},
    {"application_url", "Lien de candidature", "Application link"},
    {"eligibility_raw", "Éligibilité", "Eligibility"},
};

constexpr CodeLabel kQualificationLabels[] = {
    {"education", "Formation", "Education"},
    {"experience", "Expérience", "Experience"},
    {"skill", "Compétences", "Skills"},
    {"language", "Langues", "Languages"},
};

// Not interchangeable with kQualificationLabels: the key is "skills" here and "skill" there, and a
// key looked up in the wrong table would be shown as the raw code.
constexpr CodeLabel kCriterionLabels[] = {
    {"skills", "Compétences", "Skills"},       {"education", "Formation", "Education"},
    {"experience", "Expérience", "Experience"}, {"location", "Localisation", "Location"},
    {"language", "Langues", "Languages"},      {"objectives", "Objectifs", "Goals"},
    {"deadline", "Date limite", "Deadline"},
};

struct SignalText {
    const char *id;
    const char *fr;
    const char *en;
};

// A row here takes precedence over the message the engine sends for the same id. An id without a
// row still reaches the user, in the engine's own words and in whatever language those are.
constexpr SignalText kSignals[] = {
    {"application_fee",
     "Des frais sont demandés pour candidater : les recruteurs et bailleurs sérieux ne font pas payer les candidats.",
     "A fee is requested to apply: genuine employers and funders do not charge applicants."},
    {"mobile_money_transfer", "Un transfert d’argent (Mobile Money, Western Union…) est demandé au candidat.",
     "The applicant is asked to send money (Mobile Money, Western Union…)."},
    {"guaranteed_outcome", "L’annonce garantit un résultat (visa, emploi, bourse) : aucune sélection sérieuse ne le peut.",
     "The listing guarantees an outcome (visa, job, scholarship): no genuine selection can."},
    {"free_mail_recruiter",
     "Le contact est une messagerie gratuite (Gmail, Yahoo…) alors que l’annonce parle au nom d’une organisation.",
     "The contact is a free webmail address (Gmail, Yahoo…) although the listing speaks for an organisation."},
    {"upfront_identity_documents", "Des pièces d’identité ou coordonnées bancaires sont demandées avant toute sélection.",
     "Identity documents or bank details are requested before any selection."},
    {"urgency_pressure", "Pression pour répondre très vite, souvent associée à une demande de paiement.",
     "Pressure to answer very quickly, often paired with a payment request."},
    {"too_good_salary", "Rémunération très élevée sans expérience ni qualification : prudence.",
     "Very high pay without experience or qualifications: be careful."},
    {"messaging_only_contact",
     "Le seul contact proposé est une messagerie (WhatsApp, Telegram), sans site ni adresse officielle.",
     "The only contact offered is a messaging app (WhatsApp, Telegram), with no official website or address."},
};
} // namespace

QString detailFieldLabel(const text::AppLocalizations &l, const QString &name) { return kit::codeLabelOr(l, kFieldLabels, name); }
QString qualificationLabel(const text::AppLocalizations &l, const QString &kind) { return kit::codeLabelOr(l, kQualificationLabels, kind); }

QString qualificationItemText(const text::AppLocalizations &l, const QString &kind, const QString &label)
{
    // The label of an education item is itself a level code, while for the other kinds it is text
    // to show.
    if (kind == QLatin1String("education"))
        return educationLevelLabel(l, label);
    if (kind == QLatin1String("experience")) {
        // A whole number of years, alone or followed by the word in either language.
        static const QRegularExpression years(QStringLiteral("^\\s*(\\d{1,3})\\s*(ans?|years?|yrs?)?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
        // The pattern must cover the whole label: " 2 ans " captures "2" and goes through
        // yearsText, while "2-3 years" or "1000 years" does not match and is returned as written.
        // The limit of three digits keeps the captured number far below the range of toLongLong,
        // so the conversion needs no check.
        if (const auto match = years.match(label); match.hasMatch())
            return kit::yearsText(l, match.captured(1).toLongLong());
    }
    return label;
}

QString detailFieldValueText(const text::AppLocalizations &l, const QString &name, const QString &value,
                             const std::function<QString(const QString &)> &countryName)
{
    // Unlike the other names, an unknown work mode is not shown as it came: a value such as
    // "flexible" reads "Not specified".
    if (name == QLatin1String("work_mode"))
        return workModeLabel(l, value);
    if (name == QLatin1String("category"))
        return kit::categoryLabel(l, value);
    // Calling an empty std::function throws, so without a resolver the raw country code is shown.
    if (name == QLatin1String("country_code"))
        return countryName ? countryName(value) : value;
    if (name == QLatin1String("deadline_on"))
        return kit::formatDate(l, value);
    return value;
}

namespace {
// "checked" and "verified" share one French word but differ in English, so the two rows cannot be
// merged without changing the English text.
constexpr CodeLabel kVerificationStatuses[] = {
    {"pending", "En attente de vérification", "Awaiting verification"},
    {"checked", "Vérifiée", "Checked"},
    {"verified", "Vérifiée", "Verified"},
    {"modified", "Modifiée depuis la dernière vérification", "Changed since last checked"},
    {"unreachable", "Source injoignable", "Source unreachable"},
    {"expired", "Expirée", "Expired"},
    {"removed", "Retirée par la source", "Removed by the source"},
    {"failed", "Vérification échouée", "Check failed"},
};
} // namespace

QString verificationStatusLabel(const text::AppLocalizations &l, const std::optional<QString> &status)
{
    // An empty status counts as none. Passed on to the table it would match no row and come back
    // unchanged, leaving a blank label.
    if (!status || status->isEmpty())
        return notSpecifiedText(l);
    return kit::codeLabelOr(l, kVerificationStatuses, *status);
}
QString criterionLabel(const text::AppLocalizations &l, const QString &criterion)
{
    return kit::codeLabelOr(l, kCriterionLabels, criterion);
}

QString strengthText(const text::AppLocalizations &l, const QString &strength, const CountryName &countryName)
{
    // For a bare code, v repeats the code. The sentences for "remote" and "languages_ok" do not
    // use v, so they read the same with or without a colon.
    const auto [code, v] = codeAndValue(strength);
    if (code == QLatin1String("skills_match") || code == QLatin1String("skills_mentioned"))
        return kit::labelled(l, {"Compétences", "Skills"}, v);
    if (code == QLatin1String("skills_preferred_match"))
        return kit::labelled(l, {"Compétences souhaitées que vous avez", "Optional skills you have"}, v);
    if (code == QLatin1String("education_ok"))
        return kit::labelled(l, {"Niveau d'études atteint", "Education level met"}, educationLevelLabel(l, v));
    // The number is inserted as text without being parsed: "experience_ok:3" gives "Enough
    // experience (at least 3 years required)".
    if (code == QLatin1String("experience_ok"))
        return l.pick("Expérience suffisante (au moins ", "Enough experience (at least ") + v
               + l.pick(" ans demandés)", " years required)");
    if (code == QLatin1String("remote"))
        return l.pick("Télétravail possible", "Remote work possible");
    // The view's usesCountries looks for this code with its colon to decide whether the arrival of
    // the countries list calls for a redraw. If the code changes here, it has to change there as
    // well, or the raw country code stays on the page.
    if (code == QLatin1String("location"))
        return kit::labelled(l, {"Pays recherché", "Wanted country"}, (countryName ? countryName(v) : v));
    if (code == QLatin1String("languages_ok"))
        return l.pick("Langues demandées maîtrisées", "Required languages mastered");
    if (code == QLatin1String("objective"))
        return kit::labelled(l, {"Correspond à votre objectif", "Matches your objective"}, kit::categoryLabel(l, v));
    return v;
}

QString gapText(const text::AppLocalizations &l, const QString &gap)
{
    const auto [code, v] = codeAndValue(gap);
    if (code == QLatin1String("skills_missing"))
        return kit::labelled(l, {"Compétences absentes de votre profil", "Skills missing from your profile"}, v);
    if (code == QLatin1String("skills_preferred_missing"))
        return kit::labelled(l, {"Compétences souhaitées que vous pourriez ajouter (non exigées)",
                                 "Optional skills you could add (not required)"},
                             v);
    if (code == QLatin1String("skills_transferable")) {
        // The binding above is const and replace works in place, so the change is made on a copy.
        QString close = v;
        // Each "<-" in the value becomes a spaced arrow: "Vue<-React, Go<-C" reads "Vue ← React,
        // Go ← C".
        close.replace(QStringLiteral("<-"), QStringLiteral(" ← "));
        return kit::labelled(l, {"Exigée, mais proche de ce que vous maîtrisez déjà, elle compte en partie",
                                 "Required, but close to something you already know, so it counts partly"},
                             close);
    }
    if (code == QLatin1String("education_required"))
        return kit::labelled(l, {"Niveau d'études demandé", "Required education"}, educationLevelLabel(l, v));
    if (code == QLatin1String("experience_required")) {
        bool whole = false;
        // The parse decides the wording. "3" is a whole number and goes through yearsText; "2-3"
        // is not, so it is kept as text and becomes "2-3 year(s)".
        const qlonglong years = v.toLongLong(&whole);
        return kit::labelled(l, {"Expérience demandée", "Required experience"},
                             whole ? kit::yearsText(l, years) : v + l.pick(" an(s)", " year(s)"));
    }
    if (code == QLatin1String("language_required") || code == QLatin1String("posting_language"))
        return kit::labelled(l, {"Langue demandée", "Required language"}, v);
    // No country resolver is passed to gapText, so the place is shown as the engine wrote it,
    // whereas strengthText turns the value of the same code into a country name.
    if (code == QLatin1String("location"))
        return kit::labelled(l, {"Localisation", "Location"}, v);
    // The fallback is the whole text, not v: "other:x" stays "other:x" here but becomes "x" in
    // strengthText. Merging the two functions would have to keep that difference.
    return gap;
}

QString eligibilityVerdictLabel(const text::AppLocalizations &l, const std::optional<QString> &code)
{
    if (code == QStringLiteral("likely"))
        return l.pick("Éligibilité probable (selon les critères publiés)", "Likely eligible (based on published criteria)");
    if (code == QStringLiteral("unlikely"))
        return l.pick("Éligibilité peu probable", "Unlikely to be eligible");
    // The sentence names the passed deadline as the reason, so this code cannot stand for another
    // kind of refusal without new wording.
    if (code == QStringLiteral("not_eligible"))
        return l.pick("Non éligible : date limite dépassée", "Not eligible: the deadline has passed");
    // A code added to the engine but not here ends up on this neutral line, so it is never read as
    // a yes or a no.
    return l.pick("Éligibilité à vérifier", "Eligibility to check");
}

QString toVerifyText(const text::AppLocalizations &l, const QString &item)
{
    return item == QLatin1String("no_published_criteria") ? noPublishedCriteriaText(l) : item;
}

QString fraudSignalText(const text::AppLocalizations &l, const QString &id, const QString &message)
{
    // Ids are compared whole and with their case. No row has an empty id, so a signal without one
    // falls through to its message.
    for (const SignalText &signal : kSignals)
        if (id == QLatin1String(signal.id))
            return l.pick(signal.fr, signal.en);
    return message;
}

} // namespace tsy::opportunities
