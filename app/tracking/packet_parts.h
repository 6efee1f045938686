// The parts of the packet page: a notice line with its icon, a row of a value to copy, and
// a box of points to check in the error-container colours.
#pragma once

#include "kit/theme/icons.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tsy::tracking {

class PacketNoticeRow : public QWidget {
    Q_OBJECT
public:
    PacketNoticeRow(kit::Icon icon, kit::SchemeRole iconRole, QWidget *parent = nullptr);
    void setText(const QString &text);
    QLabel *label() const { return label_; }

private:
    QLabel *label_;
};

// The label (small), the value as selectable text, and a copy button: the value goes to the
// clipboard and "Copied" shows.
class PacketCopyRow : public QWidget {
    Q_OBJECT
public:
    PacketCopyRow(std::function<QString()> label, const QString &value, QWidget *parent = nullptr);
    QString labelText() const;
    QString value() const { return value_; }
    QLabel *valueLabel() const { return valueLabel_; }
    QToolButton *copyButton() const { return copy_; }

private:
    QString value_;
    QLabel *label_;
    QLabel *valueLabel_;
    QToolButton *copy_;
};

// A warning icon and the title, then one line "• item" per item.
class PacketWarningBox : public QFrame {
    Q_OBJECT
public:
    PacketWarningBox(std::function<QString()> title, const QStringList &items, QWidget *parent = nullptr);
    QString title() const;
    QStringList lines() const;

private:
    QLabel *title_;
    QList<QLabel *> lines_;
};

// A label whose text can be selected with the mouse and the keyboard, shown as plain text.
QLabel *selectableText(const QString &text);

} // namespace tsy::tracking
