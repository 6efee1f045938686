/*
 * Turns a SettingsChange into one kit screen action and starts it. runPreferencesChange() wraps
 * the caller's afterwards callback and hands over to runSettingsChange(), which fills in the
 * defaults and runs that callback itself when the action is refused, so a refused preference
 * change has its cells read again too.
 */
#include "settings/settings_change.h"

#include "platform/text/text.h"

#include <QPointer>

namespace tsy::settings {

QString changesSavedText() { return text::tx("Modifications enregistrées", "Changes saved"); }

bool runSettingsChange(cells::Container &container, SettingsChange change, kit::ScreenTask task)
{
    QWidget *screen = change.control ? change.control : change.tab;
    kit::ScreenAction action{.what = change.what, .buttons = change.buttons, .snackbarHost = change.tab};
    action.successText = change.successText ? change.successText : &changesSavedText;
    action.invalidate = change.invalidate;
    action.always = change.afterwards;
    action.length = change.length;
    const bool started = kit::runScreenAction(screen, container, std::move(action), std::move(task));
    // A change refused because the last one still runs: the control shows what is held.
    if (!started && change.afterwards)
        change.afterwards();
    return started;
}

bool runPreferencesChange(cells::Container &container, SettingsChange change,
                          std::vector<const cells::ProviderBase *> refetch, kit::ScreenTask task)
{
    QPointer<cells::Container> guard(&container);
    auto afterwards = change.afterwards;
    // The refetch comes before the caller's own callback, and the guard skips it once the
    // container is gone.
    change.afterwards = [guard, refetch, afterwards] {
        if (guard)
            for (const auto *provider : refetch)
                guard->invalidate(*provider);
        if (afterwards)
            afterwards();
    };
    return runSettingsChange(container, std::move(change), std::move(task));
}

} // namespace tsy::settings
