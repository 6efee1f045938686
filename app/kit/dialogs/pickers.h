// The date and time pickers. Opened with open(), never exec(), and awaited:
//
//   auto day = co_await kit::pickDate(this, {.first = today, .last = today.addDays(1095), .initial = today});
//   if (!self || !day) co_return;   // dismissed
//
// Tests answer the dialog that opens (testing::ScreenFixture::answerNextDate / answerNextTime).
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace tsy::kit {

struct DatePickRequest {
    QDate first = {};      // no bound when invalid
    QDate last = {};       // no bound when invalid
    QDate initial = {};    // today when invalid; kept within first..last
    QString helpText = {}; // shown above the calendar when given
};

class DatePickerDialog : public Dialog {
    Q_OBJECT
public:
    DatePickerDialog(const DatePickRequest &request, QWidget *parent);
    QCalendarWidget *calendar() const { return calendar_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QDate selectedDate() const;

private:
    QCalendarWidget *calendar_;
    QLabel *help_ = nullptr;
    QPushButton *ok_;
    QPushButton *cancel_;
};

class TimePickerDialog : public Dialog {
    Q_OBJECT
public:
    TimePickerDialog(QTime initial, QWidget *parent);
    QTimeEdit *timeEdit() const { return edit_; }
    QPushButton *okButton() const { return ok_; }
    QTime selectedTime() const;

private:
    QTimeEdit *edit_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

// The day chosen, or nothing when the dialog was dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, DatePickRequest request);
// The time chosen (hours and minutes), or nothing when the dialog was dismissed.
QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QTime initial);

} // namespace tsy::kit
