// The one form every profile record is edited in (the general information, an item of a
// list, the organisation, a new link), built from a list of field descriptors. It sends
// nothing: its caller sends the values it returns.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "kit/forms/form_field.h"
#include "kit/forms/unsent_field.h"
#include "profile/profile_api.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QWidget;

namespace tsy::kit {
class IconButton;
class ToggleSwitch;
}

namespace tsy::profile {

enum class FieldKind { text, multiline, choice, integer, number, date, month, toggle };
// "FieldKind.text", …
QString fieldKindName(FieldKind kind);

// Stored code and shown label, in display order.
using Choices = QList<std::pair<QString, QString>>;

struct ProfileFieldSpec {
    QString key;
    QString label; // already in the UI language
    FieldKind kind = FieldKind::text;
    bool required = false;
    Choices choices = {};
    std::optional<QString> hint = {};
    // A date or month that has happened (a start, a certificate obtained): none after today.
    bool pastFact = false;
    // The key of the date or month this one may not come before (an end, its start).
    std::optional<QString> notBefore = {};
};

// What blocks Save for the date or month `value` of `field`, given `earlier`, the value of its
// `notBefore` field (both "YYYY-MM" or "YYYY-MM-DD"), on `today`; nothing when it may stand.
std::optional<QString> dateFieldError(const ProfileFieldSpec &field, const QString &value, const QString &earlier,
                                      QDate today);

// What a typed number reads as. Integers take white space anywhere and "." only between
// groups of three digits ("1.000.000"); numbers take "," or "." as the decimal mark. Empty
// text gives a null value (no error); text that does not parse gives the error to show.
struct ParsedNumber {
    QVariant value;                // invalid: null
    std::optional<QString> error;  // set when the text does not parse
};
ParsedNumber parseInteger(const QString &typed);
ParsedNumber parseNumber(const QString &typed);

// The date or month of a record: the value text, "Not specified" without one, an edit
// button that opens the picker and, while there is a value, a delete button.
class DateField : public kit::FieldFrame {
    Q_OBJECT
public:
    DateField(std::function<QString()> label, bool isMonth, std::optional<QString> initial, bool required,
              QWidget *parent = nullptr);
    const std::optional<QString> &value() const { return value_; }
    void setValue(std::optional<QString> value);
    kit::IconButton *editButton() const { return edit_; }
    kit::IconButton *deleteButton() const { return delete_; }
    QLabel *valueLabel() const { return valueLabel_; }

signals:
    void changed(const std::optional<QString> &value);

protected:
    QString currentText() const override { return value_.value_or(QString()); }

private:
    // The field's label without the marker of a required one: what its buttons name.
    QString fieldName() const;
    DateField(std::function<QString()> label, QWidget *box, bool isMonth, std::optional<QString> initial, bool required,
              QWidget *parent);
    QCoro::Task<> pick();
    void refresh();

    std::function<QString()> label_;
    bool isMonth_;
    std::optional<QString> value_;
    QLabel *valueLabel_;
    kit::IconButton *edit_;
    kit::IconButton *delete_;
};

// Opens the date picker for a date or month field's current text ("YYYY-MM" opens on the
// first of that month; text that is no date opens on today), between 1 January 1950 and
// 1 January ten years after this one. The picked day as "YYYY-MM" for a month field, else
// "YYYY-MM-DD"; nothing when the picker was dismissed.
QCoro::Task<std::optional<QString>> pickEntryDate(QWidget *parent, std::optional<QString> current, bool isMonth);

class RecordFormDialog : public kit::Dialog {
    Q_OBJECT
public:
    RecordFormDialog(QString title, QList<ProfileFieldSpec> fields, RecordValues initial, QWidget *parent = nullptr);

    // The field of `key` (a kit::TextField, kit::MultiLineField, DateField or the choice and
    // toggle frames), null for an unknown key.
    QWidget *fieldWidget(const QString &key) const;
    QComboBox *choiceBox(const QString &key) const;
    kit::ToggleSwitch *toggle(const QString &key) const;
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    // The values saved, one per field in field order; set once Save succeeded.
    const std::optional<RecordValues> &result() const { return result_; }

private:
    void save();

    QList<ProfileFieldSpec> fields_;
    RecordValues values_;
    std::map<QString, QWidget *> widgets_;
    std::vector<kit::FieldFrame *> frames_;
    std::optional<RecordValues> result_;
    QPushButton *save_;
    QPushButton *cancel_;
};

// Opens the form over `parent` and returns what the user saved, or nothing when cancelled
// or dismissed. What is typed is kept under the parent's name and the record's id ("new"
// for a new one); `typed`, when given, gets the texts saved, for the change that sends them.
QCoro::Task<std::optional<RecordValues>> openRecordForm(QWidget *parent, QList<ProfileFieldSpec> fields, QString title,
                                                        RecordValues initial = {},
                                                        std::vector<kit::TypedText> *typed = nullptr);

} // namespace tsy::profile
