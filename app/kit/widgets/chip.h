// A chip: a small pill-shaped control in one of three kinds.
//   action    — a press runs something (clicked());
//   filter    — a toggle that shows a check mark when on (toggled(bool));
//   removable — a value with a small remove button inside (removeRequested()); the chip
//               itself is not pressable, its remove button takes the keyboard focus.
// The label is shown and announced as plain text: an "&" in it is a character, not a
// keyboard accelerator.
#pragma once

#include "kit/theme/icons.h"

#include <QAbstractButton>

#include <optional>

class QToolButton;

namespace tsy::kit {

class Chip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { action, filter, removable };

    Chip(Kind kind, const QString &label = {}, QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    QString label() const { return label_; }
    void setLabel(const QString &label);
    void setLeadingIcon(std::optional<Icon> icon);
    // The remove button of a removable chip; null for the other kinds.
    QToolButton *removeButton() const { return remove_; }
    // Whether a press on the chip's body does something: an action or filter chip that takes
    // the focus. One given Qt::NoFocus only shows its label.
    bool pressable() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void removeRequested();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();
    void placeRemoveButton();

    Kind kind_;
    QString label_;
    std::optional<Icon> icon_;
    QToolButton *remove_ = nullptr;
};

} // namespace tsy::kit
