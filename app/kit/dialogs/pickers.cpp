/*
 * Builds modal dialogs for choosing a day or a time and turns each into an awaitable optional
 * value. pickDate and pickTime create the dialog and hand it to awaitChoice, which opens it,
 * suspends until it ends, schedules its deletion and reads the selection only after acceptance.
 * Both constructors take their buttons from addOkCancel and set their titles in language
 * callbacks. A QPointer holds the dialog, since it can be destroyed with its parent while the
 * coroutine waits.
 */
#include "kit/dialogs/pickers.h"

#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/buttons.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tsy::kit {

namespace {

// Cancel and OK at the bottom right, OK the default.
void addOkCancel(QDialog *dialog, QBoxLayout *column, QPushButton *&ok, QPushButton *&cancel)
{
    const DialogButtons buttons = dialogButtons(dialog);
    ok = buttons.confirm;
    cancel = buttons.dismiss;
    text::onLanguageChanged(ok, [ok] { ok->setText(text::tx("OK", "OK")); });
    column->addLayout(buttons.row);
}

// Days before the first or after the last allowed one are drawn faded, as a disabled
// control's text: QCalendarWidget draws them like the days that can be chosen.
class BoundedCalendar : public QCalendarWidget {
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override
    {
        // Both bounds are inclusive: with 10 to 20 June allowed, the 10th and the 20th take the
        // normal drawing and the 9th and the 21st the faded one.
        if (date >= minimumDate() && date <= maximumDate()) {
            QCalendarWidget::paintCell(painter, rect, date);
            return;
        }
        QColor faded = currentTheme().scheme.onSurface;
        faded.setAlphaF(0.38f);
        // The same painter goes on to draw other cells, so the faded pen must not outlast this
        // one.
        painter->save();
        painter->setPen(faded);
        painter->drawText(rect, Qt::AlignCenter, locale().toString(date.day()));
        painter->restore();
    }
};

} // namespace

DatePickerDialog::DatePickerDialog(const DatePickRequest &request, QWidget *parent) : Dialog(parent)
{
    setModal(true);
    auto *column = new QVBoxLayout(this);
    layout::forDialog(column, layout::Gap::section);
    if (!request.helpText.isEmpty()) {
        help_ = styledLabel(request.helpText, &TextStyles::labelLarge, &ColorScheme::onSurfaceVariant, this);
        help_->setWordWrap(true);
        column->addWidget(help_);
    }
    calendar_ = new BoundedCalendar(this);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // An invalid bound is skipped, which leaves the calendar's own default limit on that side. The
    // bounds come before the selection so that it is fitted to them: with first on 10 June, an
    // initial 1 June becomes the 10th.
    if (request.first.isValid())
        calendar_->setMinimumDate(request.first);
    if (request.last.isValid())
        calendar_->setMaximumDate(request.last);
    // The calendar keeps the selection within its bounds.
    calendar_->setSelectedDate(request.initial.isValid() ? request.initial : QDate::currentDate());
    column->addWidget(calendar_);
    addOkCancel(this, column, ok_, cancel_);
    // A double click or Enter on a day chooses it.
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    // The help text is captured by value because request is a reference that may be gone when the
    // language changes later.
    text::onLanguageChanged(this, [this, help = request.helpText] {
        setWindowTitle(help.isEmpty() ? text::tx("Choisir une date", "Choose a date") : help);
        calendar_->setAccessibleName(text::tx("Calendrier", "Calendar"));
        calendar_->setLocale(QLocale(text::current().isEnglish() ? QLocale::English : QLocale::French));
    });
}

QDate DatePickerDialog::selectedDate() const { return calendar_->selectedDate(); }

TimePickerDialog::TimePickerDialog(QTime initial, QWidget *parent) : Dialog(parent)
{
    setModal(true);
    auto *column = new QVBoxLayout(this);
    layout::forDialog(column, layout::Gap::section);
    // Seconds are dropped, so 14:35:48 starts as 14:35. An invalid time starts at 09:00, while
    // midnight is valid and stays 00:00.
    edit_ = new QTimeEdit(initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(9, 0), this);
    edit_->setDisplayFormat(QStringLiteral("HH:mm"));
    column->addWidget(edit_);
    addOkCancel(this, column, ok_, cancel_);
    text::onLanguageChanged(this, [this] {
        setWindowTitle(text::tx("Choisir une heure", "Choose a time"));
        edit_->setAccessibleName(text::tx("Heure", "Time"));
    });
    setMinimumWidth(280);
}

QTime TimePickerDialog::selectedTime() const
{
    const QTime t = edit_->time();
    return QTime(t.hour(), t.minute());
}

namespace {
// Opens the dialog, waits for its end and reads what it holds when it was accepted.
template <class Value, class Dialog, class Read>
QCoro::Task<std::optional<Value>> awaitChoice(QPointer<Dialog> dialog, Read read)
{
    // The parent may be destroyed during this wait and take the dialog with it, so the pointer is
    // tested again before use.
    const int result = co_await async::openAndWait(dialog.data());
    if (!dialog)
        co_return std::nullopt;
    // Deletion waits for the event loop, so the dialog is still alive for the read below, and a
    // dismissed dialog is freed too.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return read(*dialog);
}
} // namespace

// An ordinary function, not a coroutine: request is used up by the constructor before awaitChoice
// starts, so nothing of it has to survive the wait.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, DatePickRequest request)
{
    return awaitChoice<QDate>(QPointer<DatePickerDialog>(new DatePickerDialog(request, parent)),
                              [](const DatePickerDialog &d) { return d.selectedDate(); });
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QTime initial)
{
    return awaitChoice<QTime>(QPointer<TimePickerDialog>(new TimePickerDialog(initial, parent)),
                              [](const TimePickerDialog &d) { return d.selectedTime(); });
}

} // namespace tsy::kit
