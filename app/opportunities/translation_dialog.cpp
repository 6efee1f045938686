/*
 * Builds the dialog once from a finished translation: a heading, a scrolling column with the chip,
 * the points and the description, and a close button below. The texts of the translation are set
 * in the constructor and stay as received, while the button's label follows the language.
 */
#include "opportunities/translation_dialog.h"

#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "opportunities/badge_chip.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::opportunities {

namespace {
// Fixed width of the scroll area in logical pixels, so the length of a translation changes the
// height of the content and not the dialog's width.
constexpr int kContentWidth = 640;
}

TranslationDialog::TranslationDialog(TranslationResult translation, QWidget *parent) : kit::Dialog(parent)
{
    setModal(true);
    setWindowTitle(text::oneLine(translation.title));
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column);
    title_ = kit::styledLabel(translation.title, &kit::TextStyles::titleLarge, &kit::ColorScheme::onSurface, this);
    kit::markHeading(title_);
    column->addWidget(title_);

    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    // The margin on the right alone keeps the text clear of the vertical scroll bar.
    inner->setContentsMargins(0, 0, kit::Spacing::item, 0);
    inner->setSpacing(kit::Spacing::item);
    inner->addWidget(new BadgeChip(QStringLiteral("generated"), false, content), 0, Qt::AlignLeft);
    for (const QString &point : translation.summary) {
        auto *line = kit::styledLabel(QStringLiteral("• ") + point, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, content);
        inner->addWidget(line);
        points_ << line;
    }
    description_ = kit::styledLabel(translation.description, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, content);
    description_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    inner->addWidget(description_);
    // Takes up spare height, so a short translation stays at the top instead of spreading out.
    inner->addStretch(1);
    auto *scroll = new QScrollArea(this);
    // Lets the content follow the viewport's width, which matters because the horizontal scroll
    // bar is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the content here. Its layout is already in place, as
    // QScrollArea requires.
    scroll->setWidget(content);
    scroll->setFixedWidth(kContentWidth);
    scroll->setMinimumHeight(240);
    column->addWidget(scroll, 1);

    close_ = new QPushButton(this);
    // Enter closes the dialog through this button.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_);
    column->addLayout(buttons);
    text::onLanguageChanged(this, [this] { close_->setText(text::tx("Fermer", "Close")); });
}

} // namespace tsy::opportunities
