// The pill every chip is drawn as: fully rounded ends, an optional leading icon and
// one line of plain text, elided when the pill is narrower than its content.
#pragma once

#include "kit/theme/icons.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace tsy::kit {

struct PillLook {
    QColor background;
    QColor border;       // invalid: no border
    QColor foreground;   // text and icon
    QFont font;
    int iconSize = 18;
    int height = 32;
    QMargins padding{12, 0, 12, 0};
    int gap = 8;         // between the icon and the text
};

// The size a pill needs for this icon and text, plus `extraRight` (room for a button inside it).
QSize pillSize(const PillLook &look, const std::optional<Icon> &icon, const QString &text, int extraRight = 0);

// Draws the pill into `rect`, keeping `extraRight` free on the right (on the left when mirrored).
void paintPill(QPainter &painter, const QRect &rect, const PillLook &look, const std::optional<Icon> &icon,
               const QString &text, int extraRight = 0, bool mirrored = false);

// The focus ring drawn around a pill that has keyboard focus.
void paintPillFocus(QPainter &painter, const QRect &rect, const QColor &color);

} // namespace tsy::kit
