/*
 * Keeps a header button above one optional content widget and folds the content away with the
 * button's checked state, which is the only record of whether the section is open. A click or
 * setExpanded() changes that state, and the button's toggled signal then leads to applyExpanded(),
 * which derives the arrow, the content's visibility and the spoken description from it. Language
 * changes, theme changes and new content go through the same function.
 */
#include "kit/widgets/collapsible_section.h"

#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QAccessible>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::kit {

namespace {
} // namespace

CollapsibleSection::CollapsibleSection(const QString &title, bool expanded, QWidget *parent) : QWidget(parent)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(Spacing::item);
    header_ = new QToolButton(this);
    header_->setCheckable(true);
    // Set before toggled is connected, so the starting state does not emit expandedChanged.
    header_->setChecked(expanded);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setAutoRaise(true);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setIconSize(QSize(20, 20));
    column_->addWidget(header_);
    connect(header_, &QToolButton::toggled, this, [this](bool on) {
        // Applied first, so listeners of expandedChanged find the content already shown or hidden.
        applyExpanded();
        emit expandedChanged(on);
    });
    text::onLanguageChanged(this, [this] { applyExpanded(); });
    onThemeChanged(this, [this] {
        const Theme &t = currentTheme();
        header_->setFont(t.text.titleSmall);
        header_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1;"
                                              " padding: 6px 4px; text-align: left; }"
                                              "QToolButton:hover, QToolButton:focus { background: %2; border-radius: 8px; }")
                                   .arg(t.scheme.onSurface.name(), t.scheme.surfaceContainerHigh.name()));
        applyExpanded();
    });
    setTitle(title);
}

void CollapsibleSection::setTitle(const QString &title)
{
    // Set as plain text: a tool button reads "&" as an accelerator.
    header_->setText(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
    // Keeps the title undoubled: "R&D" is "R&&D" in the button's text but stays "R&D" here, where
    // title() reads it back.
    header_->setAccessibleName(title);
}

QString CollapsibleSection::title() const { return header_->accessibleName(); }

// Null only removes the present content; a new widget becomes the section's child through the
// layout and takes the current open or closed state.
void CollapsibleSection::setContent(QWidget *content)
{
    delete content_;
    content_ = content;
    if (content_) {
        column_->addWidget(content_);
        applyExpanded();
    }
}

bool CollapsibleSection::isExpanded() const { return header_->isChecked(); }

// Setting the state it already has emits nothing, as toggled fires only on a change.
void CollapsibleSection::setExpanded(bool expanded) { header_->setChecked(expanded); }

void CollapsibleSection::applyExpanded()
{
    const bool open = isExpanded();
    const Icon arrow = open ? icons::expandMore : (layoutDirection() == Qt::RightToLeft ? icons::chevronLeft : icons::chevronRight);
    header_->setIcon(glyphIcon(arrow, 20, currentTheme().scheme.onSurfaceVariant));
    if (content_)
        content_->setVisible(open);
    // Said after the title, so that a screen reader tells whether the section is open.
    header_->setAccessibleDescription(open ? text::tx("Section dépliée", "Section expanded")
                                           : text::tx("Section repliée", "Section collapsed"));
    // In this event the flags name the states that changed, not their values; expanded and
    // collapsed swap together, so both are set.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(header_, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tsy::kit
