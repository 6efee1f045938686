// Small helpers the page parts are made with.
#pragma once

#include "kit/theme/theme.h"

#include <QLabel>

#include <array>

namespace tsy::kit {

// The font of a text style, e.g. &TextStyles::titleMedium.
using TextStyle = QFont TextStyles::*;

// A QLabel whose wrapped text is laid out once per width and text: layouts ask a label's
// height for a width several times in a pass, and again at every pass, and QLabel shapes
// its whole text each time. The last few widths asked are kept; a change of text, font,
// margins or format starts afresh. (No Q_OBJECT: it stays a QLabel to styles and readers.)
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override;

private:
    struct Layout {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        Qt::TextFormat format = Qt::AutoText;
        bool operator==(const Layout &) const = default;
    };
    mutable Layout laidOut_;
    mutable std::array<std::pair<int, int>, 4> heights_{}; // width, height; width 0 is free
    mutable std::size_t next_ = 0;
};

// A plain-text label in a text style and a colour role, both followed when the theme changes.
// It wraps (a WrappedLabel).
QLabel *styledLabel(const QString &text, TextStyle style, SchemeRole role = &ColorScheme::onSurface,
                    QWidget *parent = nullptr);

// Sets the style sheet `make()` gives now and after every change of theme.
void themedStyleSheet(QWidget *widget, std::function<QString(const Theme &)> make);

// Marks a label as a heading for screen readers.
void markHeading(QLabel *label);

} // namespace tsy::kit
