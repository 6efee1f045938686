/*
 * Builds the descriptions that drive the profile's forms and cards: lists of fields with their
 * choices, and four item lists that also carry functions giving an item's title and subtitle.
 * Labels are resolved when a list is asked for and then stay as they are, so a change of language
 * needs the list built again; the subtitle functions receive the language at the time of display.
 * The stored codes are the link between the two directions: a form offers the choices of a field,
 * and shownValue finds the label again through the same choices. Nothing here keeps changing
 * state; the static tables and patterns are constant.
 */
#include "profile/profile_catalogue.h"

#include "kit/format/code_labels.h"
#include "kit/format/countries.h"
#include "kit/format/education_levels.h"
#include "kit/format/organisation_types.h"
#include "kit/format/formatters.h"
#include "kit/format/json_readers.h"

#include <QRegularExpression>

namespace tsy::profile {

namespace {

using Entry = kit::CodeLabel;

// The table's codes with their labels in the current language, in the table's order.
template <class Table>
Choices choicesOf(const Table &table)
{
    // Read once for the whole table, so that its labels come out in a single language.
    const auto l = text::current();
    Choices out;
    for (const Entry &e : table)
        out.push_back({QString::fromUtf8(e.code), l.pick(e.fr, e.en)});
    return out;
}

// The braces fill the spec by position, so the arguments must follow the order in which its
// members are declared. The date rules are not set here: pastFact and notBefore add them to the
// finished spec. Since `hint` comes last, a field with a hint but no choices passes an empty {}
// for the choices, as contact_phone does.
ProfileFieldSpec field(const char *key, QString label, FieldKind kind, bool required = false, Choices choices = {},
                       std::optional<QString> hint = std::nullopt)
{
    return {QString::fromUtf8(key), std::move(label), kind, required, std::move(choices), std::move(hint)};
}

// A date that has happened, or one that may not come before `earlier`.
ProfileFieldSpec pastFact(ProfileFieldSpec spec)
{
    spec.pastFact = true;
    return spec;
}
// `earlier` is the key of another date field, not a date: expires_on names "obtained_on". It has
// to match a key of the same list exactly, as the compiler can't check the string.
ProfileFieldSpec notBefore(ProfileFieldSpec spec, const char *earlier)
{
    spec.notBefore = QString::fromUtf8(earlier);
    return spec;
}

// Dropping the empty parts first keeps a separator from being left at either end: {"A", "B"} gives
// "A · B", {"", "B"} gives "B", and nothing present gives an empty text.
QString joinPresent(const QStringList &parts)
{
    QStringList present;
    for (const QString &p : parts)
        if (!p.isEmpty())
            present << p;
    return present.join(QStringLiteral(" · "));
}

// Reads an amount from the two numeric types accepted here; a missing value, a text or another
// type gives nullopt, which the callers take as no amount. A zero is still an amount.
std::optional<std::int64_t> wholeNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    // The cast cuts the fraction towards zero: 1500.9 becomes 1500.
    if (v.typeId() == QMetaType::Double)
        return std::int64_t(v.toDouble());
    return std::nullopt;
}

} // namespace

// The first column is the stored code, which saved records are matched against; changing one would
// leave the existing values without a label. The two labels can be reworded freely. Both languages
// sit in the static table, and choicesOf picks between them at every call.
Choices professionalStatusChoices()
{
    static const Entry t[] = {{"student", "Étudiant(e)", "Student"},
                              {"job_seeker", "En recherche d'emploi", "Job seeker"},
                              {"employed", "Salarié(e)", "Employed"},
                              {"self_employed", "Indépendant(e)", "Self-employed"},
                              {"freelancer", "Freelance", "Freelancer"},
                              {"entrepreneur", "Entrepreneur(e)", "Entrepreneur"},
                              {"researcher", "Chercheur(se)", "Researcher"},
                              {"unemployed", "Sans emploi", "Unemployed"},
                              {"retired", "Retraité(e)", "Retired"},
                              {"other", "Autre", "Other"}};
    return choicesOf(t);
}

// Uses the table shared through the kit, so a level added there appears in the general information
// form as well.
Choices educationLevelChoices()
{
    return choicesOf(kit::educationLevels);
}

Choices workModeChoices()
{
    static const Entry t[] = {{"remote", "À distance", "Remote"},
                              {"hybrid", "Hybride", "Hybrid"},
                              {"onsite", "Présentiel", "On site"},
                              {"any", "Indifférent", "No preference"}};
    return choicesOf(t);
}

Choices projectStageChoices()
{
    static const Entry t[] = {{"idea", "Idée", "Idea"},
                              {"prototype", "Prototype", "Prototype"},
                              {"early", "Démarrage", "Early stage"},
                              {"growth", "Croissance", "Growth"},
                              {"scale", "Changement d'échelle", "Scaling"},
                              {"established", "Établi", "Established"}};
    return choicesOf(t);
}

Choices employmentTypeChoices()
{
    static const Entry t[] = {{"full_time", "Temps plein", "Full time"},
                              {"part_time", "Temps partiel", "Part time"},
                              {"internship", "Stage", "Internship"},
                              {"freelance", "Freelance", "Freelance"},
                              {"volunteer", "Bénévolat", "Volunteering"},
                              {"consulting", "Conseil", "Consulting"},
                              {"other", "Autre", "Other"}};
    return choicesOf(t);
}

Choices organisationTypeChoices()
{
    return choicesOf(kit::organisationTypes);
}

// The bounds of a band are part of its code, so new bounds call for a new code rather than a new
// label on an old one.
Choices budgetBandChoices()
{
    static const Entry t[] = {{"lt_10m_xaf", "< 10 M XAF", "< 10 M XAF"},
                              {"10m_50m_xaf", "10–50 M XAF", "10–50 M XAF"},
                              {"50m_250m_xaf", "50–250 M XAF", "50–250 M XAF"},
                              {"gt_250m_xaf", "> 250 M XAF", "> 250 M XAF"}};
    return choicesOf(t);
}

Choices linkKindChoices()
{
    static const Entry t[] = {{"linkedin", "LinkedIn", "LinkedIn"}, {"github", "GitHub", "GitHub"},
                              {"gitlab", "GitLab", "GitLab"},       {"portfolio", "Portfolio", "Portfolio"},
                              {"website", "Site web", "Website"},   {"orcid", "ORCID", "ORCID"},
                              {"other", "Autre", "Other"}};
    return choicesOf(t);
}

// Goes through the rows one by one instead of filling a map, which would lose the list's order.
// With rows CM "A", FR "B", CM "C" the result is CM "C", FR "B": the second CM renames the first
// entry and adds none.
Choices countryChoices(cells::Container &container, const QString &languageCode)
{
    const auto countries = container.read(kit::countriesProvider);
    Choices out;
    // No data is an ordinary state, not an error: the country field then simply has no choices,
    // and shownValue falls back to the code.
    if (!countries.hasData())
        return out;
    const bool english = languageCode == QLatin1String("en");
    for (const auto &item : countries.value()) {
        const QString code = kit::readStringOr(item, "code");
        const QString name = kit::readStringOr(item, english ? "name_en" : "name_fr");
        const auto it = std::find_if(out.begin(), out.end(), [&code](const auto &e) { return e.first == code; });
        // A repeated code replaces the name in place, so a code stays unique among the choices and
        // looking it up has one answer.
        if (it != out.end())
            it->second = name;
        else
            out.push_back({code, name});
    }
    return out;
}

// The countries come from the caller because they are read through a container, while the other
// choices are built here from fixed tables. Only the name is required, so the rest may be missing
// from a saved profile and is then shown empty by shownValue.
QList<ProfileFieldSpec> generalInfoFields(const Choices &countries)
{
    return {field("full_name", text::tx("Nom complet", "Full name"), FieldKind::text, true),
            field("country_code", text::tx("Pays", "Country"), FieldKind::choice, false, countries),
            field("city", text::tx("Ville", "City"), FieldKind::text),
            field("professional_status", text::tx("Situation professionnelle", "Professional status"), FieldKind::choice, false,
                  professionalStatusChoices()),
            field("current_occupation", text::tx("Occupation actuelle", "Current occupation"), FieldKind::text),
            field("highest_education", text::tx("Niveau d'études le plus élevé", "Highest education level"), FieldKind::choice,
                  false, educationLevelChoices()),
            field("experience_years", text::tx("Années d'expérience", "Years of experience"), FieldKind::number),
            field("work_mode_pref", text::tx("Mode de travail", "Work mode"), FieldKind::choice, false, workModeChoices()),
            field("willing_to_relocate", text::tx("Prêt à déménager", "Willing to relocate"), FieldKind::toggle),
            field("contact_phone", text::tx("Téléphone", "Phone"), FieldKind::text, false, {},
                  text::tx("Utilisé uniquement dans les brouillons de documents que vous générez.",
                           "Only used in the document drafts you generate.")),
            field("bio", text::tx("Présentation", "About me"), FieldKind::multiline)};
}

// Takes the countries as generalInfoFields does. The name and the type are the two required
// fields; the type is stored as a code of organisationTypeChoices.
QList<ProfileFieldSpec> organisationFields(const Choices &countries)
{
    return {field("name", text::tx("Nom de l'organisation", "Organisation name"), FieldKind::text, true),
            field("org_type", text::tx("Type d'organisation", "Organisation type"), FieldKind::choice, true,
                  organisationTypeChoices()),
            field("legal_status", text::tx("Statut juridique", "Legal status"), FieldKind::text),
            field("registration_no", text::tx("Numéro d'immatriculation (RCCM…)", "Registration number"), FieldKind::text),
            field("country_code", text::tx("Pays", "Country"), FieldKind::choice, false, countries),
            field("sector", text::tx("Secteur d'activité", "Sector"), FieldKind::text),
            field("annual_budget_band", text::tx("Budget annuel", "Annual budget"), FieldKind::choice, false, budgetBandChoices()),
            field("website", text::tx("Site web", "Website"), FieldKind::text),
            field("description", QStringLiteral("Description"), FieldKind::multiline)};
}

// The URL has no choices, hence the empty {} before its hint. The hint is the same in both
// languages and so isn't passed through text::tx.
QList<ProfileFieldSpec> linkFields()
{
    return {field("kind", text::tx("Type de lien", "Link type"), FieldKind::choice, true, linkKindChoices()),
            field("url", QStringLiteral("URL"), FieldKind::text, true, {}, QStringLiteral("https://…"))};
}

// The title and subtitle functions capture nothing and work from the item they are given, so the
// section can be copied or kept after this call returns. The same holds for the three sections
// below.
ProfileListSection projectsSection()
{
    // The codes serve as their own labels in both languages, so no table is needed.
    Choices currencies{{"XAF", "XAF"}, {"EUR", "EUR"}, {"USD", "USD"}};
    return {QStringLiteral("projects"),
            text::tx("Projets", "Projects"),
            {field("title", text::tx("Nom du projet", "Project name"), FieldKind::text, true),
             field("description", QStringLiteral("Description"), FieldKind::multiline),
             field("stage", text::tx("Stade du projet", "Project stage"), FieldKind::choice, false, projectStageChoices()),
             field("funding_min_minor", text::tx("Financement minimal recherché", "Minimum funding sought"), FieldKind::integer,
                   false, {},
                   text::tx("Montant entier dans la devise choisie (en centimes pour EUR et USD).",
                            "Whole amount in the chosen currency (in cents for EUR and USD).")),
             field("funding_max_minor", text::tx("Financement maximal recherché", "Maximum funding sought"), FieldKind::integer),
             field("currency_code", text::tx("Devise", "Currency"), FieldKind::choice, false, currencies),
             field("beneficiaries", text::tx("Bénéficiaires", "Beneficiaries"), FieldKind::text),
             field("legal_status", text::tx("Statut juridique", "Legal status"), FieldKind::text),
             field("timeline_months", text::tx("Durée prévue (mois)", "Planned duration (months)"), FieldKind::integer)},
            [](const RecordValues &item) { return item.text(QStringLiteral("title")); },
            [](const text::AppLocalizations &l, const RecordValues &item) {
                // The minimum decides which subtitle is shown. A minimum of 0 counts as present
                // and leads to a range; a maximum without a minimum isn't shown, and the stage
                // takes its place.
                const auto minimum = wholeNumber(item.value(QStringLiteral("funding_min_minor")));
                if (minimum) {
                    const QString currency = item.text(QStringLiteral("currency_code"));
                    // The maximum may be absent, in which case nullopt is passed on to the
                    // formatter. An item without a currency is shown in XAF.
                    return kit::formatAmountRange(l, minimum, wholeNumber(item.value(QStringLiteral("funding_max_minor"))),
                                                  currency.isEmpty() ? QStringLiteral("XAF") : currency);
                }
                return item.text(QStringLiteral("stage"));
            }};
}

// The date obtained must already have happened, while the expiry is bound only by that date, since
// a valid certification usually expires in the future.
ProfileListSection certificationsSection()
{
    return {QStringLiteral("certifications"),
            QStringLiteral("Certifications"),
            {field("name", text::tx("Intitulé de la certification", "Certification name"), FieldKind::text, true),
             field("issuer", text::tx("Organisme émetteur", "Issuer"), FieldKind::text),
             pastFact(field("obtained_on", text::tx("Obtenu le", "Obtained on"), FieldKind::date)),
             notBefore(field("expires_on", text::tx("Expire le", "Expires on"), FieldKind::date), "obtained_on"),
             field("credential_url", text::tx("Lien de vérification", "Verification link"), FieldKind::text)},
            [](const RecordValues &item) { return item.text(QStringLiteral("name")); },
            [](const text::AppLocalizations &, const RecordValues &item) {
                // The issuer and the date are both optional; joinPresent leaves out the missing
                // one with its separator.
                return joinPresent({item.text(QStringLiteral("issuer")), item.text(QStringLiteral("obtained_on"))});
            }};
}

// The job title and employer are both required, so the " — " of the item's title has a text on
// each side. The start date is required too and can't lie in the future. The key "is_current"
// given to formatPeriod must be that of the toggle in the field list, or a current position would
// show its end date or "…".
ProfileListSection experiencesSection()
{
    return {QStringLiteral("experiences"),
            text::tx("Expérience", "Experience"),
            {field("job_title", text::tx("Intitulé du poste", "Job title"), FieldKind::text, true),
             field("employer", text::tx("Employeur", "Employer"), FieldKind::text, true),
             field("employment_type", text::tx("Type de contrat", "Employment type"), FieldKind::choice, false,
                   employmentTypeChoices()),
             field("city", text::tx("Ville", "City"), FieldKind::text),
             pastFact(field("start_date", text::tx("Début", "Start"), FieldKind::date, true)),
             notBefore(field("end_date", text::tx("Fin", "End"), FieldKind::date), "start_date"),
             field("is_current", text::tx("Poste actuel", "Current position"), FieldKind::toggle),
             field("description", text::tx("Missions principales", "Main responsibilities"), FieldKind::multiline)},
            [](const RecordValues &item) { return item.text(QStringLiteral("job_title")) + QStringLiteral(" — ") + item.text(QStringLiteral("employer")); },
            [](const text::AppLocalizations &l, const RecordValues &item) { return formatPeriod(l, item, QStringLiteral("is_current")); }};
}

// The dates are months here, stored more coarsely than the full dates of the experiences, which is
// why formatPeriod accepts partial dates. The degree is free text, unlike highest_education in the
// general information, which is a code.
ProfileListSection educationSection()
{
    return {QStringLiteral("education"),
            text::tx("Formation", "Education"),
            {field("level", text::tx("Diplôme", "Degree"), FieldKind::text, true),
             field("field_of_study", text::tx("Domaine d'études", "Field of study"), FieldKind::text, true),
             field("institution", text::tx("Établissement", "Institution"), FieldKind::text, true),
             field("start_date", text::tx("Début", "Start"), FieldKind::month),
             notBefore(field("end_date", text::tx("Fin", "End"), FieldKind::month), "start_date"),
             field("is_ongoing", text::tx("En cours", "Ongoing"), FieldKind::toggle),
             field("grade", text::tx("Mention", "Grade"), FieldKind::text),
             field("achievements", text::tx("Réalisations", "Achievements"), FieldKind::multiline)},
            [](const RecordValues &item) { return item.text(QStringLiteral("level")) + QStringLiteral(" — ") + item.text(QStringLiteral("field_of_study")); },
            [](const text::AppLocalizations &l, const RecordValues &item) {
                // formatPeriod gives an empty text when neither date is set, and joinPresent then
                // shows the institution alone.
                return joinPresent({item.text(QStringLiteral("institution")), formatPeriod(l, item, QStringLiteral("is_ongoing"))});
            }};
}

// The anchors keep the patterns apart: "2019" matches the first, "2019-09" the second and becomes
// "09/2019", while "2019-09-15" matches neither and goes to formatDate. The digits are only
// rearranged, not checked as a month. The patterns are static so that they are compiled once
// rather than for every date shown.
QString formatYearMonth(const text::AppLocalizations &l, const QString &value)
{
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    static const QRegularExpression month(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    if (year.match(value).hasMatch())
        return value;
    if (const auto m = month.match(value); m.hasMatch())
        return m.captured(2) + QLatin1Char('/') + m.captured(1);
    return kit::formatDate(l, value);
}

// With start "2019-09" and end "2021-06" the result is "09/2019 – 06/2021"; with the flag set it
// is "09/2019 – Ongoing", and with an end of "2021" alone it is "… – 2021".
QString formatPeriod(const text::AppLocalizations &l, const RecordValues &item, const QString &flagKey)
{
    const QString start = item.text(QStringLiteral("start_date"));
    const QString end = item.text(QStringLiteral("end_date"));
    // Tested before the flag, so an ongoing item without dates gives an empty text, not "… –
    // Ongoing".
    if (start.isEmpty() && end.isEmpty())
        return {};
    const QString from = start.isEmpty() ? QStringLiteral("…") : formatYearMonth(l, start);
    // The flag is looked at before the end date, so an end date still stored in an ongoing item is
    // ignored.
    const QString to = isTrue(item.value(flagKey)) ? l.pick("En cours", "Ongoing")
                       : end.isEmpty()             ? QStringLiteral("…")
                                                   : formatYearMonth(l, end);
    return from + QStringLiteral(" – ") + to;
}

// The two languages in play have different sources: a choice's label was fixed when `field` was
// built, while the words for a switch and the number format follow `l`. Build the field list and
// pass `l` in the same language, or the card mixes them.
QString shownValue(const text::AppLocalizations &l, const ProfileFieldSpec &field, const QVariant &value)
{
    if (!value.isValid())
        return {};
    switch (field.kind) {
    case FieldKind::choice: {
        // Codes are compared as text, so a numeric value is turned into text first: 3 becomes "3".
        const QString code = value.typeId() == QMetaType::QString ? value.toString() : QString::number(value.toDouble());
        for (const auto &[c, label] : field.choices)
            if (c == code)
                return label;
        // Reached when the choices don't hold the code, for example a country shown before the
        // countries have loaded: the code is better than a blank.
        return code;
    }
    case FieldKind::toggle: return isTrue(value) ? l.pick("Oui", "Yes") : l.pick("Non", "No");
    case FieldKind::number:
    case FieldKind::integer:
        // Whole and decimal numbers share one formatter, hence the conversion to double. A value
        // of another type, such as a text, is shown as it was stored.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double)
            return kit::formatNumber(l, value.toDouble());
        return value.toString();
    default:
        // Texts and dates end up here, dates unformatted. A boolean in such a field is written out
        // as a word.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return value.toString();
    }
}

} // namespace tsy::profile
