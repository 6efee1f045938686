#include "tracking/status_card.h"

#include "kit/format/action_text.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tsy::tracking {

namespace {
constexpr int kGlyphSize = 18;
} // namespace

StatusCard::StatusCard(QString status, QStringList allowedTransitions, std::function<void(const QString &)> onMove,
                       QWidget *parent)
    : QFrame(parent), status_(std::move(status)), moves_(orderedTransitions(allowedTransitions))
{
    setObjectName(QStringLiteral("StatusCard"));
    auto *row = new QWidget;
    auto *flow = new kit::FlowLayout(row, kit::Spacing::field, kit::Spacing::item);
    flow->setContentsMargins(0, 0, 0, 0);

    chip_ = new kit::Chip(kit::Chip::Kind::action);
    chip_->setObjectName(QStringLiteral("currentStatus"));
    chip_->setLeadingIcon(applicationStatusIcon(status_));
    // It shows the status; nothing happens on a press, so it takes no Tab stop.
    chip_->setFocusPolicy(Qt::NoFocus);
    auto *arrow = new kit::IconGlyph(kit::icons::arrowForward, kGlyphSize);
    arrow->setObjectName(QStringLiteral("statusArrow"));
    if (layoutDirection() == Qt::RightToLeft)
        arrow->setPixmap(arrow->pixmap().transformed(QTransform().scale(-1, 1)));
    // The chip and the arrow as tall as the buttons, centred on the line with them.
    auto *current = new QWidget;
    auto *currentRow = new QHBoxLayout(current);
    currentRow->setContentsMargins(0, 0, 0, 0);
    currentRow->setSpacing(kit::Spacing::field);
    currentRow->addWidget(chip_, 0, Qt::AlignVCenter);
    currentRow->addWidget(arrow, 0, Qt::AlignVCenter);
    const std::unique_ptr<QPushButton> probe(kit::makeButton(kit::ButtonWeight::secondary));
    current->setFixedHeight(probe->sizeHint().height());
    flow->addWidget(current);

    for (const QString &code : moves_) {
        auto *button = kit::makeButton(kit::ButtonWeight::secondary);
        button->setObjectName(QStringLiteral("move:") + code);
        button->setIcon(applicationStatusQIcon(code, kGlyphSize, palette().color(QPalette::ButtonText), layoutDirection()));
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
        connect(button, &QPushButton::clicked, this, [onMove, code] { onMove(code); });
        flow->addWidget(button);
        buttons_ << button;
    }

    auto *card = new kit::SectionCard({.child = row});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    text::onLanguageChanged(this, [this] {
        const auto l = text::current();
        chip_->setLabel(applicationStatusLabel(l, status_));
        chip_->setAccessibleDescription(text::tx("Statut actuel", "Current status"));
        for (int i = 0; i < buttons_.size(); ++i)
            buttons_[i]->setText(kit::actionText(applicationStatusLabel(l, moves_[i])));
    });
}

QPushButton *StatusCard::moveButton(const QString &code) const
{
    const qsizetype at = moves_.indexOf(code);
    return at < 0 ? nullptr : buttons_[at];
}

void StatusCard::setMovesEnabled(bool enabled)
{
    // A disabled button hands its focus to the window's next control, out of the card: the
    // card keeps it while the move runs, so that the card built for the new status (or the
    // button again, after a refused move) gets it back.
    if (!enabled) {
        for (auto *button : buttons_)
            if (button->hasFocus()) {
                parkedFrom_ = button;
                setFocus(Qt::OtherFocusReason);
            }
    }
    for (auto *button : buttons_)
        button->setEnabled(enabled);
    if (enabled && parkedFrom_ && hasFocus())
        parkedFrom_->setFocus(Qt::OtherFocusReason);
    if (enabled)
        parkedFrom_.clear();
}

} // namespace tsy::tracking
