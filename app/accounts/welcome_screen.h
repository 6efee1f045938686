// "/welcome": the profiles on this computer, last opened first, and the ways on. Each
// profile is a card (avatar, name, chevron); clicking it, or Enter / Space on it, opens
// "/login?profile=<id>".
#pragma once

#include "accounts/auth_state.h"
#include "platform/cells/cells.h"

#include <QFrame>
#include <QWidget>

namespace tsy::kit {
class AuthLayout;
} // namespace tsy::kit

class QPushButton;

namespace tsy::shell {
}

namespace tsy::accounts {

class ProfileListView;

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeScreen(cells::Container &container, QWidget *parent = nullptr);

    // The profiles in the order shown; one painted card per row in sight.
    const std::vector<LocalProfile> &profiles() const;
    ProfileListView *profileList() const { return list_; }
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
    ProfileListView *list_;
    QPushButton *create_;
    QPushButton *otherEmail_;
    QPushButton *import_;
    QString title_;
    QString subtitle_;
};

} // namespace tsy::accounts
