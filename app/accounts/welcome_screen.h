// "/welcome": the profiles on this computer, last opened first, and the ways on.
#pragma once

#include "accounts/auth_state.h"
#include "platform/cells/cells.h"

#include <QFrame>
#include <QWidget>

namespace tsy::kit {
class AuthLayout;
} // namespace tsy::kit

class QPushButton;
class QVBoxLayout;

namespace tsy::shell {
}

namespace tsy::accounts {

// One profile: avatar with the first letter, display name, a trailing arrow. Clicking
// it (or Enter / Space while focused) opens "/login?profile=<id>".
class ProfileCard : public QFrame {
    Q_OBJECT
public:
    ProfileCard(LocalProfile profile, std::function<void()> activate, QWidget *parent = nullptr);
    const LocalProfile &profile() const { return profile_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    LocalProfile profile_;
    std::function<void()> activate_;
};

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeScreen(cells::Container &container, QWidget *parent = nullptr);

    QList<ProfileCard *> cards() const;
    QPushButton *createButton() const { return create_; }
    QPushButton *otherEmailButton() const { return otherEmail_; }
    QPushButton *importButton() const { return import_; }
    kit::AuthLayout *layoutPart() const { return layout_; }
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }

    // The profiles in display order: the last opened one first, the others in the engine's order.
    static std::vector<LocalProfile> ordered(std::vector<LocalProfile> profiles, const std::optional<QString> &lastProfile);

private:
    void rebuild();
    void applyTexts();

    cells::Container &container_;
    kit::AuthLayout *layout_;
    QVBoxLayout *cardsBox_;
    QPushButton *create_;
    QPushButton *otherEmail_;
    QPushButton *import_;
    std::vector<LocalProfile> shown_;
    QString title_;
    QString subtitle_;
};

} // namespace tsy::accounts
