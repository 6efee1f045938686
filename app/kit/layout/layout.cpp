/*
 * Turns builder values into Qt box, form and grid layouts. An item wraps a closure that knows how
 * to add one thing to a box layout, and the builders only store items and settings until build()
 * or attachTo() makes a new layout and runs the shared fill step over it. The builders hold plain
 * widget pointers, so the widgets must still be alive at that moment. reflow() and clearLayout()
 * work later, on layouts that already exist.
 */
#include "kit/layout/layout.h"

#include <QWidget>

#include <algorithm>

namespace tsy::kit::layout {

Item::Item(QWidget *widget) : add_([widget](QBoxLayout *l) { l->addWidget(widget); }) {}

Item::Item(QLayout *layout) : add_([layout](QBoxLayout *l) { l->addLayout(layout); }) {}

Item::Item(Gap gap) : add_([gap](QBoxLayout *l) { l->addSpacing(px(gap)); }) {}

Item::Item(Stretch stretch) : add_([stretch](QBoxLayout *l) { l->addStretch(stretch.factor); }) {}

Item::Item(Align align) : add_([align](QBoxLayout *l) { l->addWidget(align.widget, 0, align.alignment); }) {}

Item::Item(Grow grow)
    : add_([grow](QBoxLayout *l) {
          if (auto *const *widget = std::get_if<QWidget *>(&grow.what)) {
              l->addWidget(*widget, grow.factor, grow.alignment);
          } else {
              auto *layout = std::get<QLayout *>(grow.what);
              l->addLayout(layout, grow.factor);
              // addLayout() takes no alignment, and setAlignment() finds a layout only among the
              // items already added, so this comes second.
              if (grow.alignment)
                  l->setAlignment(layout, grow.alignment);
          }
      })
{
}

// A nested builder is copied and built only when the outer layout is, so nothing is
// made for a builder that is never attached.
Item::Item(const Box &box) : add_([box](QBoxLayout *l) { l->addLayout(box.build()); }) {}

Box::Box(QBoxLayout::Direction direction, std::initializer_list<Item> items) : direction_(direction), items_(items) {}

Box &Box::spacing(Gap gap)
{
    spacing_ = px(gap);
    return *this;
}

Box &Box::spacing(int pixels)
{
    spacing_ = pixels;
    return *this;
}

Box &Box::padding(QMargins margins)
{
    padding_ = margins;
    return *this;
}

void Box::fill(QBoxLayout *layout) const
{
    // Set even when zero, because Qt would otherwise use the margins and spacing of the current
    // style.
    layout->setContentsMargins(padding_);
    layout->setSpacing(spacing_);
    for (const auto &item : items_)
        item.addTo(layout);
}

QBoxLayout *Box::build() const
{
    // This layout has no parent, so the caller owns it until it is nested or set on a widget.
    auto *layout = new QBoxLayout(direction_);
    fill(layout);
    return layout;
}

QBoxLayout *Box::attachTo(QWidget *widget) const
{
    // The widget must not have a layout yet: Qt keeps the first one and refuses another.
    auto *layout = new QBoxLayout(direction_, widget);
    fill(layout);
    return layout;
}

namespace {

void fillForm(QFormLayout *layout, const std::vector<Form::Line> &lines, int spacing, QMargins padding)
{
    layout->setContentsMargins(padding);
    layout->setVerticalSpacing(spacing);
    // Form::spacing() changes only the gap between rows; the gap between label and field is fixed
    // here.
    layout->setHorizontalSpacing(Spacing::field);
    for (const auto &line : lines) {
        if (line.field)
            layout->addRow(line.label, line.field);
        else
            layout->addRow(line.label);
    }
}

} // namespace

QFormLayout *Form::build() const
{
    auto *layout = new QFormLayout;
    fillForm(layout, lines_, spacing_, padding_);
    return layout;
}

QFormLayout *Form::attachTo(QWidget *widget) const
{
    auto *layout = new QFormLayout(widget);
    fillForm(layout, lines_, spacing_, padding_);
    return layout;
}

Grid &Grid::row(std::vector<Cell> cells)
{
    rows_.push_back(std::move(cells));
    return *this;
}

Grid &Grid::flow(const std::vector<QWidget *> &widgets, int columns)
{
    // At least one column, so the modulo below never divides by zero. With 5 widgets and 2
    // columns, rows start at i = 0, 2 and 4, and the last row holds one widget.
    columns = std::max(1, columns);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (i % std::size_t(columns) == 0)
            rows_.emplace_back();
        rows_.back().emplace_back(widgets[i]);
    }
    return *this;
}

Grid &Grid::spacing(int horizontal, int vertical)
{
    horizontal_ = horizontal;
    vertical_ = vertical;
    return *this;
}

Grid &Grid::stretch(int column, int factor)
{
    // Pairs are applied in the order given, so for a repeated column the last factor wins.
    stretches_.emplace_back(column, factor);
    return *this;
}

Grid &Grid::minimumWidth(int column, int pixels)
{
    minimumWidths_.emplace_back(column, pixels);
    return *this;
}

void Grid::fill(QGridLayout *layout) const
{
    layout->setContentsMargins(padding_);
    layout->setHorizontalSpacing(horizontal_);
    layout->setVerticalSpacing(vertical_);
    // A null widget leaves its place empty but still counts: in {a, null, b}, b lands in column 2.
    for (std::size_t r = 0; r < rows_.size(); ++r)
        for (std::size_t c = 0; c < rows_[r].size(); ++c)
            if (QWidget *widget = rows_[r][c].widget)
                layout->addWidget(widget, int(r), int(c), rows_[r][c].alignment);
    for (const auto &[column, factor] : stretches_)
        layout->setColumnStretch(column, factor);
    for (const auto &[column, pixels] : minimumWidths_)
        layout->setColumnMinimumWidth(column, pixels);
}

QGridLayout *Grid::build() const
{
    auto *layout = new QGridLayout;
    fill(layout);
    return layout;
}

QGridLayout *Grid::attachTo(QWidget *widget) const
{
    auto *layout = new QGridLayout(widget);
    fill(layout);
    return layout;
}

void reflow(QGridLayout *grid, const std::vector<QWidget *> &widgets, int columns)
{
    columns = std::max(1, columns);
    for (QWidget *widget : widgets)
        grid->removeWidget(widget);
    // A QGridLayout never gives up columns it once had, so old ones need their stretch reset.
    // Going from 4 columns to 2 gives columns 0 and 1 a stretch of 1, and columns 2 and 3 a
    // stretch of 0.
    const int before = grid->columnCount();
    for (int c = 0; c < std::max(before, columns); ++c)
        grid->setColumnStretch(c, c < columns ? 1 : 0);
    for (std::size_t i = 0; i < widgets.size(); ++i)
        grid->addWidget(widgets[i], int(i) / columns, int(i) % columns);
}

void forDialog(QLayout *layout, Gap gap)
{
    // Replaces the margins and spacing already set, so call it after a builder's build().
    layout->setContentsMargins(Padding::dialog);
    layout->setSpacing(px(gap));
}

void clearLayout(QLayout *layout)
{
    // takeAt() hands over ownership of the item and returns null once the layout is empty.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, and without this the widget would stay on screen
            // until then.
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout *child = item->layout())
            clearLayout(child);
        // For a nested layout the item is the layout itself, so it must be emptied before this.
        // For a widget only the wrapper goes.
        delete item;
    }
}

} // namespace tsy::kit::layout
