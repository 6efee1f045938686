// The small dialog the tracking cards ask a text with: a title, one field of one to five
// lines (Enter starts a new line), Cancel and Save. The caller gets the trimmed text, or
// nothing when the user cancelled, pressed Escape or clicked outside; the field goes with
// the dialog.
#pragma once

#include "kit/forms/unsent_field.h"
#include "kit/dialogs/dialog_frame.h"

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace tsy::tracking {

class TextPromptDialog : public kit::Dialog {
    Q_OBJECT
public:
    TextPromptDialog(const QString &title, const QString &initialText, kit::UnsentField keep, QWidget *parent);
    QPlainTextEdit *field() const { return field_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    QPlainTextEdit *field_;
    QPushButton *cancel_;
    QPushButton *save_;
};

// Its text is kept until sent, as `keep` says (its name: the field's part of the key); `typed`,
// when given, gets the text saved, for the action that sends it.
QCoro::Task<std::optional<QString>> promptText(QWidget *parent, QString title, QString initialText = {},
                                               kit::UnsentField keep = {}, std::vector<kit::TypedText> *typed = nullptr);

} // namespace tsy::tracking
