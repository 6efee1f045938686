// One line of a settings section: an optional leading icon, a title with a text under
// it, and the control on the right (a button, a drop-down, a switch).
#pragma once

#include "kit/pageparts/icons.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace tsy::settings {

class SettingRow : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::optional<kit::Icon> icon = {};
        kit::SchemeRole iconRole = &kit::ColorScheme::onSurfaceVariant;
        QWidget *trailing = nullptr;
    };
    explicit SettingRow(Args args, QWidget *parent = nullptr);

    // Engine and user texts are set as plain text.
    void setTitle(const QString &title);
    void setText(const QString &text); // an empty text hides the line
    QString title() const;
    QString text() const;
    kit::IconGlyph *icon() const { return icon_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *textLabel() const { return text_; }

private:
    kit::IconGlyph *icon_ = nullptr;
    QLabel *title_;
    QLabel *text_;
};

} // namespace tsy::settings
