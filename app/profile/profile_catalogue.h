// The sections of the profile edited through the record form: their field lists with the
// choice tables, the texts that sum up an item, and the dates as the cards show them.
// Every label is built in the language active when the list is asked for.
#pragma once

#include "kit/format/ui_language.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "profile/record_form.h"

#include <QString>

#include <functional>

namespace tsy::profile {

// "en" in the English interface, "fr" otherwise: the language code the engine is given.
using kit::uiLanguageCode;

Choices professionalStatusChoices();
Choices educationLevelChoices();
Choices workModeChoices();
Choices projectStageChoices();
Choices employmentTypeChoices();
Choices organisationTypeChoices();
Choices budgetBandChoices();
Choices linkKindChoices();

// The countries of countriesProvider, code to name in `languageCode` ("en": name_en, else
// name_fr), in the list's order; a code met twice keeps its first place and its last name.
// Empty while the list loads or failed (reading it starts the fetch).
Choices countryChoices(cells::Container &container, const QString &languageCode);

QList<ProfileFieldSpec> generalInfoFields(const Choices &countries);
QList<ProfileFieldSpec> organisationFields(const Choices &countries);
QList<ProfileFieldSpec> linkFields();

// One of the four item lists.
struct ProfileListSection {
    QString sectionKey;
    QString title;
    QList<ProfileFieldSpec> fields;
    std::function<QString(const RecordValues &)> itemTitle;
    std::function<QString(const text::AppLocalizations &, const RecordValues &)> itemSubtitle;
};
ProfileListSection projectsSection();
ProfileListSection certificationsSection();
ProfileListSection experiencesSection();
ProfileListSection educationSection();

// "yyyy" as it is, "yyyy-MM" as "MM/yyyy", anything else through formatDate.
QString formatYearMonth(const text::AppLocalizations &l, const QString &value);
// "start – end", "Ongoing" for the end while `flagKey` holds; "…" for a missing date; empty
// without either date.
QString formatPeriod(const text::AppLocalizations &l, const RecordValues &item, const QString &flagKey);

// A field's value as the general information card shows it: a choice's label (else the
// code), "Yes"/"No" for a switch, a number in the locale's format; empty when missing.
QString shownValue(const text::AppLocalizations &l, const ProfileFieldSpec &field, const QVariant &value);

} // namespace tsy::profile
