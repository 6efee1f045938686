// The wording of the detail page: labels of codes the engine sends, and the sentences the
// relevance, gaps and warning-sign sections make of "code:value" texts.
#pragma once

#include "platform/text/text.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tsy::opportunities {

// The code (before the first ":") and the value (after it, further colons included) of a
// "code:value" text; a text without ":" is both.
std::pair<QString, QString> codeAndValue(const QString &text);

// "remote" → "Remote" / "À distance", "hybrid", "onsite"; anything else "Not specified".
QString workModeLabel(const text::AppLocalizations &l, const std::optional<QString> &code);
// The label of an AI-extracted field; an unknown name is shown as it is.
QString detailFieldLabel(const text::AppLocalizations &l, const QString &name);
// The heading of a kind of qualification ("skill" → "Skills"); any other key unchanged.
QString qualificationLabel(const text::AppLocalizations &l, const QString &kind);
// The chip of one qualification of `kind`: an education level by its label ("none" →
// "No diploma"), an experience that is a number of years ("2", "2 ans", "2 years") in the
// language ("2 years"); any other label as the engine wrote it.
QString qualificationItemText(const text::AppLocalizations &l, const QString &kind, const QString &label);
// The value of an AI-extracted field as the user reads it: the work mode, the category
// and the country by their names, a deadline as a date; any other value as it came.
QString detailFieldValueText(const text::AppLocalizations &l, const QString &name, const QString &value,
                             const std::function<QString(const QString &)> &countryName);
// The verification record's status ("pending" → "Awaiting verification"); an unknown
// status as it came, none "Not specified".
QString verificationStatusLabel(const text::AppLocalizations &l, const std::optional<QString> &status);
// The label of a relevance criterion ("objectives" → "Goals"); any other key unchanged.
QString criterionLabel(const text::AppLocalizations &l, const QString &criterion);

using CountryName = std::function<QString(const QString &code)>;
// One strength; a code outside the table shows its value alone.
QString strengthText(const text::AppLocalizations &l, const QString &strength, const CountryName &countryName);
// One gap; a code outside the table shows the whole text.
QString gapText(const text::AppLocalizations &l, const QString &gap);
// The verdict of an eligibility code; anything else, or none, "Eligibility to check".
QString eligibilityVerdictLabel(const text::AppLocalizations &l, const std::optional<QString> &code);
// One point to check: "no_published_criteria" has a sentence of its own.
QString toVerifyText(const text::AppLocalizations &l, const QString &item);
// One warning sign; an id outside the table shows the engine's message.
QString fraudSignalText(const text::AppLocalizations &l, const QString &id, const QString &message);

// The note when a listing publishes no eligibility criteria.
QString noPublishedCriteriaText(const text::AppLocalizations &l);
QString notSpecifiedText(const text::AppLocalizations &l);

} // namespace tsy::opportunities
