/*
 * Hides a text behind a toggle and offers a button that copies it. The toggle's signal drives the
 * area's visibility, the arrow and the layout above, while a language callback sets the labels.
 * The stored details_ feeds both the box and the clipboard, so copying works with the box closed.
 */
#include "kit/pageparts/details_disclosure.h"

#include "kit/dialogs/dialogs.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::kit {

DetailsDisclosure::DetailsDisclosure(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::section);

    toggle_ = new QToolButton;
    toggle_->setCheckable(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setAutoRaise(true);
    toggle_->setProperty(kVariant, "text");
    column->addWidget(toggle_, 0, Qt::AlignLeft);

    area_ = new QWidget;
    auto *areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    box_ = new QPlainTextEdit;
    box_->setObjectName(QStringLiteral("engineDetails"));
    box_->setReadOnly(true);
    // Keyboard selection is named as well, so the read-only text can be selected without a mouse.
    box_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    box_->setFont(mono);
    box_->setFixedHeight(220);
    // Long lines scroll sideways instead of breaking; showAsProse() turns wrapping on.
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    box_->setStyleSheet(QStringLiteral("QPlainTextEdit#engineDetails { border-radius: 10px; padding: 6px; }"));
    areaLayout->addWidget(box_);
    auto *copyRow = new QHBoxLayout;
    copyRow->addStretch();
    copy_ = new QPushButton;
    copy_->setIcon(glyphIcon(icons::contentCopy, 18, currentTheme().scheme.primary));
    copyRow->addWidget(copy_);
    areaLayout->addLayout(copyRow);
    // Matches the unchecked toggle: no toggled signal is sent for the starting state, so it is set
    // by hand.
    area_->setVisible(false);
    column->addWidget(area_);

    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        area_->setVisible(open);
        toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // A centring box above sizes its card from the hint: tell every level.
        for (QWidget *w = area_; w; w = w->parentWidget())
            w->updateGeometry();
        // Lay the opened box out now (a scroll area above resizes on its layout request),
        // so its Copy button is where it shows before the next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    });
    connect(copy_, &QPushButton::clicked, this, [this] { copyDetails(); });
    text::onLanguageChanged(this, [this] {
        toggle_->setText(text::tx("Détails techniques", "Technical details"));
        // Read back from the toggle, so the toggle's text must be set first.
        box_->setAccessibleName(toggle_->text());
        copy_->setText(text::tx("Copier", "Copy"));
    });
}

void DetailsDisclosure::setDetails(const QString &details)
{
    // Setting the text again would reset the reader's selection and scroll position, so an
    // unchanged text is left alone.
    if (details_ == details)
        return;
    details_ = details;
    box_->setPlainText(details);
}

// Replaces the constructor's log look: the widget's own font instead of the fixed-width one,
// boxHeight instead of 220 pixels, and a centred toggle. The details themselves are not touched.
void DetailsDisclosure::showAsProse(int boxHeight)
{
    box_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box_->setFont(font());
    box_->setFixedHeight(boxHeight);
    layout()->setAlignment(toggle_, Qt::AlignHCenter);
}

void DetailsDisclosure::copyDetails()
{
    QGuiApplication::clipboard()->setText(details());
    // Tests the whole disclosure, not the box: with the box closed but the toggle on screen, the
    // message still appears.
    if (isVisible())
        showMessageSnackbar(this, text::tx("Copié dans le presse-papiers", "Copied to clipboard"));
}

} // namespace tsy::kit
