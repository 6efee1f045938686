// A labelled line of the detail page: the label (2 parts of the width, muted) and the value
// as selectable plain text (5 parts). An empty value, or "—", reads "Not specified".
#pragma once

#include <QWidget>

class QLabel;

namespace tsy::opportunities {

class DetailRow : public QWidget {
    Q_OBJECT
public:
    DetailRow(const QString &label, const QString &value, QWidget *parent = nullptr);
    QLabel *labelLabel() const { return label_; }
    QLabel *valueLabel() const { return value_; }
    // What the value reads as.
    static QString shownValue(const QString &value);

private:
    QLabel *label_;
    QLabel *value_;
};

} // namespace tsy::opportunities
