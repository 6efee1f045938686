// The local AI page: the built-in cloud AI with its quota, the local model runtime with its
// models and downloads, and why local AI is worth it; its header leads to the personal
// providers of the settings.
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

#include <chrono>

class QPushButton;

namespace tsy::kit {
class PageScaffold;
}

namespace tsy::ai {

class BuiltinCloudAiCard;
class LocalAiEnginePanel;
class LocalAiBenefitsCard;

class LocalAiScreen : public QWidget {
    Q_OBJECT
public:
    // `pollInterval`: how often running downloads are asked for.
    explicit LocalAiScreen(cells::Container &container, std::chrono::milliseconds pollInterval = std::chrono::seconds(1),
                           QWidget *parent = nullptr);

    kit::PageScaffold *scaffold() const { return page_; }
    QPushButton *personalKeysButton() const { return keys_; }
    BuiltinCloudAiCard *builtinCard() const { return builtin_; }
    LocalAiEnginePanel *enginePanel() const { return engine_; }
    LocalAiBenefitsCard *benefitsCard() const { return benefits_; }

private:
    kit::PageScaffold *page_;
    QPushButton *keys_;
    BuiltinCloudAiCard *builtin_;
    LocalAiEnginePanel *engine_;
    LocalAiBenefitsCard *benefits_;
};

} // namespace tsy::ai
