// One row of the sources catalogue: the icon by method and state, the name with the
// "verified" badge, the subtitle, and the controls the source allows.
#pragma once

#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "sources/sources_api.h"

#include <functional>

class QToolButton;

namespace tsy::kit {
class IconGlyph;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::sources {

class SourceRow : public kit::ListRow {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(bool enabled)> onToggle;
        std::function<void()> onSettings;
        std::function<void()> onDelete;
        std::function<void()> onOfficialLink;
    };
    SourceRow(SourceRecord source, Actions actions, QWidget *parent = nullptr);

    const SourceRecord &source() const { return source_; }
    kit::IconGlyph *icon() const { return icon_; }
    bool hasBadge() const { return badge_ != nullptr; }
    // Null when the source does not have the control.
    QToolButton *officialLinkButton() const { return link_; }
    QToolButton *settingsButton() const { return settings_; }
    kit::ToggleSwitch *enabledSwitch() const { return switch_; }
    QToolButton *deleteButton() const { return delete_; }

private:
    void applyTexts();

    SourceRecord source_;
    Actions actions_;
    kit::IconGlyph *icon_;
    QWidget *badge_ = nullptr;
    kit::IconButton *link_ = nullptr;
    kit::IconButton *settings_ = nullptr;
    kit::ToggleSwitch *switch_ = nullptr;
    kit::IconButton *delete_ = nullptr;
};

} // namespace tsy::sources
