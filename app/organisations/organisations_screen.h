// "/orgs": the user's organisations, creating one and joining one with an invitation
// code. Only a device linked and paired reaches them; otherwise the page says so and
// leads to the sync settings.
#pragma once

#include "platform/cells/cells.h"

#include "kit/pageparts/refresh_in_place.h"

#include <QPointer>
#include <QWidget>

#include <exception>

class QPushButton;

namespace tsy::kit {
class AsyncView;
class PageScaffold;
} // namespace tsy::kit

namespace tsy::organisations {

class OrganisationsScreen : public QWidget, public kit::RefreshesInPlace {
    Q_OBJECT
public:
    explicit OrganisationsScreen(cells::Container &container, QWidget *parent = nullptr);

    // Shown again after a while away: the device may have been linked or unlinked meanwhile,
    // so the status that decides the whole page is read again.
    void refreshInPlace() override;

    bool ready() const { return state_ == State::ready; }
    QPushButton *joinButton() const { return join_; }
    QPushButton *createButton() const { return create_; }
    QPushButton *syncSettingsButton() const { return syncSettings_; } // null while ready
    kit::AsyncView *listView() const { return list_; }                // null while not ready

    void createOrganisationFlow();
    void joinOrganisationFlow();

private:
    enum class State { none, waiting, syncRequired, statusUnread, ready };
    void showState(State state);
    cells::Container &container_;
    kit::PageScaffold *page_;
    QWidget *holder_;
    QWidget *content_ = nullptr;
    QPointer<kit::AsyncView> list_;
    QPointer<QPushButton> syncSettings_;
    QPushButton *join_;
    QPushButton *create_;
    State state_ = State::none;
    std::exception_ptr statusFailure_;
};

} // namespace tsy::organisations
