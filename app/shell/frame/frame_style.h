// Small helpers of the frame's widgets: re-styling on a theme change, icons from the
// Material icon font, and the key chip.
#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>

#include <functional>

namespace tsy::shell {

// Runs `apply` now and after every theme change, for as long as `owner` lives.
void onThemeChanged(QObject *owner, std::function<void()> apply);

// "#rrggbb" or "rgba(…)" for a style sheet.
QString cssColor(const QColor &color);

// A label that shows one Material icon (by its name) at the given pixel size.
QLabel *materialIconLabel(const QString &name, int pixelSize, QWidget *parent = nullptr);
void setMaterialIcon(QLabel *label, const QString &name, int pixelSize, const QColor &color);
// The icon as a QIcon, for buttons and menus.
QIcon materialIcon(const QString &name, const QColor &color, int pixelSize = 20);

// A key combination as a small bordered label.
class KeyChip : public QLabel {
    Q_OBJECT
public:
    explicit KeyChip(const QString &keys, QWidget *parent = nullptr);
    QString keys() const { return text(); }
};

} // namespace tsy::shell
