// The checklist of a new user: complete the profile, import a CV, run a search, create a
// monitor; each step goes to the screen where it is done.
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace tsy::dashboard {

class GettingStartedStep;

class GettingStartedCard : public QWidget {
    Q_OBJECT
public:
    // The profile step is done from this completeness on.
    static constexpr std::int64_t kProfileDoneFrom = 60;

    GettingStartedCard(cells::Container &container, std::int64_t profileCompleteness, QWidget *parent = nullptr);
    const std::vector<GettingStartedStep *> &steps() const { return steps_; }

private:
    std::vector<GettingStartedStep *> steps_;
};

} // namespace tsy::dashboard
