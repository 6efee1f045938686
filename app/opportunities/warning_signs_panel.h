// The warning panel above the detail's sections: the signs typical of scams the engine found,
// in the danger tone when together they mark a likely scam, else in the warning tone.
// Screen readers meet it as one group named "Warning signs".
#pragma once

#include "opportunities/opportunity_detail_api.h"

#include <QFrame>
#include <QList>

class QLabel;

namespace tsy::opportunities {

class WarningSignsPanel : public QFrame {
    Q_OBJECT
public:
    explicit WarningSignsPanel(FraudSignals fraud, QWidget *parent = nullptr);
    bool dangerTone() const { return signals_.highRisk; }
    QLabel *introLabel() const { return intro_; }
    // One label per sign, in order.
    const QList<QLabel *> &signLabels() const { return lines_; }

private:
    FraudSignals signals_;
    QLabel *title_;
    QLabel *intro_;
    QList<QLabel *> lines_;
};

} // namespace tsy::opportunities
