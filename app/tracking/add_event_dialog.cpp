/*
 * Asks for a new event in a modal dialog and returns it to the awaiting caller, or nothing if the
 * dialog is not accepted. askNewEvent opens the dialog, waits, reads the fields through event()
 * and then deletes it, in that order. The date comes from two pickers awaited one after the other,
 * and chosen_ changes only when both have answered. Saving needs a title; the other fields may
 * stay blank. Nothing is stored or sent here, that is left to the caller.
 */
#include "tracking/add_event_dialog.h"

#include "kit/dialogs/pickers.h"
#include "kit/format/formatters.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"
#include "tracking/sheet_parts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace tsy::tracking {

namespace {
constexpr int kEventFormWidth = 440;

// Made outside the coroutines: g++ 12 mishandles braced initializers inside one.
kit::DatePickRequest eventDayRequest()
{
    // The last day is worked out at each call, 1095 days (three times 365) after today, so it
    // moves on while the application stays open.
    kit::DatePickRequest request;
    request.first = QDate(2000, 1, 1);
    request.last = QDate::currentDate().addDays(1095);
    return request;
}

std::optional<QString> trimmedOrNone(const QString &text)
{
    // Text made only of spaces counts as none: "  " gives nullopt, while " Paris " gives "Paris".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}
} // namespace

AddEventDialog::AddEventDialog(QWidget *parent) : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("AddEventDialog"));
    setModal(true);
    auto *heading = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(heading);
    auto *typeLabel = kit::styledLabel(QStringLiteral("Type"), &kit::TextStyles::labelLarge);
    type_ = new QComboBox;
    type_->setObjectName(QStringLiteral("eventType"));
    type_->setAccessibleName(QStringLiteral("Type"));
    // Items start with an empty text and carry their code as data. The language callback writes
    // the labels from the codes, and event() reads the code, so the result does not depend on the
    // language.
    for (const QString &code : eventTypeOrder)
        type_->addItem(QString(), code);
    title_ = new kit::TextField([] { return text::tx("Intitulé", "Title"); });
    title_->setObjectName(QStringLiteral("eventTitle"));
    when_ = kit::makeButton(kit::ButtonWeight::secondary);
    when_->setObjectName(QStringLiteral("eventDateTime"));
    when_->setIcon(kit::glyphIcon(kit::icons::event, 18, palette().color(QPalette::ButtonText)));
    location_ = new kit::TextField([] { return text::tx("Lieu", "Location"); });
    location_->setObjectName(QStringLiteral("eventLocation"));
    contact_ = new kit::TextField([] { return QStringLiteral("Contact"); });
    contact_->setObjectName(QStringLiteral("eventContact"));
    cancel_ = kit::makeButton(kit::ButtonWeight::text);
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // then press one of these two.
    cancel_->setAutoDefault(false);
    save_->setAutoDefault(false);
    // The casts give the list a single element type, which a range-for over mixed pointer types
    // could not deduce.
    for (QWidget *w : {static_cast<QWidget *>(type_), static_cast<QWidget *>(title_), static_cast<QWidget *>(when_),
                       static_cast<QWidget *>(location_), static_cast<QWidget *>(contact_)})
        w->setFixedWidth(kEventFormWidth);

    using namespace kit::layout;
    auto *box = Column{heading,
                       Column{Column{typeLabel, type_}.spacing(Gap::dense), title_, Align{when_, Qt::AlignLeft}, location_,
                              contact_}
                           .spacing(Gap::field),
                       Row{Stretch{}, cancel_, save_}.spacing(Gap::item)}
                    .attachTo(this);
    forDialog(box, Gap::section);
    // The dialog keeps to its layout's size hint, so it follows longer texts after a language
    // switch and cannot be resized by hand.
    box->setSizeConstraint(QLayout::SetFixedSize);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &AddEventDialog::save);
    connect(when_, &QPushButton::clicked, this, &AddEventDialog::chooseDateTime);
    connect(title_->lineEdit(), &QLineEdit::returnPressed, this, &AddEventDialog::save);

    text::onLanguageChanged(this, [this, heading] {
        const auto l = text::current();
        setWindowTitle(text::tx("Ajouter un événement", "Add an event"));
        heading->setText(text::tx("Ajouter un événement", "Add an event"));
        for (int i = 0; i < type_->count(); ++i)
            type_->setItemText(i, eventTypeLabel(l, type_->itemData(i).toString()));
        cancel_->setText(text::tx("Annuler", "Cancel"));
        save_->setText(text::tx("Enregistrer", "Save"));
        // The button shows either a caption or a formatted date, and both depend on the language.
        showDateTime();
    });
    // A zero timer fires once control is back in the event loop, after this constructor. With the
    // line edit as its context, it does not fire if the field is destroyed first.
    QTimer::singleShot(0, title_->lineEdit(), [edit = title_->lineEdit()] { edit->setFocus(); });
}

void AddEventDialog::showDateTime()
{
    // chosen_ is local time, but the formatter is given UTC text in ISO form: 09:00 picked at
    // UTC+2 is passed as 07:00 with a Z.
    const QString label = chosen_ ? kit::formatDateTime(text::current(), chosen_->toUTC().toString(Qt::ISODate))
                                  : text::tx("Date et heure", "Date and time");
    when_->setText(label);
}

void AddEventDialog::chooseDateTime()
{
    // A second click while a picker is open is ignored. Every path below that finds the dialog
    // still alive must clear picking_, or the button would stay dead.
    if (picking_)
        return;
    picking_ = true;
    async::spawn(QStringLiteral("choose an event's date and time"), [this, self = QPointer<AddEventDialog>(this)]() -> QCoro::Task<> {
        const auto day = co_await kit::pickDate(this, eventDayRequest());
        // The dialog may be destroyed during the wait, so self is tested before any member is
        // touched, here and after the time picker.
        if (!self)
            co_return;
        if (!day) {
            picking_ = false;
            co_return;
        }
        const auto time = co_await kit::pickTime(this, QTime(9, 0));
        if (!self)
            co_return;
        // Cleared before the answer is examined, so that a cancelled time also allows another try.
        picking_ = false;
        if (!time)
            co_return; // the earlier choice stays
        chosen_ = QDateTime(*day, *time, Qt::LocalTime);
        showDateTime();
    });
}

void AddEventDialog::save()
{
    // A title of spaces counts as missing: the dialog stays open and the cursor goes back to the
    // field.
    if (title_->text().trimmed().isEmpty()) {
        title_->lineEdit()->setFocus();
        return;
    }
    accept();
}

NewEvent AddEventDialog::event() const
{
    // With no type selected the event falls back to the code "other". chosen_ is passed on as it
    // is, so an event may have no date.
    const QString type = type_->currentIndex() < 0 ? QStringLiteral("other") : type_->currentData().toString();
    return NewEvent{type, title_->text().trimmed(), chosen_, trimmedOrNone(location_->text()), trimmedOrNone(contact_->text())};
}

QCoro::Task<std::optional<NewEvent>> askNewEvent(QWidget *parent, std::vector<kit::TypedText> *typed)
{
    // The parent owns the dialog and may delete it during the wait, which makes this pointer null.
    QPointer<AddEventDialog> dialog = new AddEventDialog(parent);
    const int result = co_await async::openAndWait(dialog);
    std::optional<NewEvent> event;
    if (dialog && result == QDialog::Accepted) {
        event = dialog->event();
        // The caller may pass null when it does not want the typed texts. They are filled in only
        // on acceptance and must be taken before the dialog is deleted.
        if (typed)
            *typed = kit::typedTexts({dialog.data()});
    }
    // Deleting null does nothing, which covers a dialog already destroyed with its parent.
    delete dialog.data();
    co_return event;
}

} // namespace tsy::tracking
