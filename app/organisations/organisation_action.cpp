/*
 * Hands an organisation's action to kit::runScreenAction, adding the providers to read again and
 * an engine client for the task.
 */
#include "organisations/organisation_action.h"

#include "organisations/organisations_api.h"

namespace tsy::organisations {

bool runOrganisationAction(QWidget *screen, cells::Container &container, QString organisationId, OrganisationAction action,
                           kit::EngineTask task)
{
    // The members and activity providers are picked by organisation id, whereas the list is a
    // single provider, so a changed name or role reaches it too.
    return kit::runScreenAction(screen, container,
                                {.what = action.what,
                                 .invalidate = {&organisationMembersProvider(organisationId),
                                                &organisationAuditProvider(organisationId), &organisationsProvider},
                                 .successText = std::move(action.message),
                                 .always = std::move(action.always)},
                                kit::withEngineClient(container, std::move(task)));
}

} // namespace tsy::organisations
