// Why one would run AI on this computer: four lines, no data.
#pragma once

#include "kit/pageparts/frames.h"

namespace tsy::ai {

class LocalAiBenefitsCard : public kit::SectionCard {
    Q_OBJECT
public:
    explicit LocalAiBenefitsCard(QWidget *parent = nullptr);
};

} // namespace tsy::ai
