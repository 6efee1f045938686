// Autonomous mode as the user last saw it, kept for the container's life. An engine that
// restarts, or a profile locked and opened again, may come back with another mode than the
// one left (a mode left on found off sends nothing more, and nothing else would say so): the
// first status read after such a break is compared with the mode before it, and a difference
// is told on the automation overview and in a desktop notification.
#pragma once

#include "automation/automation_api.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace tsy::automation {

enum class AutomationMode { off, active, paused };
// Off whenever the mode is not enabled, whatever "paused" says.
AutomationMode automationModeOf(const AutomationStatus &status);

// What ended the session the mode was seen in.
enum class SessionBreak { engineRestart, lock, signOut };

struct AutomationModeChange {
    AutomationMode before = AutomationMode::off;
    AutomationMode now = AutomationMode::off;
    SessionBreak after = SessionBreak::engineRestart;
    bool operator==(const AutomationModeChange &) const = default;
};

// "Autonomous mode is now off: it was active before the engine restarted. …"
QString automationModeChangeText(const text::AppLocalizations &l, const AutomationModeChange &change);

// Its state is the change still to tell, none when there is nothing to say.
class AutomationModeWatch : public cells::Notifier<std::optional<AutomationModeChange>> {
public:
    explicit AutomationModeWatch(cells::Container &container);

    // Every status read of the engine goes through here.
    void observe(const AutomationStatus &status);
    // The user has read the notice.
    void acknowledge();

    // The sign-in state, as it changes: leaving the signed-in state is a break; signing in
    // again as the same account after one reads the status at once, so that the change is
    // told wherever the user is; another account starts with nothing known.
    void signedOut(SessionBreak why);
    void signedIn(const QString &account);

private:
    void tellDesktop(const AutomationModeChange &change);

    QPointer<cells::Container> container_;
    std::optional<AutomationMode> known_;
    std::optional<QString> account_;
    std::optional<SessionBreak> break_;
    bool signedIn_ = false;
};

extern const cells::NotifierProvider<AutomationModeWatch> automationModeWatchProvider;

} // namespace tsy::automation
