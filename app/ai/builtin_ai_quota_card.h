// The weekly quota of the built-in cloud AI: a bar in the status colour the engine's flags
// call for, the units used, and the exhausted or warning text. The card compares no numbers
// itself: the engine says when the quota is near or past its end.
#pragma once

#include "ai/local_ai_api.h"
#include "kit/theme/theme.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tsy::ai {

// The colour role of the quota's state: error when exhausted, else the warning colour when
// warned, else primary.
kit::SchemeRole builtinQuotaRole(const BuiltinAiQuota &quota);

class BuiltinAiQuotaCard : public QWidget {
    Q_OBJECT
public:
    explicit BuiltinAiQuotaCard(BuiltinAiQuota quota, QWidget *parent = nullptr);

    QProgressBar *bar() const { return bar_; }
    QLabel *usedLabel() const { return used_; }
    // The exhausted or warning text; hidden when neither applies.
    QLabel *stateLabel() const { return state_; }

private:
    void apply();

    BuiltinAiQuota quota_;
    QLabel *heading_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QLabel *used_ = nullptr;
    QLabel *state_ = nullptr;
    QLabel *note_ = nullptr;
};

} // namespace tsy::ai
