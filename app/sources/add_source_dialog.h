// The address of a public page to add as a source, and an optional name. Answers true on
// "Detect and add", false otherwise; the screen reads the two fields afterwards.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace tsy::kit {
class TextField;
}

namespace tsy::sources {

class AddSourceDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit AddSourceDialog(QWidget *parent);

    kit::TextField *urlField() const { return url_; }
    kit::TextField *nameField() const { return name_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *intro_;
    kit::TextField *url_;
    kit::TextField *name_;
    QPushButton *cancel_;
    QPushButton *add_;
};

} // namespace tsy::sources
