// The one place where errors become the sentence the user reads.
#pragma once

#include "platform/text/text.h"

#include <QString>

#include <exception>
#include <functional>

namespace tsy::kit {

// "Something unexpected went wrong…", in the given language.
QString genericErrorText(const text::AppLocalizations &l);

// The text of an error: a thrown text unchanged; an ApiException by its code through
// the catalogue, else (a refusal, status 4xx) "The local engine refused this action.", else
// the generic text; anything else the generic text. The engine's detail is never the text:
// it is in English whatever the user's language (errorPanelTexts keeps it for a disclosure).
// A refusal that names a field ("field", or the "loc" of its "errors") says which.
// Each call also logs the error at WARNING (code and detail, or what it said), so that
// the log export the generic text points to holds the cause.
QString errorMessage(const text::AppLocalizations &l, std::exception_ptr error);
QString errorMessage(const text::AppLocalizations &l, const std::exception &error);
QString errorMessage(const text::AppLocalizations &l, const QString &textError);

// The same texts without the log record, for redrawing a shown error after a
// change of language.
QString errorText(const text::AppLocalizations &l, std::exception_ptr error);

// What an error panel shows: always a text in the given language (the catalogue's, else
// the refusal's or the generic text; a thrown text unchanged) and, apart, what the engine
// said in its own words: the detail, for a disclosure under it.
struct ErrorTexts {
    QString message;
    QString details; // empty when there is nothing more to show
};
// The name a form shows for the field a refusal names by its key (empty: the key in words).
using FieldLabel = std::function<QString(const QString &key)>;
// Details are the engine's detail of a refusal or of a code the catalogue lacks.
ErrorTexts errorPanelTexts(const text::AppLocalizations &l, std::exception_ptr error, FieldLabel label = {});
// The WARNING record errorMessage writes, for a part that shows the error otherwise.
void logShownError(std::exception_ptr error);

} // namespace tsy::kit
