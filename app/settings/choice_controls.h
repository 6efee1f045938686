// Stand-ins for the kit's switch and segmented choice until they are shared.
#pragma once

#include "kit/pageparts/icons.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace tsy::settings {

class ToggleSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr) : QCheckBox(parent) {}
};

// Segments side by side, exactly one selected; `selected` is emitted only on a user's choice.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    // Listens to idClicked, which a click emits and setChecked does not, so setValue stays silent.
    // Clicking the segment already selected emits `selected` again.
    explicit SegmentedChoice(QWidget *parent = nullptr) : QWidget(parent), group_(new QButtonGroup(this))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        group_->setExclusive(true);
        connect(group_, &QButtonGroup::idClicked, this, [this](int id) { emit selected(values_.at(id)); });
    }
    // The button's id is its index in values_, so both must grow together and segments keep their
    // order: the third one added has id 2 and its value at values_[2]. Values should be distinct,
    // as a lookup finds only the first match.
    void addSegment(const QString &value, const QString &label, std::optional<kit::Icon> icon = {})
    {
        auto *b = new QPushButton(label, this);
        b->setCheckable(true);
        if (icon)
            b->setIcon(kit::glyphIcon(*icon, 16, palette().color(QPalette::ButtonText)));
        group_->addButton(b, int(values_.size()));
        values_.push_back(value);
        static_cast<QHBoxLayout *>(layout())->addWidget(b);
    }
    void setSegmentLabel(const QString &value, const QString &label)
    {
        if (auto *b = button(value))
            b->setText(label);
    }
    // An unknown value leaves the selection as it was.
    void setValue(const QString &value)
    {
        if (auto *b = button(value))
            b->setChecked(true);
    }
    // Before anything is selected checkedId is -1 and the result is a null string.
    QString value() const
    {
        const int id = group_->checkedId();
        return id < 0 ? QString() : values_.at(id);
    }
    // Null for a value that was never added; the setters above rely on this to ignore it.
    QAbstractButton *button(const QString &value) const
    {
        const int i = values_.indexOf(value);
        return i < 0 ? nullptr : group_->button(i);
    }

signals:
    void selected(const QString &value);

private:
    QButtonGroup *group_;
    QStringList values_;
};

} // namespace tsy::settings
