// The row of one personal AI provider: where it runs, its name, what is known of it (kind,
// model, key, last test, consent), and its controls: up and down in the fallback order, the
// switch, and the menu Test, Edit, Delete. The switch shows the engine's value: it moves once
// the list has been read again.
#pragma once

#include "ai/ai_api.h"
#include "kit/widgets/list_row.h"

#include <functional>

class QAction;
class QMenu;

namespace tsy::kit {
class IconButton;
class IconGlyph;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::ai {

class AiProviderCard : public kit::ListRow {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int step)> onMove; // -1 up, +1 down
        std::function<void(bool enabled)> onToggle;
        std::function<void()> onTest;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
    };
    AiProviderCard(AiProviderRecord provider, bool isFirst, bool isLast, Actions actions, QWidget *parent = nullptr);

    const AiProviderRecord &provider() const { return provider_; }
    kit::IconButton *upButton() const { return up_; }
    kit::IconButton *downButton() const { return down_; }
    kit::ToggleSwitch *enabledSwitch() const { return switch_; }
    kit::IconButton *menuButton() const { return more_; }
    QAction *testAction() const { return test_; }
    QAction *editAction() const { return edit_; }
    QAction *deleteAction() const { return delete_; }
    // Off while a new order is on its way: a press would move a provider of the old list.
    void setArrowsEnabled(bool enabled);

private:
    void applyTexts();

    AiProviderRecord provider_;
    bool isFirst_;
    bool isLast_;
    Actions actions_;
    kit::IconButton *up_;
    kit::IconButton *down_;
    kit::ToggleSwitch *switch_;
    kit::IconButton *more_;
    QAction *test_;
    QAction *edit_;
    QAction *delete_;
};

} // namespace tsy::ai
