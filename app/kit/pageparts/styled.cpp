#include "kit/pageparts/styled.h"

#include "kit/a11y/accessibility.h"
#include "platform/text/text.h"

#include <QEvent>
#include <QPalette>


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

namespace {

// A styled label takes its colour from its palette: a style sheet of its own would make Qt
// give it a style object of its own and parse and match that sheet each time the label is
// polished, which a page of cards pays hundreds of times. Only under an ancestor with a
// style sheet of its own (whose rules may reach labels, and win over a palette) does it
// wear the sheet that holds its colour and keeps it clear of borders and backgrounds.
class StyledLabel : public WrappedLabel {
public:
    StyledLabel(TextStyle style, SchemeRole role, QWidget *parent) : WrappedLabel(parent), style_(style), role_(role) {}

    // The font and the colour of the theme now.
    void apply()
    {
        setFont(textStylesOf().*style_);
        applyColor();
    }

    void applyColor()
    {
        const QColor color = roleColor(role_);
        if (underStyledAncestor()) {
            sheet_ = QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name(QColor::HexArgb));
            setStyleSheet(sheet_);
            return;
        }
        if (!sheet_.isEmpty() && styleSheet() == sheet_)
            setStyleSheet({});
        sheet_.clear();
        QPalette shown = palette();
        shown.setColor(QPalette::WindowText, color);
        setPalette(shown);
    }

protected:
    bool event(QEvent *event) override
    {
        // Polished once its page is put together: only then are its ancestors known. (The
        // font stays: a caller may have set its own since.)
        if (event->type() == QEvent::Polish)
            applyColor();
        return WrappedLabel::event(event);
    }

private:
    bool underStyledAncestor() const
    {
        for (const QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (!w->styleSheet().isEmpty())
                return true;
        return false;
    }

    TextStyle style_;
    SchemeRole role_;
    QString sheet_;
};

} // namespace

QLabel *styledLabel(const QString &content, TextStyle style, SchemeRole role, QWidget *parent)
{
    auto *label = new StyledLabel(style, role, parent);
    text::setPlainText(label, content);
    label->setWordWrap(true);
    onThemeChanged(label, [label] { label->apply(); });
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
