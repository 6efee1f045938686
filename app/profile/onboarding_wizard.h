// The first page of a newly registered user, outside the signed-in frame: the profile in
// seven steps over the profile's own cards, each saving its changes as they are made, and
// Finish, which marks the onboarding as done. "Resume setup" on "My profile" leads back
// here for as long as it is not; every visit starts at the first step.
#pragma once

#include "platform/cells/cells.h"
#include "profile/profile_api.h"

#include <QWidget>

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tsy::kit {
class AsyncView;
}

namespace tsy::profile {

class ProfileCard;

// The wizard once the profile is read.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 7;

    OnboardingPage(cells::Container &container, const Profile &profile, QWidget *parent = nullptr);
    void setProfile(const Profile &profile);

    // 0 to kSteps - 1.
    int step() const { return step_; }
    // The cards of the step shown, in order.
    const std::vector<ProfileCard *> &cards() const { return cards_; }
    template <class T>
    T *card() const
    {
        for (ProfileCard *c : cards_)
            if (auto *t = qobject_cast<T *>(c))
                return t;
        return nullptr;
    }

    QLabel *stepLine() const { return stepLine_; }
    QLabel *stepTitle() const { return stepTitle_; }
    QProgressBar *progress() const { return progress_; }
    QPushButton *importButton() const { return import_; }
    QPushButton *laterButton() const { return later_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *skipButton() const { return skip_; }
    // "Continue" on steps 1 to 6, "Finish" on the last.
    QPushButton *nextButton() const { return next_; }

private:
    void showStep(int index);
    void applyTexts();
    void finish();

    cells::Container &container_;
    Profile profile_;
    int step_ = 0;
    std::vector<ProfileCard *> cards_;
    QLabel *heading_;
    QLabel *stepLine_;
    QLabel *stepTitle_;
    QLabel *stepHint_;
    QProgressBar *progress_;
    QPushButton *import_;
    QPushButton *later_;
    QPushButton *back_;
    QPushButton *skip_;
    QPushButton *next_;
    QScrollArea *scroll_;
    QWidget *cardsBox_;
    QVBoxLayout *cardsColumn_;
};

class OnboardingWizard : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWizard(cells::Container &container, QWidget *parent = nullptr);
    kit::AsyncView *view() const { return view_; }
    // The wizard, once the profile was read.
    OnboardingPage *page() const;

private:
    kit::AsyncView *view_;
};

} // namespace tsy::profile
