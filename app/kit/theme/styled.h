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
// its whole text each time. A plain text is measured as QLabel measures it, and one measure
// answers for a span of widths: every width from the widest line laid out up to the width
// asked breaks the text into the same lines (a narrower width never fits more on a line), and
// a text on one line stays so at any greater width. The last few spans are kept; a change of
// text, font, margins, format, alignment or size limits starts afresh. The size hints of a
// plain text (QLabel lays it out up to five times for them) and its spans are shared between
// the labels that show the same text in the same font and frame: a list of cards says its
// stages, dates and reasons again in every card it builds. (No Q_OBJECT: it stays a QLabel
// to styles and readers.)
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

    // The widths from..to (the label's own, margins included) that give the same height.
    struct Span {
        int from = 0;
        int to = -1; // empty
        int height = 0;
    };
    using Spans = std::array<Span, 8>;

private:
    Layout layoutNow() const;
    // QLabel goes by nothing but the Layout (a plain text, not selectable, no buddy).
    bool sharable() const;
    // Starts afresh when the label's Layout changed since it was last measured.
    void follow(const Layout &now) const;
    // The height QLabel gives at `width`, and the widths around it that give the same.
    Span measure(int width) const;

    mutable Layout laidOut_;
    mutable QSize hint_;    // invalid until measured
    mutable QSize minimum_;
    mutable bool measured_ = false;    // QLabel measured its hints since they were last reset
    mutable bool staleLimits_ = false; // and the size limits moved since
    mutable Spans heights_{};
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
