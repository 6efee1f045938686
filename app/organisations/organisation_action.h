// How an action of an organisation's detail runs: the action, then its members, its
// activity and the list of organisations read again, then the message. A failure is the
// catalogue's text in an error snackbar and refreshes nothing.
#pragma once

#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"

#include <QString>

#include <functional>

class QWidget;

namespace tsy::organisations {

struct OrganisationAction {
    QString what;                          // for the log
    std::function<QString()> message = {}; // the snackbar on success, when given
    std::function<void()> always = {};     // in every outcome, while the screen is shown
};

// Runs `task` with the client read as it starts. Never fails (a missing engine is the
// action's failure, told like any other); false when an action of `screen` already runs.
bool runOrganisationAction(QWidget *screen, cells::Container &container, QString organisationId, OrganisationAction action,
                           kit::EngineTask task);

} // namespace tsy::organisations
