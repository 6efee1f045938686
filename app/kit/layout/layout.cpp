#include "kit/layout/layout.h"

#include <QWidget>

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
    layout->setContentsMargins(padding_);
    layout->setSpacing(spacing_);
    for (const auto &item : items_)
        item.addTo(layout);
}

QBoxLayout *Box::build() const
{
    auto *layout = new QBoxLayout(direction_);
    fill(layout);
    return layout;
}

QBoxLayout *Box::attachTo(QWidget *widget) const
{
    auto *layout = new QBoxLayout(direction_, widget);
    fill(layout);
    return layout;
}

namespace {

void fillForm(QFormLayout *layout, const std::vector<Form::Line> &lines, int spacing, QMargins padding)
{
    layout->setContentsMargins(padding);
    layout->setVerticalSpacing(spacing);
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

void forDialog(QLayout *layout, Gap gap)
{
    layout->setContentsMargins(Padding::dialog);
    layout->setSpacing(px(gap));
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout *child = item->layout())
            clearLayout(child);
        delete item;
    }
}

} // namespace tsy::kit::layout
