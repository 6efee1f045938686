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
// forDialog(layout) gives a dialog's own layout the one dialog padding; a Column
// for a dialog takes .padding(Padding::dialog).
#pragma once

#include "kit/theme/spacing.h"

#include <QBoxLayout>
#include <QFormLayout>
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

class Column;
class Row;

// One entry of a Column or a Row; made implicitly from the kinds listed above.
class Item {
public:
    Item(QWidget *widget);
    Item(QLayout *layout);
    Item(Gap gap);
    Item(Stretch stretch);
    Item(Align align);
    Item(Grow grow);
    Item(const Column &column);
    Item(const Row &row);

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

class Column : public Box {
public:
    Column(std::initializer_list<Item> items) : Box(QBoxLayout::TopToBottom, items) {}
    Column &spacing(Gap gap) { Box::spacing(gap); return *this; }
    Column &spacing(int pixels) { Box::spacing(pixels); return *this; }
    Column &padding(QMargins margins) { Box::padding(margins); return *this; }
};

class Row : public Box {
public:
    Row(std::initializer_list<Item> items) : Box(QBoxLayout::LeftToRight, items) {}
    Row &spacing(Gap gap) { Box::spacing(gap); return *this; }
    Row &spacing(int pixels) { Box::spacing(pixels); return *this; }
    Row &padding(QMargins margins) { Box::padding(margins); return *this; }
};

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

// Gives a dialog's own layout the one dialog padding and a gap between its blocks.
void forDialog(QLayout *layout, Gap gap = Gap::field);

} // namespace tsy::kit::layout
