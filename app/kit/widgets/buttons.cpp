/*
 * Builds the kit's push buttons, menu buttons and dialog button rows, and runs a button that shows
 * a turning arc while work is under way. A variant property set on each widget drives the icon
 * tint here, and icons are redrawn through onThemeChanged so that they follow a change of theme.
 * The busy button disables itself, blanks its text and lets a timer advance an angle that its
 * paint handler reads. FocusReturn brackets that disabled spell: disabled() notes who held the
 * focus and who received it, and enabled() gives it back if the user has not moved on.
 */
#include "kit/widgets/buttons.h"

#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/layout/layout.h"
#include "kit/a11y/row_focus.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QPainter>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::kit {

namespace {

constexpr const char *kIconCode = "tsyButtonIcon";

// The colour of a button's label, by its variant.
QColor labelColour(const QWidget *button)
{
    const auto &scheme = currentTheme().scheme;
    const QString variant = button->property(kVariant).toString();
    if (variant == QLatin1String("filled"))
        return scheme.onPrimary;
    if (variant == QLatin1String("danger"))
        return scheme.onError;
    return scheme.primary;
}

} // namespace

QPushButton *makeButton(ButtonWeight weight, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    if (weight == ButtonWeight::primary)
        b->setProperty(kVariant, QStringLiteral("filled"));
    else if (weight == ButtonWeight::text)
        b->setProperty(kVariant, QStringLiteral("text"));
    else if (weight == ButtonWeight::danger)
        b->setProperty(kVariant, QStringLiteral("danger"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton *makeButton(ButtonWeight weight, Icon icon, QWidget *parent)
{
    auto *b = makeButton(weight, parent);
    setButtonIcon(b, icon);
    return b;
}

void setButtonIcon(QPushButton *button, Icon icon)
{
    // The property doubles as a marker that the theme callback is registered, so later icon
    // changes repaint without adding another callback.
    const bool first = !button->property(kIconCode).isValid();
    button->setProperty(kIconCode, int(icon.codepoint));
    const auto paint = [button] {
        // The icon is read back from the property, not captured, so the one registered callback
        // draws whichever icon was set last.
        const Icon shown{char16_t(button->property(kIconCode).toInt())};
        button->setIcon(buttonGlyphIcon(shown, 18, labelColour(button)));
    };
    if (first)
        onThemeChanged(button, paint);
    else
        paint();
}

QToolButton *makeMenuButton(Icon icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setProperty(kVariant, "menu");
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    onThemeChanged(button, [button, icon] { button->setIcon(buttonGlyphIcon(icon, 18, labelColour(button))); });
    return button;
}

DialogButtons dialogButtons(QDialog *dialog, bool acceptOnConfirm)
{
    auto *dismiss = makeButton(ButtonWeight::text, dialog);
    auto *confirm = makeButton(ButtonWeight::primary, dialog);
    confirm->setDefault(true);
    // Cancel unless the dialog names it otherwise (its own texts are set after these).
    text::onLanguageChanged(dismiss, [dismiss] { dismiss->setText(text::tx("Annuler", "Cancel")); });
    QObject::connect(dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
    if (acceptOnConfirm)
        QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    using namespace layout;
    return {dismiss, confirm, Row{Stretch{}, dismiss, confirm}.spacing(Gap::item).build()};
}

BusyButton::BusyButton(QWidget *parent) : QPushButton(parent)
{
    setProperty(kVariant, QStringLiteral("filled"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
}

// Call after the control is disabled: only then is the focus widget the one that took over. A null
// argument means there is nothing to give back.
void FocusReturn::disabled(QWidget *hadFocus)
{
    control_ = hadFocus;
    taker_ = hadFocus ? QApplication::focusWidget() : nullptr;
    if (hadFocus)
        owedFocus() = {control_, taker_};
}

void FocusReturn::enabled()
{
    if (owedFocus().control == control_)
        owedFocus() = {};
    QWidget *now = QApplication::focusWidget();
    // Focus returns only if nobody holds it or the interim taker still does; a widget the user
    // chose meanwhile keeps it.
    if (control_ && control_->isEnabled() && control_->isVisible() && (!now || now == taker_))
        control_->setFocus(Qt::OtherFocusReason);
    control_ = nullptr;
    taker_ = nullptr;
}

void BusyButton::setLabel(const QString &label)
{
    label_ = label;
    if (!busy_)
        setText(label);
    setAccessibleName(label);
}

void BusyButton::setBusy(bool busy)
{
    // A repeated setBusy(true) would find the disabled button without focus and overwrite the
    // remembered control with null.
    if (busy_ == busy)
        return;
    busy_ = busy;
    if (busy) {
        // Read before disabling, which takes the focus away.
        QWidget *hadFocus = hasFocus() ? this : nullptr;
        setEnabled(false);
        focusReturn_.disabled(hadFocus);
    } else {
        setEnabled(true);
        focusReturn_.enabled();
    }
    // A label set while busy is held in label_ and appears here; the accessible name stays while
    // the text is empty.
    setText(busy ? QString() : label_);
    if (busy && !timer_)
        timer_ = startTimer(50);
    if (!busy && timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
    update();
}

void BusyButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timer_) {
        // 30 degrees every 50 ms makes a full turn in 12 ticks, about 0.6 s.
        angle_ = (angle_ + 30) % 360;
        update();
        return;
    }
    // The button's own timers: a reader's press is an animated click, ended by one of them.
    QPushButton::timerEvent(event);
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!busy_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Disabled, QPalette::ButtonText), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const int d = 18;
    const QRectF ring((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    // Qt counts in sixteenths of a degree, counter-clockwise, so the negated start turns the arc
    // clockwise; the 270 degree span leaves a quarter open.
    p.drawArc(ring, -angle_ * 16, 270 * 16);
}

} // namespace tsy::kit
