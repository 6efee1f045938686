// The state of the local model runtime in a tinted box: running with its version, installed
// but stopped, or not detected; unless it runs, the button to its installation guide, which
// opens only an http or https address.
#pragma once

#include "kit/widgets/display.h"

#include <optional>

class QPushButton;

namespace tsy::cells {
class Container;
}

namespace tsy::ai {

class LocalRuntimeStatusCard : public kit::InfoBanner {
    Q_OBJECT
public:
    LocalRuntimeStatusCard(cells::Container &container, QString runtime, std::optional<QString> version, QString installUrl,
                           QWidget *parent = nullptr);
    // Null while the runtime runs; disabled when the address is not one to open.
    QPushButton *guideButton() const { return button(); }

private:
    void applyTexts();
    QString runtime_;
    std::optional<QString> version_;
};

} // namespace tsy::ai
