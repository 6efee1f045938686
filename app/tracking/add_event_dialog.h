// The dialog that adds an event to an application: its type, title, an optional date and
// time (the date picker, then the time picker at 09:00), location and contact. Save keeps
// the dialog open while the title is blank.
#pragma once

#include "kit/forms/unsent_field.h"
#include "kit/dialogs/dialog_frame.h"

#include "tracking/tracking_api.h"

#include <QDateTime>
#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QComboBox;
class QPushButton;

namespace tsy::kit {
class TextField;
}

namespace tsy::tracking {

class AddEventDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit AddEventDialog(QWidget *parent = nullptr);

    QComboBox *typeBox() const { return type_; }
    kit::TextField *titleField() const { return title_; }
    kit::TextField *locationField() const { return location_; }
    kit::TextField *contactField() const { return contact_; }
    QPushButton *dateTimeButton() const { return when_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    std::optional<QDateTime> chosenDateTime() const { return chosen_; }
    // The body the dialog closes with, once accepted.
    NewEvent event() const;

private:
    void chooseDateTime();
    void save();
    void showDateTime();

    QComboBox *type_;
    kit::TextField *title_;
    QPushButton *when_;
    kit::TextField *location_;
    kit::TextField *contact_;
    QPushButton *cancel_;
    QPushButton *save_;
    std::optional<QDateTime> chosen_;
    bool picking_ = false;
};

// The new event's body, or nothing when the dialog was cancelled.
// `typed`, when given, gets the typed texts for the action that sends them.
QCoro::Task<std::optional<NewEvent>> askNewEvent(QWidget *parent, std::vector<kit::TypedText> *typed = nullptr);

} // namespace tsy::tracking
