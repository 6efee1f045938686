// An on/off switch: a checkable button drawn as a track with a thumb. Screen readers
// see a check box named by accessibleName() (give it the label of the setting it
// changes); Space toggles it, and so does a press anywhere on it.
#pragma once

#include <QAbstractButton>

namespace tsy::kit {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    // With the name screen readers announce.
    explicit ToggleSwitch(const QString &accessibleName, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace tsy::kit
