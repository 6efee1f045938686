// The first page of a newly registered user, outside the signed-in frame. It
// stands in for the onboarding steps until they are written: it says the profile
// is ready and leads on to the dashboard, marking onboarding as done.
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tsy::profile {

class OnboardingWizard : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWizard(cells::Container &container, QWidget *parent = nullptr);
    QPushButton *finishButton() const { return finish_; }

private:
    void finish();

    cells::Container &container_;
    QLabel *title_;
    QLabel *message_;
    QPushButton *finish_;
};

} // namespace tsy::profile
