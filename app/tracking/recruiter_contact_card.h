// The recruiter contact the user types in: name, e-mail and phone, saved as typed. The
// fields are filled once, from the record first shown; a refetch never overwrites them.
#pragma once

#include "tracking/sheet_parts.h"
#include "tracking/tracking_api.h"

#include <QFrame>

class QPushButton;

namespace tsy::kit {
class TextField;
}

namespace tsy::tracking {

class RecruiterContactCard : public QFrame {
    Q_OBJECT
public:
    RecruiterContactCard(SheetContext sheet, const ApplicationRecord &application, QWidget *parent = nullptr);

    kit::TextField *nameField() const { return name_; }
    kit::TextField *emailField() const { return email_; }
    kit::TextField *phoneField() const { return phone_; }
    QPushButton *saveButton() const { return save_; }

private:
    void save();

    SheetContext sheet_;
    kit::TextField *name_;
    kit::TextField *email_;
    kit::TextField *phone_;
    QPushButton *save_;
};

} // namespace tsy::tracking
