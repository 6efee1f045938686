#include "kit/pageparts/styled.h"

#include "kit/a11y/accessibility.h"
#include "platform/text/text.h"


namespace tsy::kit {

QLabel *styledLabel(const QString &content, TextStyle style, SchemeRole role, QWidget *parent)
{
    auto *label = text::plainLabel(content, parent);
    label->setWordWrap(true);
    onThemeChanged(label, [label, style, role] {
        label->setFont(textStylesOf().*style);
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                 .arg(roleColor(role).name(QColor::HexArgb)));
    });
    return label;
}

void themedStyleSheet(QWidget *widget, std::function<QString(const Theme &)> make)
{
    onThemeChanged(widget, [widget, make = std::move(make)] { widget->setStyleSheet(make(currentTheme())); });
}

void markHeading(QLabel *label)
{
    a11y::setKind(label, a11y::Kind::heading);
    label->setProperty("tsyHeading", true);
}

} // namespace tsy::kit
