// The labelled text fields of the forms: a label, the input, and an error line under it
// that validate() fills. Validation runs only when a form is submitted.
// What is typed into them is kept until it is sent (kit/forms/unsent_texts.h): their key is
// the page's route and item and the field's object name, or what `UnsentField` gives; a
// password field, and any given `kit::notKept`, keeps nothing.
#pragma once

#include "kit/forms/unsent_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;

namespace tsy::kit {

namespace detail {
struct KeptFieldParts;
}
struct Icon;
class IconGlyph;

// Text → error text, or nothing when the text is acceptable.
using Validator = std::function<std::optional<QString>(const QString &)>;

// The rules the sign-in forms share, in the active language.
namespace rules {
// Not empty after trimming ("Required").
std::optional<QString> required(const QString &text);
// Not empty as typed: passwords are never trimmed.
std::optional<QString> requiredAsTyped(const QString &text);
// Contains "@" ("Invalid e-mail address").
std::optional<QString> looseEmail(const QString &text);
// name@domain.tld after trimming.
std::optional<QString> strictEmail(const QString &text);
// A new password: at least 12 UTF-16 code units.
std::optional<QString> newPassword(const QString &text);
// The hint of the new-password rule.
QString newPasswordHint();
} // namespace rules

// The common part: label above, error line below, a validator.
class FieldFrame : public QWidget {
    Q_OBJECT
public:
    FieldFrame(std::function<QString()> label, QWidget *input, QWidget *parent = nullptr);

    void setValidator(Validator validator) { validator_ = std::move(validator); }
    // A field that must not be left empty: validate() (so a form's Save) says "Required" under
    // it while its text is blank, before asking the validator.
    void setRequired(bool required) { required_ = required; }
    bool isRequired() const { return required_; }
    // A standing hint readers give after the field's name (and after its error).
    void setHint(std::function<QString()> hint);
    // Shows the validator's error (or clears it); true when the text is acceptable.
    bool validate();
    void clearError();
    // The input that takes the focus and carries the error for readers.
    QWidget *input() const { return input_; }
    QLabel *label() const { return label_; }
    QLabel *errorLabel() const { return error_; }
    // The error shown now; empty when none.
    QString errorText() const;

protected:
    virtual QString currentText() const = 0;
    // Where the field's kept-text notice goes (above its label) and its name in the key.
    detail::KeptFieldParts keptParts();

private:
    void showError(const QString &error);
    void colourError();
    std::function<QString()> labelText_;
    std::function<QString()> hint_;
    QWidget *input_;
    QLabel *label_;
    QLabel *error_;
    Validator validator_;
    bool required_ = false;
};

// A one-line text field with a leading icon glyph.
class TextField : public FieldFrame {
    Q_OBJECT
public:
    TextField(std::function<QString()> label, QWidget *parent = nullptr);
    TextField(std::function<QString()> label, UnsentField keep, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return edit_; }
    QString text() const { return edit_->text(); }
    // What the item holds, put in as no typing (kit::setSavedText).
    void setSavedText(const QString &text);
    // The glyph drawn at the start of the input, inside its frame.
    void setLeadingIcon(Icon icon);
    IconGlyph *leadingIcon() const { return leading_; }

protected:
    QString currentText() const override { return edit_->text(); }
    bool eventFilter(QObject *watched, QEvent *event) override;
    QLineEdit *edit_;

private:
    TextField(std::function<QString()> label, QLineEdit *edit, UnsentField keep, QWidget *parent);
    void placeLeadingIcon();
    IconGlyph *leading_ = nullptr;
};

// A password field with its Show/Hide toggle; it starts hidden.
class PasswordField : public TextField {
    Q_OBJECT
public:
    PasswordField(std::function<QString()> label, QWidget *parent = nullptr);
    QToolButton *toggleButton() const { return toggle_; }
    bool obscured() const { return edit_->echoMode() != QLineEdit::Normal; }
    void setObscured(bool obscured);

private:
    void refreshToggle();
    QToolButton *toggle_;
};

// A multi-line field that grows from `minLines` to `maxLines` lines.
class MultiLineField : public FieldFrame {
    Q_OBJECT
public:
    MultiLineField(std::function<QString()> label, int minLines, int maxLines, QWidget *parent = nullptr);
    MultiLineField(std::function<QString()> label, int minLines, int maxLines, UnsentField keep, QWidget *parent = nullptr);
    QPlainTextEdit *edit() const { return edit_; }
    QString text() const { return edit_->toPlainText(); }
    // What the item holds, put in as no typing (kit::setSavedText).
    void setSavedText(const QString &text);

protected:
    QString currentText() const override { return edit_->toPlainText(); }

private:
    MultiLineField(std::function<QString()> label, QPlainTextEdit *edit, int minLines, int maxLines, UnsentField keep,
                   QWidget *parent);
    QPlainTextEdit *edit_;
};

// Gives a text box the height of its lines, wrapped lines counted, between `minLines` and
// `maxLines`, now and as its text, width, style or font change (it scrolls beyond).
void fitToLines(QPlainTextEdit *edit, int minLines, int maxLines);

// Validates every field (all of them, so each shows its error); true when all pass.
// Otherwise the focus goes to the first invalid field, whose error readers then give, and a
// scroll area around it shows it with its error.
bool validateAll(const std::vector<FieldFrame *> &fields);

} // namespace tsy::kit
