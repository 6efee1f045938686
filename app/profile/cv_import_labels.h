// The words of the CV import's review in the active language: the label of each value the
// engine extracted, and a code's label in place of the code ("French" for "fr", "Website" for
// "website"), taken from the profile's own field lists and choice tables.
#pragma once

#include <QString>

#include <functional>

namespace tsy::profile {

// The name of a language by its code, in the active language; the code when unknown.
using LanguageName = std::function<QString(const QString &code)>;

// The label of `key` in an item of `itemType` ("job_title" of an experience: "Job title"); the
// key itself for a type or a key the profile does not know.
QString cvImportFieldLabel(const QString &itemType, const QString &key);

// The value `text` of `key` as the review shows it: a code's label, else the text unchanged.
QString cvImportValueText(const QString &itemType, const QString &key, const QString &text, const LanguageName &languageName);

} // namespace tsy::profile
