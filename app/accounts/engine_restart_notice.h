// The line the sign-in pages show after the engine restarted under an open profile:
// the engine forgot the session, so the user must unlock again, and is told so.
#pragma once

#include "kit/widgets/display.h"
#include "platform/cells/cells.h"

namespace tsy::accounts {

class EngineRestartNotice : public kit::InfoBanner {
    Q_OBJECT
public:
    // Give it its parent at once: it may show itself before it is laid out.
    EngineRestartNotice(cells::Container &container, QWidget *parent);
    QString text() const;

private:
    void refresh();

    cells::Container &container_;
};

} // namespace tsy::accounts
