// The working copy of a CV open in the editor: its body as the user edits it and the three
// values beside it. The Edit tab's fields write here as they change; a save builds its body
// from here alone, so what has no field yet is sent all the same.
#pragma once

#include "cv/cv_api.h"

#include <QString>

#include <optional>

namespace tsy::cv {

struct CvEditorCopy {
    std::optional<CvData> working;
    QString title;
    QString templateId = QStringLiteral("ats_classic");
    QString language = QStringLiteral("fr");
};

// A text of the body as a field shows it: the empty text for anything but a string.
QString cvShownText(const boost::json::value *value);

// The array of a section in the working copy, made empty when missing or not an array.
boost::json::array &cvSectionArray(CvData &data, const char *key);

} // namespace tsy::cv
