// The language choice of the public screens: "Français" | "English".
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tsy::kit {

class LanguagePicker : public QWidget {
    Q_OBJECT
public:
    explicit LanguagePicker(cells::Container &container, QWidget *parent = nullptr);

    QPushButton *frenchButton() const { return french_; }
    QPushButton *englishButton() const { return english_; }
    QLabel *label() const { return label_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(const QString &code);

    // Kept as a reference and not owned, so the container passed to the constructor must stay
    // alive for as long as this widget may use it.
    cells::Container &container_;
    // These pointers have no initial value here, so the constructor must set them before anything
    // reads them.
    QLabel *label_;
    QPushButton *french_;
    QPushButton *english_;
};

} // namespace tsy::kit
