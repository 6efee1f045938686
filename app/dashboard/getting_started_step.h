// One step of the getting-started card: an outlined button 220 wide with its icon (a green
// check once done), its label and an optional trailing text. A done step stays clickable.
#pragma once

#include "kit/theme/icons.h"

#include <QPushButton>

#include <functional>

class QLabel;

namespace tsy::dashboard {

class GettingStartedStep : public QPushButton {
    Q_OBJECT
public:
    static inline const QColor kDoneGreen{0x1E, 0x9E, 0x4A};

    GettingStartedStep(kit::Icon icon, bool done, QWidget *parent = nullptr);
    // The label and the trailing text, set on every language change by the card.
    void setTexts(const QString &label, const QString &trailing);

    bool isDone() const { return done_; }
    QString label() const;
    QString trailing() const;
    kit::IconGlyph *icon() const { return icon_; }

    QSize sizeHint() const override;

private:
    bool done_;
    kit::IconGlyph *icon_;
    QLabel *label_;
    QLabel *trailing_;
};

} // namespace tsy::dashboard
