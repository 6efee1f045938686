#include "kit/widgets/chip.h"

#include "kit/a11y/accessibility.h"

#include "kit/widgets/pill.h"
#include "platform/text/text.h"

#include <QEvent>
#include <QPainter>
#include <QToolButton>

namespace tsy::kit {

namespace {
constexpr int kRemoveSize = 20;
constexpr int kRemoveRoom = kRemoveSize + 4; // the button and a small gap before the text

PillLook chipLook(const Chip &chip)
{
    const Theme &theme = currentTheme();
    const ColorScheme &c = theme.scheme;
    PillLook look;
    look.font = theme.text.labelLarge;
    const bool on = chip.kind() == Chip::Kind::filter && chip.isChecked();
    if (on) {
        look.background = c.secondaryContainer;
        look.foreground = c.onSecondaryContainer;
    } else {
        look.background = c.surface;
        look.border = c.outline; // a control's border: 3:1 against the surface
        look.foreground = c.onSurfaceVariant;
    }
    const bool pressable = chip.pressable();
    if (pressable && chip.underMouse() && chip.isEnabled())
        look.background = QColor::fromRgbF(
            look.background.redF() * 0.92 + c.primary.redF() * 0.08, look.background.greenF() * 0.92 + c.primary.greenF() * 0.08,
            look.background.blueF() * 0.92 + c.primary.blueF() * 0.08);
    if (!chip.isEnabled())
        look.foreground.setAlphaF(0.38f);
    if (chip.kind() == Chip::Kind::removable)
        look.padding.setRight(6);
    return look;
}

std::optional<Icon> shownIcon(const Chip &chip, const std::optional<Icon> &leading)
{
    if (chip.kind() == Chip::Kind::filter && chip.isChecked())
        return icons::check;
    return leading;
}
} // namespace

Chip::Chip(Kind kind, const QString &label, QWidget *parent) : QAbstractButton(parent), kind_(kind)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCheckable(kind == Kind::filter);
    if (kind == Kind::removable) {
        setFocusPolicy(Qt::NoFocus);
        remove_ = new QToolButton(this);
        remove_->setAutoRaise(true);
        remove_->setCursor(Qt::PointingHandCursor);
        remove_->setFixedSize(kRemoveSize, kRemoveSize);
        remove_->setIconSize(QSize(16, 16));
        remove_->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 10px; background: transparent; padding: 0; }"));
        connect(remove_, &QToolButton::clicked, this, &Chip::removeRequested);
        onThemeChanged(remove_, [this] { remove_->setIcon(glyphIcon(icons::close, 16, currentTheme().scheme.onSurfaceVariant)); });
    } else {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    onThemeChanged(this, [this] {
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this] {
        updateGeometry();
        update();
    });
    setLabel(label);
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void Chip::setLabel(const QString &label)
{
    label_ = label;
    // Kept out of QAbstractButton::text, which would read "&" as an accelerator.
    setAccessibleName(label);
    applyTexts();
    updateGeometry();
    update();
}

void Chip::applyTexts()
{
    if (!remove_)
        return;
    remove_->setToolTip(text::tx("Retirer", "Remove"));
    remove_->setAccessibleName(text::tx("Retirer ", "Remove ") + label_);
}

void Chip::setLeadingIcon(std::optional<Icon> icon)
{
    icon_ = icon;
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const
{
    // Sized for the check mark too, so that a filter chip keeps its width when it toggles.
    const PillLook look = chipLook(*this);
    const std::optional<Icon> icon = kind_ == Kind::filter ? std::optional<Icon>(icons::check) : icon_;
    return pillSize(look, icon, label_, remove_ ? kRemoveRoom : 0);
}

QSize Chip::minimumSizeHint() const
{
    const PillLook look = chipLook(*this);
    return QSize(look.height + (remove_ ? kRemoveRoom : 0), look.height);
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PillLook look = chipLook(*this);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    paintPill(painter, rect(), look, shownIcon(*this, icon_), label_, remove_ ? kRemoveRoom : 0, mirrored);
    if (hasFocus())
        paintPillFocus(painter, rect(), currentTheme().scheme.primary);
}

void Chip::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeRemoveButton();
}

void Chip::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeRemoveButton();
}

void Chip::placeRemoveButton()
{
    if (!remove_)
        return;
    const int y = (height() - kRemoveSize) / 2;
    const int x = layoutDirection() == Qt::RightToLeft ? 6 : width() - 6 - kRemoveSize;
    remove_->move(x, y);
}

bool Chip::pressable() const { return kind_ != Kind::removable && focusPolicy() != Qt::NoFocus; }

bool Chip::event(QEvent *event)
{
    // Decided when first shown, after its owner chose its focus: a chip that is no press
    // target is read as the words it shows, not as a button that does nothing.
    if (event->type() == QEvent::Polish && kind_ != Kind::removable && !pressable())
        a11y::setKind(this, a11y::Kind::text);
    return QAbstractButton::event(event);
}

// A chip no key reaches shows something and is no press target either: a press goes to what
// holds it (the card that opens), and the pointer does not promise an action.
bool Chip::hitButton(const QPoint &pos) const { return pressable() && rect().contains(pos); }

void Chip::enterEvent(QEnterEvent *event)
{
    if (kind_ != Kind::removable)
        setCursor(pressable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::enterEvent(event);
}

} // namespace tsy::kit
