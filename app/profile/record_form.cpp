/*
 * Turns a list of field descriptors into an editable form and hands back the checked values,
 * sending nothing itself. openRecordForm creates the dialog and waits on it; the dialog's
 * constructor makes one widget per descriptor. Choices, switches and dates write into values_ as
 * soon as they change, while texts and numbers stay in their editors until save() reads them.
 * save() runs the validators over frames_, gathers one value per field into result_ and then
 * accepts, which lets the waiting coroutine return that result. The parsing and date functions
 * near the top hold the input rules that the validators apply.
 */
#include "profile/record_form.h"

#include "kit/dialogs/pickers.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tsy::profile {

namespace {

QString requiredText() { return text::tx("Champ obligatoire", "Required"); }

// Labels of fields that show the marker: a multi-line text or a switch shows its plain label.
QString shownLabel(const ProfileFieldSpec &f)
{
    const bool marks = f.required && f.kind != FieldKind::multiline && f.kind != FieldKind::toggle;
    // DateField::fieldName cuts exactly these two characters off again, so a different marker must
    // be changed in both places.
    return marks ? f.label + QStringLiteral(" *") : f.label;
}

// The value's text in a field: numbers as they read, empty when missing or null.
QString initialText(const QVariant &v)
{
    // Only these four types have a text. A QVariant holding a plain int falls to the default and
    // reads as empty, so whole numbers have to be held as qint64.
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::Double: {
        const double d = v.toDouble();
        // 3.0 reads "3" and 2.5 reads "2.5". The 1e15 bound keeps the cast to qint64 within range;
        // larger values, infinity and NaN take the second form, with up to 15 significant digits.
        return d == std::trunc(d) && std::abs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

// A choice among the field's codes; "Not specified" first when the field may stay empty.
class ChoiceFrame : public kit::FieldFrame {
public:
    ChoiceFrame(std::function<QString()> label, QComboBox *box, QWidget *parent)
        : kit::FieldFrame(std::move(label), box, parent), box_(box)
    {
    }

protected:
    // Gives the stored code, not the label on display; with no current entry the data is invalid
    // and the text is empty.
    QString currentText() const override { return box_->currentData().toString(); }

private:
    QComboBox *box_;
};

QLabel *hintLabel(const QString &hint, QWidget *parent)
{
    auto *label = text::plainLabel(hint, parent);
    label->setWordWrap(true);
    kit::onThemeChanged(label, [label] {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(kit::currentTheme().scheme.onSurfaceVariant.name()));
    });
    return label;
}

} // namespace

QString fieldKindName(FieldKind kind)
{
    // Indexed by the enum's own value, so the order must match FieldKind: choice is 2 and gives
    // "FieldKind.choice". A new kind needs its name at the same position, or the index reads the
    // wrong entry or runs past the end.
    static const char *const names[] = {"text", "multiline", "choice", "integer", "number", "date", "month", "toggle"};
    return QStringLiteral("FieldKind.") + QLatin1String(names[int(kind)]);
}

ParsedNumber parseInteger(const QString &typed)
{
    QString compact = typed;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    // Nothing typed is no error here; whether the field may stay empty is decided by setRequired.
    if (compact.isEmpty())
        return {};
    const QString wrong = text::tx("Saisissez un nombre entier", "Enter a whole number");
    // "." only as a thousands separator: "1.000.000", never "2.5".
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})+$"));
    // Dots are checked before they are dropped, because afterwards "2.5" would pass as 25. The
    // pattern wants one to three digits and then full groups of three, so "1.500" gives 1500 while
    // "1000.000" is refused.
    if (compact.contains(QLatin1Char('.'))) {
        if (!grouped.match(compact).hasMatch())
            return {{}, wrong};
        compact.remove(QLatin1Char('.'));
    }
    bool ok = false;
    // The conversion also refuses what the dot check lets through: letters, a decimal comma as in
    // "2,5", and values outside the qint64 range.
    const qint64 value = compact.toLongLong(&ok);
    if (!ok)
        return {{}, wrong};
    return {value, std::nullopt};
}

ParsedNumber parseNumber(const QString &typed)
{
    // Unlike parseInteger, this trims only the ends: "1 000" keeps its inner space and is refused.
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString text = trimmed;
    // "2,5" becomes 2.5. There is no grouping here: "1.000" is 1, where parseInteger reads 1000,
    // and "1.000,5" becomes "1.000.5" and fails.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {{}, text::tx("Saisissez un nombre", "Enter a number")};
    return {value, std::nullopt};
}

std::optional<QString> dateFieldError(const ProfileFieldSpec &field, const QString &value, const QString &earlier,
                                      QDate today)
{
    // An empty date breaks neither rule; a required one is caught by the frame's own required
    // check.
    if (value.isEmpty())
        return std::nullopt;
    // ISO texts of one precision order as their dates do; a month meets a day by its month.
    const auto comparable = [](const QString &a, const QString &b) {
        // Both texts are cut to the shorter length. With today at 2024-05-17, the month "2024-05"
        // is compared with "2024-05" and passes, and "2024-06" is refused. Uncut, an end of
        // "2024-05" would sort before a start of "2024-05-10" and be wrongly rejected.
        const qsizetype n = std::min(a.size(), b.size());
        return std::pair{a.left(n), b.left(n)};
    };
    if (field.pastFact) {
        const auto [shown, now] = comparable(value, today.toString(Qt::ISODate));
        if (shown > now)
            return field.kind == FieldKind::month
                       ? text::tx("Ce mois n’est pas encore venu", "This month has not come yet")
                       : text::tx("Cette date n’est pas encore venue", "This date has not come yet");
    }
    // Reached only when the first rule found nothing, so one message is given at a time. Equal
    // texts pass: an end in the month or on the day of its start is allowed, and without a start
    // there is nothing to compare.
    if (field.notBefore && !earlier.isEmpty()) {
        const auto [shown, before] = comparable(value, earlier);
        if (shown < before)
            return text::tx("La fin ne peut pas précéder le début", "The end cannot come before the start");
    }
    return std::nullopt;
}

// --- DateField

DateField::DateField(std::function<QString()> label, bool isMonth, std::optional<QString> initial, bool required,
                     QWidget *parent)
    : DateField(std::move(label), new QWidget, isMonth, std::move(initial), required, parent)
{
}

// The public constructor delegates here because the new box is needed twice, by the base class and
// for the label and buttons placed in it. The base is constructed first, so it gets a copy of
// label and only label_ takes the original; moving it into the base would leave label_ empty.
DateField::DateField(std::function<QString()> label, QWidget *box, bool isMonth, std::optional<QString> initial,
                     bool required, QWidget *parent)
    : kit::FieldFrame(label, box, parent), label_(std::move(label)), isMonth_(isMonth), value_(std::move(initial))
{
    // An empty text counts as no value, here and in setValue, so value_ is either missing or
    // non-empty. refresh() relies on this to choose between the text and "Not specified" and to
    // show the delete button.
    if (value_ && value_->isEmpty())
        value_.reset();
    valueLabel_ = text::plainLabel(QString(), box);
    // Each form has several dates: a button says which one it changes.
    edit_ = kit::makeIconButton(QStringLiteral("dateEdit"), kit::icons::edit,
                                [this] { return text::tx("Modifier « %1 »", "Edit '%1'").arg(fieldName()); }, box);
    delete_ = kit::makeIconButton(QStringLiteral("dateDelete"), kit::icons::remove,
                                  [this] { return text::tx("Supprimer « %1 »", "Delete '%1'").arg(fieldName()); }, box);
    kit::layout::Row{kit::layout::Grow{valueLabel_, 1}, edit_, delete_}.spacing(kit::layout::Gap::item).attachTo(box);
    // The box takes no focus itself: a failed Save puts it on the edit button, beside the error.
    box->setFocusProxy(edit_);
    setRequired(required);
    connect(edit_, &QAbstractButton::clicked, this, [this] { async::spawn(QStringLiteral("pick a date"), [this] { return pick(); }); });
    connect(delete_, &QAbstractButton::clicked, this, [this] { setValue(std::nullopt); });
    text::onLanguageChanged(this, [this] { refresh(); });
}

QString DateField::fieldName() const
{
    // "Début *" gives "Début", so the button names read without the marker; a label that has none
    // is returned whole.
    QString name = label_();
    if (name.endsWith(QStringLiteral(" *")))
        name.chop(2);
    return name;
}

void DateField::setValue(std::optional<QString> value)
{
    if (value && value->isEmpty())
        value.reset();
    // Read before refresh(), which hides the delete button when the value goes: Qt moves the focus
    // off a hidden widget, so asking later would give false. The focus then goes to the edit
    // button and keyboard users stay in this field.
    const bool hadFocus = delete_->hasFocus();
    value_ = std::move(value);
    refresh();
    if (hadFocus && !value_)
        edit_->setFocus();
    // Emitted even if the new value equals the old one. The constructor emits nothing, so a
    // listener must already know the initial value, as the dialog does through values_.
    emit changed(value_);
}

void DateField::refresh()
{
    text::setPlainText(valueLabel_, value_ ? *value_ : text::tx("Non précisé", "Not specified"));
    delete_->setVisible(value_.has_value());
}

QCoro::Task<> DateField::pick()
{
    // The field can be destroyed with its form while the picker is open, so no member is touched
    // after the wait until this pointer has been checked. A dismissed picker leaves the value as
    // it was.
    QPointer<DateField> self(this);
    auto picked = co_await pickEntryDate(this, value_, isMonth_);
    if (!self || !picked)
        co_return;
    setValue(std::move(picked));
}

QCoro::Task<std::optional<QString>> pickEntryDate(QWidget *parent, std::optional<QString> current, bool isMonth)
{
    // "2024-05" is no full ISO date, so a seven-character text gets a first day, "2024-05-01",
    // before it is parsed.
    QString text = current.value_or(QString());
    if (text.size() == 7)
        text += QStringLiteral("-01");
    QDate initial = QDate::fromString(text, Qt::ISODate);
    // Text that does not read as a day is tried as a date with a time, of which only the day is
    // kept; today is the last resort.
    if (!initial.isValid())
        initial = QDateTime::fromString(text, Qt::ISODate).date();
    if (!initial.isValid())
        initial = QDate::currentDate();
    // The range is the same for each field: a day after today can be picked even where pastFact is
    // set, and it is dateFieldError that then blocks Save.
    const QDate last(QDate::currentDate().year() + 10, 1, 1);
    const auto day = co_await kit::pickDate(parent, {.first = QDate(1950, 1, 1), .last = last, .initial = initial});
    if (!day)
        co_return std::nullopt;
    const QString iso = day->toString(Qt::ISODate);
    // A picked 2024-05-17 is returned as "2024-05" for a month field and as "2024-05-17"
    // otherwise, the two forms dateFieldError compares.
    co_return isMonth ? iso.left(7) : iso.left(10);
}

// --- RecordFormDialog

RecordFormDialog::RecordFormDialog(QString title, QList<ProfileFieldSpec> fields, RecordValues initial, QWidget *parent)
    : kit::Dialog(parent), fields_(std::move(fields)), values_(std::move(initial))
{
    setObjectName(QStringLiteral("recordFormDialog"));
    setWindowTitle(title);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(kit::textStylesOf().titleLarge);
    kit::markHeading(heading);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::field);
    for (const ProfileFieldSpec &f : fields_) {
        const QString label = shownLabel(f);
        // The label comes already translated in the descriptor, so this function returns the same
        // text for the dialog's whole life, whatever the UI language becomes.
        const auto labelFn = [label] { return label; };
        const QVariant held = values_.value(f.key);
        QWidget *widget = nullptr;
        switch (f.kind) {
        case FieldKind::text:
        case FieldKind::number:
        case FieldKind::integer: {
            auto *field = new kit::TextField(labelFn, content);
            field->lineEdit()->setText(initialText(held));
            field->lineEdit()->setObjectName(f.key);
            const FieldKind kind = f.kind;
            field->setRequired(f.required);
            // Save uses the same parse functions, so what passes here is what gets stored. An
            // empty text gives no error from them, which leaves that case to setRequired above.
            field->setValidator([kind](const QString &t) -> std::optional<QString> {
                if (kind == FieldKind::integer)
                    return parseInteger(t).error;
                if (kind == FieldKind::number)
                    return parseNumber(t).error;
                return std::nullopt;
            });
            frames_.push_back(field);
            widget = field;
            break;
        }
        case FieldKind::multiline: {
            auto *field = new kit::MultiLineField(labelFn, 3, 8, content);
            field->edit()->setPlainText(initialText(held));
            field->edit()->setObjectName(f.key);
            field->setRequired(f.required);
            frames_.push_back(field);
            widget = field;
            break;
        }
        case FieldKind::choice: {
            auto *box = new QComboBox;
            box->setObjectName(f.key);
            // The entry with the empty code is how the user gets back to no value; a required
            // choice does not offer it.
            if (!f.required)
                box->addItem(text::tx("Non précisé", "Not specified"), QString());
            for (const auto &[code, shown] : f.choices)
                box->addItem(shown, code);
            // The index is set explicitly even when it is -1, because a combo box selects its
            // first entry by itself once items are added and would show a choice nobody made. A
            // missing value in an optional field is then moved to entry 0, "Not specified".
            const int at = held.isValid() ? box->findData(initialText(held)) : -1;
            // A stored code the table lacks shows no entry, and goes back unchanged unless another is picked.
            box->setCurrentIndex(at >= 0 && !(held.isValid() && initialText(held).isEmpty()) ? at : -1);
            if (!held.isValid() && !f.required)
                box->setCurrentIndex(0);
            auto *field = new ChoiceFrame(labelFn, box, content);
            // Checks values_ and not the box: a stored code absent from the choices shows no
            // entry, yet still counts as filled in and does not block Save.
            if (f.required)
                field->setValidator([this, key = f.key](const QString &) -> std::optional<QString> {
                    const QVariant v = values_.value(key);
                    return v.isValid() && !initialText(v).isEmpty() ? std::nullopt : std::optional<QString>(requiredText());
                });
            // activated comes only from the user's own pick, so the setCurrentIndex calls above
            // never overwrite the stored value. The empty code of "Not specified" is stored as
            // null.
            connect(box, &QComboBox::activated, this, [this, box, key = f.key](int index) {
                const QString code = box->itemData(index).toString();
                values_.set(key, code.isEmpty() ? QVariant() : QVariant(code));
            });
            frames_.push_back(field);
            widget = field;
            break;
        }
        case FieldKind::toggle: {
            auto *row = new QWidget(content);
            auto *name = text::plainLabel(label, row);
            auto *toggle = new kit::ToggleSwitch(label, row);
            toggle->setObjectName(f.key);
            toggle->setCheckable(true);
            toggle->setChecked(isTrue(held));
            kit::layout::Row{kit::layout::Grow{name, 1}, toggle}.spacing(kit::layout::Gap::item).attachTo(row);
            // Connected after setChecked, so showing the held state writes nothing: a switch left
            // alone goes back with the value it came with, not with a forced false.
            connect(toggle, &QAbstractButton::toggled, this, [this, key = f.key](bool on) { values_.set(key, on); });
            widget = row;
            // Two entries for one field: the plain key leads to the whole row and this one to the
            // switch inside it, which toggle() looks up. The row is no FieldFrame, so it is not in
            // frames_ and is never validated.
            widgets_[f.key + QStringLiteral("#toggle")] = toggle;
            break;
        }
        case FieldKind::date:
        case FieldKind::month: {
            std::optional<QString> initialValue;
            if (held.typeId() == QMetaType::QString)
                initialValue = held.toString();
            auto *field = new DateField(labelFn, f.kind == FieldKind::month, initialValue, f.required, content);
            connect(field, &DateField::changed, this, [this, key = f.key](const std::optional<QString> &v) {
                values_.set(key, v ? QVariant(*v) : QVariant());
            });
            if (f.pastFact || f.notBefore)
                field->setValidator([this, spec = f](const QString &t) {
                    // The other field is looked up at each check, not when the form is built, so a
                    // start changed a moment ago counts. This works because date fields write to
                    // values_ at once; a notBefore key naming a text field would see only its
                    // initial value.
                    const QString earlier = spec.notBefore ? values_.value(*spec.notBefore).toString() : QString();
                    return dateFieldError(spec, t, earlier, QDate::currentDate());
                });
            frames_.push_back(field);
            widget = field;
            break;
        }
        }
        if (f.hint && f.kind != FieldKind::toggle) {
            if (auto *frame = qobject_cast<kit::FieldFrame *>(widget))
                frame->setHint([hint = *f.hint] { return hint; });
            auto *holder = new QWidget(content);
            auto *hintText = hintLabel(*f.hint, holder);
            // The field moves into a holder together with its hint, but widgets_ below still
            // records the field itself, so fieldWidget() returns the same kind of widget with or
            // without a hint.
            widget->setParent(holder);
            kit::layout::Column{widget, hintText}.spacing(kit::layout::Gap::dense).attachTo(holder);
            column->addWidget(holder);
        } else {
            column->addWidget(widget);
        }
        widgets_[f.key] = widget;
    }
    column->addStretch(1);
    auto *scroll = kit::scrollArea(content, this);
    scroll->setFixedWidth(520 + 24);
    content->setFixedWidth(520);

    const auto buttons = kit::dialogButtons(this, false);
    save_ = buttons.confirm;
    cancel_ = buttons.dismiss;
    connect(save_, &QPushButton::clicked, this, &RecordFormDialog::save);
    kit::layout::forDialog(kit::layout::Column{heading, kit::layout::Grow{scroll, 1}, buttons.row}.attachTo(this));
    text::onLanguageChanged(this, [this] {
        save_->setText(text::tx("Enregistrer", "Save"));
        cancel_->setText(text::tx("Annuler", "Cancel"));
    });
}

QWidget *RecordFormDialog::fieldWidget(const QString &key) const
{
    const auto it = widgets_.find(key);
    return it == widgets_.end() ? nullptr : it->second;
}

QComboBox *RecordFormDialog::choiceBox(const QString &key) const
{
    auto *w = fieldWidget(key);
    // Found by object name, which the constructor sets to the field's key; for a field of another
    // kind the search finds nothing and gives null.
    return w ? w->findChild<QComboBox *>(key) : nullptr;
}

kit::ToggleSwitch *RecordFormDialog::toggle(const QString &key) const
{
    const auto it = widgets_.find(key + QStringLiteral("#toggle"));
    return it == widgets_.end() ? nullptr : static_cast<kit::ToggleSwitch *>(it->second);
}

void RecordFormDialog::save()
{
    // On a failed check the form stays open with all that was entered, and result_ stays unset.
    if (!kit::validateAll(frames_))
        return;
    // Built anew instead of returning values_, which never receives the typed texts and numbers.
    // Only keys that have a descriptor are returned, in field order: an "id" in the initial values
    // is left out unless a field carries that key.
    RecordValues out;
    for (const ProfileFieldSpec &f : fields_) {
        QWidget *w = fieldWidget(f.key);
        QVariant value;
        switch (f.kind) {
        case FieldKind::text: {
            // Text made only of spaces is trimmed to nothing and stored as null, not as an empty
            // string.
            const QString t = w->findChild<QLineEdit *>(f.key)->text().trimmed();
            value = t.isEmpty() ? QVariant() : QVariant(t);
            break;
        }
        case FieldKind::multiline: {
            const QString t = w->findChild<QPlainTextEdit *>(f.key)->toPlainText().trimmed();
            value = t.isEmpty() ? QVariant() : QVariant(t);
            break;
        }
        case FieldKind::integer: value = parseInteger(w->findChild<QLineEdit *>(f.key)->text()).value; break;
        case FieldKind::number: value = parseNumber(w->findChild<QLineEdit *>(f.key)->text()).value; break;
        // Choices, switches and dates have kept values_ current through their signals, so it
        // already holds their latest state.
        default: value = values_.value(f.key); break;
        }
        out.entries.push_back({f.key, value});
    }
    // Must come before accept(), which ends the wait in openRecordForm; that coroutine reads the
    // result next.
    result_ = std::move(out);
    accept();
}

QCoro::Task<std::optional<RecordValues>> openRecordForm(QWidget *parent, QList<ProfileFieldSpec> fields, QString title,
                                                        RecordValues initial, std::vector<kit::TypedText> *typed)
{
    // Read before initial is moved into the dialog; afterwards it might hold nothing.
    const QString id = initial.text(QStringLiteral("id"));
    auto *dialog = new RecordFormDialog(std::move(title), std::move(fields), std::move(initial), parent);
    // The forms of one page differ by the card that opens them and the record.
    kit::setUnsentItem(dialog, (parent ? parent->objectName() : QString()) + QLatin1Char('/')
                                   + (id.isEmpty() ? QStringLiteral("new") : id));
    // The dialog belongs to parent and can be destroyed with it during the wait; the null pointer
    // then counts as a cancelled form.
    QPointer<RecordFormDialog> self(dialog);
    const int result = co_await async::openAndWait(dialog);
    if (!self)
        co_return std::nullopt;
    // The form goes once it has given its values; its parent may live on for long.
    self->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // deleteLater only schedules the deletion, so the dialog's fields and result can still be read
    // here. Another wait placed before the return would let the event loop delete it first.
    if (typed)
        *typed = kit::typedTexts({self.data()});
    co_return self->result();
}

} // namespace tsy::profile
