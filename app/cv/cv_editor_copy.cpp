/*
 * Reads and prepares values inside the JSON body being edited, so that a field can meet a missing
 * or mistyped value without failing.
 */
#include "cv/cv_editor_copy.h"

namespace tsy::cv {

QString cvShownText(const boost::json::value *value)
{
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

boost::json::array &cvSectionArray(CvData &data, const char *key)
{
    boost::json::value &slot = data[key];
    if (!slot.is_array())
        slot = boost::json::array{};
    return slot.as_array();
}

} // namespace tsy::cv
