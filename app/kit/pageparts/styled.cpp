#include "kit/pageparts/styled.h"

#include "kit/a11y/accessibility.h"
#include "platform/text/text.h"


namespace tsy::kit {

int WrappedLabel::heightForWidth(int width) const
{
    if (!wordWrap() || width <= 0)
        return QLabel::heightForWidth(width);
    const Layout now{text(), font(), contentsMargins(), margin(), indent(), textFormat()};
    if (!(now == laidOut_)) {
        laidOut_ = now;
        heights_.fill({0, 0});
    }
    for (const auto &[w, h] : heights_)
        if (w == width)
            return h;
    const int height = QLabel::heightForWidth(width);
    heights_[next_] = {width, height};
    next_ = (next_ + 1) % heights_.size();
    return height;
}

QLabel *styledLabel(const QString &content, TextStyle style, SchemeRole role, QWidget *parent)
{
    auto *label = new WrappedLabel(parent);
    text::setPlainText(label, content);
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
