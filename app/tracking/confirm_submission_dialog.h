// The question before a submission is recorded: an optional reference (a confirmation
// number, a receipt) and Cancel or Confirm. Escape and closing answer as Cancel; the field
// is made with the dialog and goes with it, what is typed in it kept until it is recorded.
#pragma once

#include "kit/forms/unsent_field.h"
#include "kit/dialogs/dialog_frame.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tsy::tracking {

class ConfirmSubmissionDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit ConfirmSubmissionDialog(QWidget *parent);
    QLineEdit *referenceField() const { return field_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *confirmButton() const { return confirm_; }

private:
    QLabel *heading_;
    QLabel *prompt_;
    QLineEdit *field_;
    QPushButton *cancel_;
    QPushButton *confirm_;
};

// The trimmed reference when the user confirmed (possibly empty); nothing otherwise.
// `typed`, when given, gets the typed texts for the action that sends them.
QCoro::Task<std::optional<QString>> askSubmissionReference(QWidget *parent, std::vector<kit::TypedText> *typed = nullptr);

} // namespace tsy::tracking
