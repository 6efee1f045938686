// A row of joined segments of which at most one is chosen.
//   Mode::alwaysOne  — one segment is always chosen; pressing it again keeps it.
//   Mode::emptiable  — pressing the chosen segment clears the choice.
// Screen readers see a group (named with setAccessibleName) of radio buttons. The group is
// one Tab stop (the chosen segment, else the first); the arrow keys move the focus between
// segments without choosing, and Space or Enter chooses, so that looking at the choices
// through the keyboard never changes a value by itself.
#pragma once

#include "kit/theme/icons.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace tsy::kit {

class SegmentButton;

class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    enum class Mode { alwaysOne, emptiable };
    struct Option {
        QString value;
        QString label; // shown as plain text
        std::optional<Icon> icon = std::nullopt; // drawn before the label
    };

    explicit SegmentedChoice(Mode mode, QWidget *parent = nullptr);

    // Replaces the segments; the choice is kept when its value is still offered. In
    // alwaysOne mode the first option is chosen when nothing else is.
    void setOptions(const QList<Option> &options);
    // Changes the labels only (after a change of language), in the order of the options.
    void setLabels(const QStringList &labels);
    QList<Option> options() const { return options_; }
    Mode mode() const { return mode_; }

    std::optional<QString> value() const;
    // Chooses the option of `value`; nothing or an unknown value clears the choice
    // (in alwaysOne mode: chooses the first option). Emits no signal.
    void setValue(const std::optional<QString> &value);

    QAbstractButton *segment(int index) const;
    int count() const { return int(segments_.size()); }

Q_SIGNALS:
    // The user changed the choice.
    void valueChanged();

private:
    friend class SegmentButton;
    void pressed(int index);
    void moveFocus(int from, int step);
    void refreshSegments();

    Mode mode_;
    QList<Option> options_;
    QList<SegmentButton *> segments_;
    int chosen_ = -1;
};

} // namespace tsy::kit
