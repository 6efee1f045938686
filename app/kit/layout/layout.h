// A small page builder: columns and rows of widgets, nested layouts, gaps of the
// spacing scale and stretches, written as one nested expression that reads like the
// page it builds.
//
//   using namespace tsy::kit::layout;
//   Column{title,
//          Gap::section,
//          email, password,
//          Align{forgot, Qt::AlignRight},
//          Row{Stretch{}, cancel, submit},
//          Stretch{}}
//       .spacing(Gap::field)
//       .attachTo(form);
//
// Items of a Column or a Row:
//   QWidget *          added as it is (the layout takes it over)
//   QLayout *          a layout made elsewhere, nested
//   Column{}, Row{}    a nested builder (its own spacing, no padding unless given)
//   Gap::…             extra room of that size at this place (on top of the spacing)
//   Stretch{n}         room that grows, with stretch factor n
//   Align{w, a}        a widget held at an alignment inside its cell
//   Grow{w, n, a}      a widget or layout that takes a share n of the spare room
//
// A builder lays out nothing until attachTo() (sets the layout of a widget) or
// build() (an unparented layout, for addLayout or a Grow). Every layout starts with no
// padding and no spacing; .spacing() and .padding() take the scale's values.
// Form{{label, field}, …} builds a QFormLayout with the field gap between rows.
// Grid{{a, b}, {c, d}} builds a QGridLayout, one braced list a row; .row() adds a row made
// in a loop, .flow(widgets, n) lays widgets n a row, and reflow() lays them again at
// another count (a grid that follows its width).
// forDialog(layout) gives a dialog's own layout the one dialog padding; a Column
// for a dialog takes .padding(Padding::dialog).
#pragma once

#include "kit/theme/spacing.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QMargins>

#include <functional>
#include <initializer_list>
#include <variant>
#include <vector>

class QWidget;

namespace tsy::kit::layout {

// The named gaps of the spacing scale.
enum class Gap : int {
    none = Spacing::none,
    hairline = Spacing::hairline,
    dense = Spacing::dense,
    item = Spacing::item,
    field = Spacing::field,
    section = Spacing::section,
    page = Spacing::page,
};

constexpr int px(Gap gap) { return static_cast<int>(gap); }

struct Stretch {
    int factor = 1;
};

struct Align {
    QWidget *widget;
    Qt::Alignment alignment;
};

struct Grow {
    std::variant<QWidget *, QLayout *> what;
    int factor = 1;
    Qt::Alignment alignment = {};
};

class Box;

// One entry of a Column or a Row; made implicitly from the kinds listed above.
class Item {
public:
    Item(QWidget *widget);
    Item(QLayout *layout);
    Item(Gap gap);
    Item(Stretch stretch);
    Item(Align align);
    Item(Grow grow);
    Item(const Box &box); // a nested Column or Row

    void addTo(QBoxLayout *layout) const { add_(layout); }

private:
    std::function<void(QBoxLayout *)> add_;
};

// What Column and Row share.
class Box {
public:
    Box &spacing(Gap gap);
    Box &spacing(int pixels); // for the rare gap of a part's own artwork
    Box &padding(QMargins margins);

    // A new layout holding the items, to nest with addLayout().
    QBoxLayout *build() const;
    // Builds the layout and makes it `widget`'s own; returns it.
    QBoxLayout *attachTo(QWidget *widget) const;

protected:
    Box(QBoxLayout::Direction direction, std::initializer_list<Item> items);

private:
    void fill(QBoxLayout *layout) const;
    QBoxLayout::Direction direction_;
    std::vector<Item> items_;
    int spacing_ = Spacing::none;
    QMargins padding_ = Padding::none;
};

// A Column or a Row: the setters return the builder itself so that they chain.
template <QBoxLayout::Direction direction>
class Line : public Box {
public:
    Line(std::initializer_list<Item> items) : Box(direction, items) {}
    Line &spacing(Gap gap) { Box::spacing(gap); return *this; }
    Line &spacing(int pixels) { Box::spacing(pixels); return *this; }
    Line &padding(QMargins margins) { Box::padding(margins); return *this; }
};

using Column = Line<QBoxLayout::TopToBottom>;
using Row = Line<QBoxLayout::LeftToRight>;

// Label and field pairs, one a row; a row with no label spans both columns.
class Form {
public:
    struct Line {
        QWidget *label;
        QWidget *field = nullptr;
    };
    Form(std::initializer_list<Line> lines) : lines_(lines) {}
    Form &spacing(Gap gap) { spacing_ = px(gap); return *this; }
    Form &padding(QMargins margins) { padding_ = margins; return *this; }

    QFormLayout *build() const;
    QFormLayout *attachTo(QWidget *widget) const;

private:
    std::vector<Line> lines_;
    int spacing_ = Spacing::field;
    QMargins padding_ = Padding::none;
};

// Widgets in rows and columns. A cell is a widget, or an Align{widget, alignment}.
class Grid {
public:
    struct Cell {
        Cell(QWidget *widget) : widget(widget) {}
        Cell(Align align) : widget(align.widget), alignment(align.alignment) {}
        QWidget *widget;
        Qt::Alignment alignment = {};
    };
    Grid(std::initializer_list<std::vector<Cell>> rows = {}) : rows_(rows) {}
    // Adds a row under the others.
    Grid &row(std::vector<Cell> cells);
    // Adds the widgets `columns` a row, left to right, from a new row on.
    Grid &flow(const std::vector<QWidget *> &widgets, int columns);
    Grid &spacing(Gap gap) { return spacing(px(gap), px(gap)); }
    Grid &spacing(int horizontal, int vertical); // for the rare gap of a part's own artwork
    Grid &padding(QMargins margins) { padding_ = margins; return *this; }
    // The column takes a share `factor` of the spare width.
    Grid &stretch(int column, int factor = 1);
    Grid &minimumWidth(int column, int pixels);

    QGridLayout *build() const;
    QGridLayout *attachTo(QWidget *widget) const;

private:
    void fill(QGridLayout *layout) const;
    std::vector<std::vector<Cell>> rows_;
    std::vector<std::pair<int, int>> stretches_;
    std::vector<std::pair<int, int>> minimumWidths_;
    int horizontal_ = Spacing::none;
    int vertical_ = Spacing::none;
    QMargins padding_ = Padding::none;
};

// Lays the widgets out again in `grid`, `columns` a row: the columns used share the width
// equally, the others take none.
void reflow(QGridLayout *grid, const std::vector<QWidget *> &widgets, int columns);

// Takes every item out of the layout (nested layouts too); their widgets are hidden and
// deleted on the next turn of the event loop, so a widget whose own signal led here survives it.
void clearLayout(QLayout *layout);

// Gives a dialog's own layout the one dialog padding and a gap between its blocks.
void forDialog(QLayout *layout, Gap gap = Gap::field);

} // namespace tsy::kit::layout
