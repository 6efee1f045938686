// How a settings tab runs one change: through the kit's action runner, "Changes saved"
// on success and the error snackbar on failure, both only while the tab is shown.
// `control` is the part the user changed: it is held busy while its change runs, and
// one change of it runs at a time. `afterwards` runs in both outcomes while the control
// lives, so that the controls show again what is held (the engine's value after a refusal).
#pragma once

#include "kit/actions/screen_action.h"
#include "platform/cells/cells.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tsy::settings {

struct SettingsChange {
    QString what;                     // for the log: "change the theme"
    QWidget *tab = nullptr;           // where the snackbars go
    QWidget *control = nullptr;       // the part that runs it (the tab when null)
    std::vector<QAbstractButton *> buttons = {};
    std::function<void()> afterwards = {};
    // The message on success ("Changes saved" when none is given), and the cells read
    // again on success.
    std::function<QString()> successText = {};
    std::vector<const cells::ProviderBase *> invalidate = {};
    kit::ActionLength length = kit::ActionLength::brief; // lengthy: a backup, a restore
};

// False, doing nothing, while the same control's previous change still runs.
bool runSettingsChange(cells::Container &container, SettingsChange change, kit::ScreenTask task);

// An account change of the Account & security tab. The sign-in state itself takes the
// new account (which rebuilds the tab); a refusal leaves the account as it was.
inline bool runAccountSettingsChange(cells::Container &container, SettingsChange change, kit::ScreenTask task)
{
    return runSettingsChange(container, std::move(change), std::move(task));
}

// A change of the Preferences tab: afterwards, whether it succeeded or not, the cells
// are read again so that the controls show what the engine holds.
bool runPreferencesChange(cells::Container &container, SettingsChange change,
                          std::vector<const cells::ProviderBase *> refetch, kit::ScreenTask task);

QString changesSavedText();

} // namespace tsy::settings
