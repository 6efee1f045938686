// The label the connection dialogs write their explanations in.
#pragma once

#include "platform/text/text.h"

#include <QLabel>

namespace tsy::connection {

// A plain-text label that wraps; engine texts shown in it are never read as markup.
inline QLabel *wrappedPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = text::plainLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace tsy::connection
