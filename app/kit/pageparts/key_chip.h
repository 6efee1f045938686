// Small parts of the frame's widgets: colours for style sheets and the key chip.
#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>

#include <functional>

namespace tsy::kit {

// "#rrggbb" or "rgba(…)" for a style sheet.
QString cssColor(const QColor &color);

// A key combination as a small bordered label.
class KeyChip : public QLabel {
    Q_OBJECT
public:
    explicit KeyChip(const QString &keys, QWidget *parent = nullptr);
    QString keys() const { return text(); }
};

} // namespace tsy::kit
