/*
 * Finds the words for an extracted value by looking its key up in the field list for the item's
 * type. Both public functions go through cvImportFieldsOf(), which puts the list together on each
 * call so that its own texts follow the active language. What has no entry falls back to the raw
 * key or text.
 */
#include "profile/cv_import_labels.h"

#include "profile/profile_catalogue.h"
#include "platform/text/text.h"

#include <QList>

namespace tsy::profile {

namespace {

// The fields the profile keeps for an item of `itemType`, with their labels and choices.
QList<ProfileFieldSpec> cvImportFieldsOf(const QString &itemType)
{
    if (itemType == QLatin1String("identity"))
        return generalInfoFields({})
               << ProfileFieldSpec{QStringLiteral("email"), text::tx("Adresse électronique", "E-mail address")}
               << ProfileFieldSpec{QStringLiteral("phone"), text::tx("Téléphone", "Phone")};
    if (itemType == QLatin1String("education"))
        return educationSection().fields;
    if (itemType == QLatin1String("experience"))
        return experiencesSection().fields;
    if (itemType == QLatin1String("certification"))
        return certificationsSection().fields << ProfileFieldSpec{QStringLiteral("year"), text::tx("Année", "Year")};
    if (itemType == QLatin1String("link"))
        return linkFields();
    // Both keys are listed because a skill item may carry a list under `names` or a single `name`.
    if (itemType == QLatin1String("skill"))
        return {{QStringLiteral("names"), text::tx("Compétences", "Skills")}, {QStringLiteral("name"), text::tx("Compétence", "Skill")}};
    if (itemType == QLatin1String("language"))
        return {{QStringLiteral("language_code"), text::tx("Langue", "Language")},
                {QStringLiteral("cefr_level"), text::tx("Niveau", "Level")}};
    // An unknown type has no fields, so both lookups below fall through to their last return.
    return {};
}

} // namespace

QString cvImportFieldLabel(const QString &itemType, const QString &key)
{
    for (const ProfileFieldSpec &field : cvImportFieldsOf(itemType))
        if (field.key == key)
            return field.label;
    return key;
}

QString cvImportValueText(const QString &itemType, const QString &key, const QString &text, const LanguageName &languageName)
{
    // Language codes have no choices in the list above, so they are handled before the search.
    // `languageName` may be empty, and calling an empty std::function would throw.
    if (itemType == QLatin1String("language") && key == QLatin1String("language_code"))
        return languageName ? languageName(text) : text;
    for (const ProfileFieldSpec &field : cvImportFieldsOf(itemType)) {
        if (field.key != key || field.kind != FieldKind::choice)
            continue;
        for (const auto &[code, label] : field.choices)
            if (code == text)
                return label;
    }
    return text;
}

} // namespace tsy::profile
