// The root of the interface: starts the engine, shows the router's pages, and
// keeps the theme and the language on the preferences (and, in "system" mode, on
// the desktop's light or dark setting, live).
#pragma once

#include "platform/cells/cells.h"
#include "platform/desktop/appearance.h"
#include "kit/settings/settings.h"

#include <QWidget>

#include <memory>

namespace tsy::shell {

// The desktop's light/dark source. Tests override it with a FakeAppearance.
extern const cells::Provider<std::shared_ptr<desktop::SystemAppearance>> systemAppearanceProvider;

// Dark when the mode says so, or in system mode when the desktop prefers dark.
bool darkThemeFor(kit::ThemeMode mode, bool systemPrefersDark);

class RootApp : public QWidget {
    Q_OBJECT
public:
    explicit RootApp(cells::Container &container, QWidget *parent = nullptr);
    ~RootApp() override;

    cells::Container &container() const { return container_; }

private:
    void applyTheme();

    cells::Container &container_;
    cells::Subscription languageSubscription_;
    cells::Subscription settingsSubscription_;
    std::shared_ptr<desktop::SystemAppearance> appearance_;
};

} // namespace tsy::shell
