// Labels in the theme's text styles, which every widget, dialog and page part is made with.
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
// margins, format or size limits starts afresh. The size hints of a plain text (QLabel lays
// it out up to five times for them) are shared between the labels that show the same text
// in the same font and frame, with their heights: a list of cards says its stages, dates and
// reasons again in every card it builds. (No Q_OBJECT: it stays a QLabel to styles and readers.)
//
// A plain text on one line (no word wrap) given less width than it needs is cut with an
// ellipsis rather than clipped, so a row may let a long engine name shrink to its width.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

public:

    // What QLabel measures a text label by; two labels alike in all of it measure alike.
    struct Layout {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        int frameWidth = 0;
        Qt::TextFormat format = Qt::AutoText;
        Qt::Alignment alignment;
        bool wordWrap = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QSize minimum;
        QSize maximum;
        bool operator==(const Layout &) const = default;
    };

private:
    Layout layoutNow() const;
    // QLabel goes by nothing but the Layout (a plain text, not selectable, no buddy).
    bool sharable() const;
    // Starts afresh when the label's Layout changed since it was last measured.
    void follow(const Layout &now) const;

    mutable Layout laidOut_;
    mutable QSize hint_;    // invalid until measured
    mutable QSize minimum_;
    mutable bool measured_ = false;    // QLabel measured its hints since they were last reset
    mutable bool staleLimits_ = false; // and the size limits moved since
    mutable std::array<std::pair<int, int>, 4> heights_{}; // width, height; width 0 is free
    mutable std::size_t next_ = 0;
};

// A plain-text label in a text style and a colour role, both followed when the theme changes.
// It wraps (a WrappedLabel). Under an ancestor with a style sheet of its own it wears a sheet
// that holds its colour, unless that ancestor says its sheet spares labels (below).
QLabel *styledLabel(const QString &text, TextStyle style, SchemeRole role = &ColorScheme::onSurface,
                    QWidget *parent = nullptr);

// The property (true) of a widget whose own style sheet reaches none of the labels inside it
// (it styles only the widget itself, say a list's transparent background): the styled labels
// inside keep their palette rather than each parsing a sheet of its own.
inline constexpr char kSheetSparesLabels[] = "tsySheetSparesLabels";

// Sets the style sheet `make()` gives now and after every change of theme.
void themedStyleSheet(QWidget *widget, std::function<QString(const Theme &)> make);

// Marks a label as a heading for screen readers.
void markHeading(QLabel *label);

} // namespace tsy::kit
