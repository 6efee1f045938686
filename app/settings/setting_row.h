// One line of a settings section: an optional leading icon, a title with a text under
// it, and the control on the right (a button, a drop-down, a switch).
#pragma once

#include "kit/theme/icons.h"
#include "kit/widgets/list_row.h"

#include <optional>

namespace tsy::settings {

class SettingRow : public kit::ListRow {
    Q_OBJECT
public:
    struct Args {
        std::optional<kit::Icon> icon = {};
        kit::SchemeRole iconRole = &kit::ColorScheme::onSurfaceVariant;
        QWidget *trailing = nullptr;
    };
    explicit SettingRow(Args args, QWidget *parent = nullptr);

    // Engine and user texts are set as plain text.
    void setText(const QString &text) { setSubtitle(text); } // an empty text hides the line
    QString text() const { return subtitle(); }
    kit::IconGlyph *icon() const { return icon_; }
    QLabel *textLabel() const { return subtitleLabel(); }

private:
    kit::IconGlyph *icon_ = nullptr;
};

} // namespace tsy::settings
