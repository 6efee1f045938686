/*
 * Shows a form for the recruiter's name, e-mail and phone and sends it to the engine. The
 * constructor fills the fields from the application record and connects the button to save(). That
 * method describes the action (its button, its success message, the typed texts) and hands it to
 * the sheet context with a coroutine that makes the call. The texts are copied at the click, so
 * the request does not read the fields later.
 */
#include "tracking/recruiter_contact_card.h"

#include "engine_connection/engine_client.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "platform/text/text.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::tracking {

namespace {
QString subtitleText()
{
    return text::tx("Uniquement ce que vous connaissez et saisissez vous-même ; rien n’est extrait ni deviné.",
                    "Only what you know and type yourself; nothing is extracted or guessed.");
}
} // namespace

RecruiterContactCard::RecruiterContactCard(SheetContext sheet, const ApplicationRecord &application, QWidget *parent)
    : QFrame(parent), sheet_(std::move(sheet))
{
    setObjectName(QStringLiteral("RecruiterContactCard"));
    name_ = new kit::TextField([] { return text::tx("Nom", "Name"); });
    email_ = new kit::TextField([] { return QStringLiteral("E-mail"); });
    phone_ = new kit::TextField([] { return text::tx("Téléphone", "Phone"); });
    name_->setObjectName(QStringLiteral("recruiterName"));
    email_->setObjectName(QStringLiteral("recruiterEmail"));
    phone_->setObjectName(QStringLiteral("recruiterPhone"));
    // These hints steer input methods such as on-screen keyboards. They do not check the text, so
    // save() can meet any characters here.
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    phone_->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    name_->lineEdit()->setText(application.recruiterName);
    email_->lineEdit()->setText(application.recruiterEmail);
    phone_->lineEdit()->setText(application.recruiterPhone);
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    save_->setObjectName(QStringLiteral("saveContact"));
    connect(save_, &QPushButton::clicked, this, &RecruiterContactCard::save);

    using namespace kit::layout;
    auto *body = new QWidget;
    Column{Column{name_, email_, phone_}.spacing(Gap::item), Gap::field, Row{Stretch{}, save_}}.attachTo(body);
    auto *card = new kit::SectionCard(
        {.title = text::tx("Contact du recruteur", "Recruiter contact"), .subtitle = subtitleText(), .child = body});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    // The button gets its text only here. The card is a local of the constructor, so the handler
    // captures it; it lives as long as this widget, being in its layout.
    text::onLanguageChanged(this, [this, card] {
        card->setTitle(text::tx("Contact du recruteur", "Recruiter contact"));
        card->setSubtitle(subtitleText());
        save_->setText(text::tx("Enregistrer le contact", "Save contact"));
    });
}

// Runs on each click, with no check for changes or for empty fields.
void RecruiterContactCard::save()
{
    auto action = sheet_.action(QStringLiteral("save the recruiter contact"), this);
    action.buttons = {save_};
    action.message = [] { return text::tx("Contact enregistré.", "Contact saved."); };
    action.sends = kit::typedTexts({name_, email_, phone_});
    // Sent exactly as typed: an empty field clears what the engine held.
    sheet_.run(std::move(action), [c = sheet_.container, id = sheet_.applicationId, name = name_->text(),
                                   email = email_->text(), phone = phone_->text()]() -> QCoro::Task<> {
        // Works only on the captured copies, never on the widgets. Captures belong to the closure
        // and not to the coroutine's frame, so the closure must stay alive while the task runs.
        auto client = engine::requireEngineClientForScreen(*c);
        co_await tracking::updateRecruiterContact(client, id, name, email, phone);
    });
}

} // namespace tsy::tracking
