// The small builders the automation forms share.
#pragma once

#include "kit/forms/form_field.h"
#include "platform/text/text.h"

#include <QLineEdit>

#include <functional>

namespace tsy::automation {

// A label in both languages, asked again when the language changes.
inline std::function<QString()> textPair(const char *fr, const char *en)
{
    return [fr, en] { return text::tx(fr, en); };
}

// A text field of a fixed width whose input is named for the tests and readers.
inline kit::TextField *sizedField(std::function<QString()> label, int width, const QString &name)
{
    auto *field = new kit::TextField(std::move(label));
    field->setFixedWidth(width);
    field->lineEdit()->setObjectName(name);
    return field;
}

} // namespace tsy::automation
