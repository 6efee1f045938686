// Small helpers the page parts are made with.
#pragma once

#include "kit/theme/theme.h"

#include <QLabel>

namespace tsy::kit {

// The font of a text style, e.g. &TextStyles::titleMedium.
using TextStyle = QFont TextStyles::*;

// A plain-text label in a text style and a colour role, both followed when the theme changes.
QLabel *styledLabel(const QString &text, TextStyle style, SchemeRole role = &ColorScheme::onSurface,
                    QWidget *parent = nullptr);

// Sets the style sheet `make()` gives now and after every change of theme.
void themedStyleSheet(QWidget *widget, std::function<QString(const Theme &)> make);

// Marks a label as a heading for screen readers.
void markHeading(QLabel *label);

} // namespace tsy::kit
