// Actions the engine's going away cut off. A save on its way when the engine stops fails
// with "engine_unreachable" while the router has already taken its page away, so nobody is
// told. runScreenAction records such failures here (what it was, and its name for the
// user); once the engine is back and the profile open again, the first signed-in page says
// which actions could not be completed, once.
#pragma once

#include "kit/widgets/display.h"
#include "platform/cells/cells.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tsy::kit {

class InterruptedActions {
public:
    struct Entry {
        QString what;                  // for the log
        std::function<QString()> title; // the user's name of it; empty when it has none
    };

    // An action begun while a profile was open failed for want of an engine. It counts once
    // the engine is known to have gone (`engineGone`, now or later); a failure while the
    // engine stays is only a failure, told where it happened.
    void record(Entry entry, bool engineGone);
    // The engine left the usable state: what failed before it was cut off by that.
    void engineWentAway();
    // An action succeeded: the engine was there after all for what failed before.
    void engineAnswered();
    // Hands over the actions cut off by the engine's going, once.
    std::vector<Entry> take();
    bool empty() const { return confirmed_.empty() && pending_.empty(); }

    // Whether a profile is open, as the sign-in state says (the kit cannot see it): the
    // sign-in pages' own actions are not reported after the user signed in again.
    void setProfileOpen(bool open) { profileOpen_ = open; }
    bool profileOpen() const { return profileOpen_; }

private:
    std::vector<Entry> confirmed_;
    std::vector<Entry> pending_;
    bool profileOpen_ = false;
};

// The one record of the container, living as long as it; it follows the supervisor's state.
extern const cells::Provider<std::shared_ptr<InterruptedActions>> interruptedActionsProvider;

// What the first signed-in page shows after an engine restart when actions were cut off:
// their names, and a Dismiss button. Hidden when there is nothing to say.
class InterruptedActionsNotice : public InfoBanner {
    Q_OBJECT
public:
    explicit InterruptedActionsNotice(QWidget *parent = nullptr);
    // Takes the record's actions and shows them; false (and hidden) when there are none.
    bool showFrom(InterruptedActions &record);
    QPushButton *dismissButton() const { return button(); }

private:
    void applyTexts();
    std::vector<InterruptedActions::Entry> entries_;
};

// The sentence for `entries` (one, several, or unnamed ones), in the active language.
QString interruptedActionsText(const std::vector<InterruptedActions::Entry> &entries);

} // namespace tsy::kit
