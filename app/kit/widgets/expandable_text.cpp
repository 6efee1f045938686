/*
 * Switches one text between a clamped view and a scrolling view of the whole. The clamped view
 * reports when it cuts the text, and that decides whether the toggle is visible. A click on the
 * toggle goes through setExpanded, which makes the full view on first use, swaps the two views and
 * then refreshes height, label and toggle. The full view's height is computed from a bounded
 * beginning of the text, and again whenever text, width, theme or state changes it.
 */
#include "kit/widgets/expandable_text.h"

#include "kit/widgets/buttons.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/clamped_text.h"
#include "platform/text/text.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::kit {

ExpandableText::ExpandableText(const QString &text, QWidget *parent) : ExpandableText(text, Options{}, parent) {}

ExpandableText::ExpandableText(const QString &text, Options options, QWidget *parent)
    : QWidget(parent), text_(text), options_(options)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::hairline);
    const SchemeRole role = options_.role;
    clamped_ = new ClampedText(text_, options_.maxLines, textStylesOf().*options_.style,
                               [role] { return currentTheme().scheme.*role; }, this);
    column->addWidget(clamped_);
    toggle_ = makeButton(ButtonWeight::text, this);
    toggle_->setObjectName(QStringLiteral("showMore"));
    // Hidden until clamped_ reports through elidedChanged that the text was cut.
    toggle_->hide();
    column->addWidget(toggle_, 0, Qt::AlignLeft);
    connect(toggle_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
    connect(clamped_, &ClampedText::elidedChanged, this, [this] { updateToggle(); });
    text::onLanguageChanged(this, [this] { applyToggleText(); });
}

void ExpandableText::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    clamped_->setText(text_);
    // Once made, the full view stays around while collapsed, so its text must be kept in step. Its
    // height is only computed when expanded; otherwise the next expansion does it.
    if (full_) {
        full_->setPlainText(text_);
        fitFullView();
    }
    updateToggle();
}

void ExpandableText::setExpanded(bool expanded)
{
    if (expanded == expanded_)
        return;
    // Set before the rest, because fitFullView, applyToggleText and updateToggle all read it.
    expanded_ = expanded;
    if (expanded_ && !full_) {
        full_ = new QPlainTextEdit(this);
        full_->setObjectName(QStringLiteral("fullText"));
        full_->setReadOnly(true);
        full_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        full_->setTabChangesFocus(true);
        full_->setFrameShape(QFrame::NoFrame);
        full_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        full_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        full_->viewport()->setAutoFillBackground(false);
        full_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0; }"));
        full_->document()->setDocumentMargin(0);
        const TextStyle style = options_.style;
        const SchemeRole role = options_.role;
        onThemeChanged(full_, [this, style, role] {
            full_->setFont(textStylesOf().*style);
            QPalette palette = full_->palette();
            palette.setColor(QPalette::Text, currentTheme().scheme.*role);
            full_->setPalette(palette);
            fitFullView();
        });
        full_->setPlainText(text_);
        // Index 1 puts the view between the clamped text and the toggle.
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, full_);
    }
    clamped_->setVisible(!expanded_);
    if (full_)
        full_->setVisible(expanded_);
    fitFullView();
    applyToggleText();
    updateToggle();
    emit expandedChanged(expanded_);
}

void ExpandableText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width affects wrapping. Ignoring changes of height also keeps the setFixedHeight in
    // fitFullView, which can resize this widget, from starting another pass.
    if (expanded_ && event->size().width() != event->oldSize().width())
        fitFullView();
}

void ExpandableText::applyToggleText()
{
    toggle_->setText(expanded_ ? text::tx("Afficher moins", "Show less") : text::tx("Afficher plus", "Show more"));
    toggle_->setAccessibleDescription(expanded_ ? QString() : text::tx("Affiche tout le texte", "Shows the whole text"));
}

void ExpandableText::updateToggle()
{
    // While expanded the toggle stays even if the text would now fit, since it is the user's way
    // back.
    toggle_->setVisible(expanded_ || clamped_->isElided());
}

void ExpandableText::fitFullView()
{
    if (!full_ || !expanded_)
        return;
    // The height of the text's first lines, laid out on just enough of it to fill the most
    // lines the view shows: the rest is scrolled to, never laid out to size the view.
    const QFont font = full_->font();
    const QFontMetrics metrics(font);
    // The viewport may have no real width before its first layout; this widget's own width stands
    // in until a resize corrects it.
    const int shown = full_->viewport()->width() > 1 ? full_->viewport()->width() : this->width();
    const int width = std::max(1, shown);
    const int most = std::max(1, options_.maxExpandedLines);
    // Allows about one character per pixel of width, for one line more than the limit: with 24
    // lines and 400 px that is 25 * 401 = 10025 characters, however long the text is.
    const qsizetype enough = qsizetype(most + 1) * (width + 1);
    const QString start = text_.left(enough);
    QTextLayout layout(start, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    while (lines <= most) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // Line breaks in the text make lines of their own that the layout above counts as one.
    lines = std::min(most, std::max(1, lines + int(start.count(QLatin1Char('\n')))));
    const int frame = 2 * full_->frameWidth() + 2;
    // Five lines at a spacing of 20 px with no frame give 5 * 20 + 2 = 102 px.
    full_->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

} // namespace tsy::kit
