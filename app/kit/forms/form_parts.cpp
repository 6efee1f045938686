/*
 * Makes the buttons and the error slot of a form and runs the form's asynchronous action between
 * them. runFormAction() sets the button busy and empties the slot before it spawns formAction(),
 * which awaits the action and then puts a failure in the slot and frees the button. While busy,
 * BusyButton hides its text and draws a turning arc moved by a timer; the label is stored apart so
 * that it can come back.
 */
#include "kit/forms/form_parts.h"

#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/errors/error_message.h"
#include "kit/pageparts/display.h"

#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace tsy::kit {

QPushButton *makeButton(ButtonWeight weight, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    if (weight == ButtonWeight::primary)
        b->setProperty("tsyVariant", QStringLiteral("filled"));
    else if (weight == ButtonWeight::text)
        b->setProperty("tsyVariant", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

BusyButton::BusyButton(QWidget *parent) : QPushButton(parent)
{
    setProperty("tsyVariant", QStringLiteral("filled"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
}

void BusyButton::setLabel(const QString &label)
{
    label_ = label;
    if (!busy_)
        setText(label);
    // The name is set even while busy: the visible text is empty then, and readers would have
    // nothing else to say.
    setAccessibleName(label);
}

void BusyButton::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    setEnabled(!busy);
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
        angle_ = (angle_ + 30) % 360;
        update();
    }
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
    // Qt counts arcs in sixteenths of a degree, counterclockwise, so the negated angle turns
    // clockwise. At 30 degrees per 50 ms tick a turn takes 12 ticks, 600 ms.
    p.drawArc(ring, -angle_ * 16, 270 * 16);
}

ErrorSlot::ErrorSlot(QWidget *parent) : QWidget(parent), notice_(new kit::WarningNotice(QString(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(notice_);
    setVisible(false);
}

void ErrorSlot::setError(const QString &text)
{
    error_ = text;
    notice_->setText(text);
    setVisible(!text.isEmpty());
}

namespace {
QCoro::Task<> formAction(QWidget *page, BusyButton *button, ErrorSlot *error, std::function<QCoro::Task<>()> action)
{
    async::Guard guard(page);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // Only stored here, so success and failure both pass the page check below.
        failure = std::current_exception();
    }
    // The page may have gone during the await, and its button and slot are raw pointers: nothing
    // may touch them before this test.
    if (!guard)
        co_return;
    if (failure)
        error->setError(kit::errorMessage(text::current(), failure));
    button->setBusy(false);
}
} // namespace

void runFormAction(QWidget *page, BusyButton *button, ErrorSlot *error, const QString &what,
                   std::function<QCoro::Task<>()> action)
{
    button->setBusy(true);
    error->setError(QString());
    async::spawn(what, [page, button, error, action = std::move(action)] { return formAction(page, button, error, action); });
}

} // namespace tsy::kit
