// A dialog that asks for one line of text: a title, the field (prefilled and focused),
// an optional help line, Cancel and Save. The caller gets the text, or nothing when the
// user cancelled; the dialog is gone by then, and what was typed is kept as `keep` says
// (kit/forms/unsent_texts.h): the dialog of the same name on the same page offers it again.
#pragma once

#include "kit/forms/unsent_field.h"
#include "kit/dialogs/dialog_frame.h"

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tsy::kit {

struct TextEntryOptions {
    QString title;
    QString initialText = {};
    QString helpText = {};
    // Whether Enter in the field saves (it never saves through a default button otherwise).
    bool enterSaves = true;
    // Checked on Save: an error text keeps the dialog open and shows it under the field.
    std::function<std::optional<QString>(const QString &)> validate = {};
    // The field's name in the key of its kept text (the dialogs of one page differ by it).
    UnsentField keep = {.name = QStringLiteral("text")};
};

class TextEntryDialog : public Dialog {
    Q_OBJECT
public:
    TextEntryDialog(TextEntryOptions options, QWidget *parent = nullptr);
    QLineEdit *field() const { return field_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    QLabel *errorLabel() const { return error_; }
    // Accepts unless the text is refused.
    void save();

private:
    TextEntryOptions options_;
    QLineEdit *field_;
    QLabel *error_;
    QPushButton *cancel_;
    QPushButton *save_;
};

QCoro::Task<std::optional<QString>> askText(QWidget *parent, TextEntryOptions options);

} // namespace tsy::kit
