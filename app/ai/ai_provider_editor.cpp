/*
 * A form that adds an AI provider or edits an existing one, depending on whether provider_ holds a
 * record. The chosen kind lives in kind_: the kind box writes it, applyTexts derives labels, notes
 * and the visibility of the key from it, and collected uses it to decide what is sent. save
 * validates, collects the fields and hands the request to runAiSettingsAction. Success comes back
 * through accept, and closing by either button ends in done, where the key is wiped.
 */
#include "ai/ai_provider_editor.h"

#include "ai/ai_settings_action.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::ai {

namespace {

// The line starts empty; applyTexts gives it its words. It wraps because the help sentences are
// longer than the form is wide in some languages.
QLabel *providerEditorHelpLine(QWidget *parent)
{
    auto *label = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

AiProviderEditor::AiProviderEditor(cells::Container &container, std::optional<AiProviderRecord> provider, QWidget *parent)
    : kit::Dialog(parent), container_(container), provider_(std::move(provider))
{
    setObjectName(QStringLiteral("aiProviderEditor"));
    // What is typed here is filed under the provider's id, or under "new" when there is none yet,
    // which keeps the forms of different providers apart.
    kit::setUnsentItem(this, provider_ ? provider_->id : QStringLiteral("new"));
    setModal(true);
    // A new provider, or a record with an empty kind, starts from a fixed default. This must be
    // set before the fields are built, as the function giving the address label reads kind_.
    kind_ = provider_ && !provider_->kind.isEmpty() ? provider_->kind : QStringLiteral("mistral");
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column, kit::layout::Gap::section);
    title_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall, &kit::ColorScheme::onSurface, this);
    kit::markHeading(title_);
    column->addWidget(title_);

    auto *content = new QWidget;
    content->setFixedWidth(520);
    using namespace kit::layout;
    // When editing, the box and its label are not created and stay null, so the code below tests
    // kindBox_ before using it. The kind of an existing provider therefore cannot be changed here.
    if (adding()) {
        kindLabel_ = kit::styledLabel({}, &kit::TextStyles::labelLarge, &kit::ColorScheme::onSurface, content);
        kindBox_ = new QComboBox(content);
        kindBox_->setObjectName(QStringLiteral("aiProviderKind"));
        // Items carry the kind's code as data and no text yet. The code is what gets read back, so
        // the visible names can be translated freely.
        for (const QString &k : providerKinds())
            kindBox_->addItem(QString(), k);
        kindLabel_->setBuddy(kindBox_);
    }
    name_ = new kit::TextField([] { return text::tx("Nom affiché", "Display name"); }, content);
    name_->setObjectName(QStringLiteral("aiProviderName"));
    model_ = new kit::TextField([] { return text::tx("Modèle", "Model"); }, content);
    model_->setObjectName(QStringLiteral("aiProviderModel"));
    model_->setRequired(true);
    modelHelp_ = providerEditorHelpLine(content);
    // The label is given as a function because it depends on two things that change while the form
    // is open, the language and the kind.
    address_ = new kit::TextField([this] {
        return kind_ == QLatin1String("openai_compatible") ? text::tx("Adresse du service", "Service address")
                                                           : text::tx("Adresse du service (facultatif)", "Service address (optional)");
    }, content);
    address_->setObjectName(QStringLiteral("aiProviderAddress"));
    address_->lineEdit()->setPlaceholderText(QStringLiteral("https://…"));
    addressHelp_ = providerEditorHelpLine(content);
    key_ = new kit::PasswordField([this] {
        return adding() ? text::tx("Clé d'API", "API key")
                        : text::tx("Nouvelle clé d'API (laisser vide pour garder l'actuelle)",
                                   "New API key (leave empty to keep the current one)");
    }, content);
    key_->setObjectName(QStringLiteral("aiProviderKey"));
    keyHelp_ = providerEditorHelpLine(content);
    note_ = providerEditorHelpLine(content);
    note_->setObjectName(QStringLiteral("aiProviderNote"));
    error_ = new kit::ErrorSlot(content);
    // The stored name, model and address are filled in, with a missing address shown as empty
    // text. The key is left out on purpose: when editing, an empty key field stands for keeping
    // the current one.
    if (provider_) {
        name_->lineEdit()->setText(provider_->displayName);
        model_->lineEdit()->setText(provider_->model);
        address_->lineEdit()->setText(provider_->baseUrl.value_or(QString()));
    }
    auto *body = new QWidget(content);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins({});
    bodyColumn->setSpacing(px(Gap::field));
    // Each field is paired with its help line in a small column with a tight gap, while the wider
    // gap separates one pair from the next.
    if (kindBox_)
        bodyColumn->addLayout(Column{kindLabel_, kindBox_}.spacing(Gap::dense).build());
    bodyColumn->addWidget(name_);
    bodyColumn->addLayout(Column{model_, modelHelp_}.spacing(Gap::dense).build());
    bodyColumn->addLayout(Column{address_, addressHelp_}.spacing(Gap::dense).build());
    bodyColumn->addLayout(Column{key_, keyHelp_}.spacing(Gap::dense).build());
    bodyColumn->addWidget(note_);
    bodyColumn->addWidget(error_);
    Column{body}.attachTo(content);
    // The stretch gives spare height to the scrolled form, so that the button row below stays
    // outside the scrolling part.
    column->addWidget(kit::scrollArea(content), 1);

    // Save first sends the form: the dialog closes only once the engine took it.
    const auto buttons = kit::dialogButtons(this, false);
    cancel_ = buttons.dismiss;
    save_ = buttons.confirm;
    save_->setObjectName(QStringLiteral("aiProviderSave"));
    column->addLayout(buttons.row);
    connect(save_, &QPushButton::clicked, this, &AiProviderEditor::save);
    if (kindBox_) {
        // The index is set before the connection is made, and activated is emitted for a choice by
        // the user, not for a change made by code. Showing the initial kind therefore does not run
        // the handler.
        kindBox_->setCurrentIndex(int(providerKinds().indexOf(kind_)));
        connect(kindBox_, &QComboBox::activated, this, [this](int index) {
            const QString chosen = kindBox_->itemData(index).toString();
            // An item without a code leaves the kind as it was. The texts are then applied again,
            // since the placeholder, the address label, the note and the key field all follow the
            // kind.
            if (!chosen.isEmpty())
                kind_ = chosen;
            applyTexts();
        });
    }
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

// Runs for a change of language and for a change of kind. It touches labels, placeholders and
// visibility but not the text typed in the fields, so it can run at any moment while the user is
// filling in the form.
void AiProviderEditor::applyTexts()
{
    const text::AppLocalizations l = text::current();
    const QString heading = adding() ? l.pick("Ajouter un fournisseur", "Add a provider") : l.pick("Modifier", "Edit");
    setWindowTitle(heading);
    title_->setText(heading);
    if (kindBox_) {
        kindLabel_->setText(l.pick("Fournisseur", "Provider"));
        kindBox_->setAccessibleName(kindLabel_->text());
        // Replacing the text of an item keeps its data and the current selection.
        for (int i = 0; i < kindBox_->count(); ++i)
            kindBox_->setItemText(i, providerKindLabel(l, kindBox_->itemData(i).toString()));
    }
    // The placeholder shows the label of the chosen kind while the name is blank; save does not
    // ask for a name, as the model is the one field it validates.
    name_->lineEdit()->setPlaceholderText(providerKindLabel(l, kind_));
    const QString modelHelp = l.pick("Nom exact du modèle ; « Tester » liste les modèles disponibles.",
                                     "Exact model name; \"Test\" lists the available models.");
    modelHelp_->setText(modelHelp);
    model_->setHint([modelHelp] { return modelHelp; });
    // The labels that follow the kind are asked again by the fields themselves.
    address_->label()->setText(kind_ == QLatin1String("openai_compatible")
                                   ? l.pick("Adresse du service", "Service address")
                                   : l.pick("Adresse du service (facultatif)", "Service address (optional)"));
    address_->lineEdit()->setAccessibleName(address_->label()->text());
    addressHelp_->setText(l.pick("HTTPS obligatoire, sauf pour un serveur sur cet ordinateur.",
                                 "HTTPS is required, except for a server on this computer."));
    keyHelp_->setText(l.pick("Conservée dans le trousseau sécurisé du système, jamais dans la base ni dans les journaux.",
                             "Kept in the system's secure keychain, never in the database or the logs."));
    // Hiding the field does not empty it. A key typed for an online kind is still there if the
    // user tries a local kind and comes back, which is why collected must drop it itself while the
    // kind is local.
    const bool local = isLocalProviderKind(kind_);
    key_->setVisible(!local);
    keyHelp_->setVisible(!local);
    note_->setText(local ? l.pick("Modèle exécuté sur cet ordinateur : aucune donnée ne quitte la machine, aucun "
                                  "consentement n'est demandé.",
                                  "Model running on this computer: no data leaves the machine and no consent is needed.")
                         : l.pick("Service en ligne : un consentement vous sera demandé avant le premier envoi, et chaque "
                                  "envoi sera journalisé.",
                                  "Online service: you will be asked for consent before the first send, and every send "
                                  "is logged."));
    cancel_->setText(l.pick("Annuler", "Cancel"));
    save_->setText(l.pick("Enregistrer", "Save"));
}

std::optional<AiProviderFields> AiProviderEditor::collected() const
{
    // A key typed for a kind that takes none (the field is hidden) is not sent.
    const QString key = isLocalProviderKind(kind_) ? QString() : key_->text();
    // The kind is passed for a new provider and left out for an edit. With a local kind and "abc"
    // left in the hidden field, the key passed here is empty.
    return aiProviderFields(text::current(), adding() ? std::optional<QString>(kind_) : std::nullopt, name_->text(),
                            model_->text(), address_->text(), key);
}

void AiProviderEditor::save()
{
    // The first check works on the field itself, the second on the collected values. Either one
    // stops the save before any request is made, and the dialog stays open.
    if (!kit::validateAll({model_}))
        return;
    const std::optional<AiProviderFields> fields = collected();
    if (!fields)
        return;
    // The answer may come after the dialog has been destroyed, so the success handler holds a
    // QPointer and calls accept only if the dialog still exists.
    QPointer<AiProviderEditor> self(this);
    // The success message is hosted by the parent because this dialog closes at that very moment.
    // An error goes to the slot inside the form, next to what has to be corrected.
    AiSettingsAction action{.what = adding() ? QStringLiteral("add an AI provider") : QStringLiteral("edit an AI provider"),
                            .buttons = {save_},
                            .snackbarHost = parentWidget(),
                            .errorSlot = error_,
                            .onSuccess = [self] {
                                if (self)
                                    self->accept();
                            },
                            .sends = kit::typedTexts({this})};
    if (adding())
        action.message = [] {
            return text::tx("Fournisseur ajouté. Utilisez « Tester » pour vérifier la connexion.",
                            "Provider added. Use \"Test\" to check the connection.");
        };
    else
        action.message = [] { return text::tx("Modifications enregistrées", "Changes saved"); };
    const std::optional<QString> id = provider_ ? std::optional<QString>(provider_->id) : std::nullopt;
    // The request takes copies of the fields and of the id and does not capture the dialog, so it
    // does not depend on it while waiting. An id means an update of that provider, no id the
    // creation of a new one.
    runAiSettingsAction(this, container_, std::move(action), [body = *fields, id](auto client) -> QCoro::Task<> {
        if (id)
            co_await updateAiProvider(client, *id, aiProviderFieldsBody(body));
        else
            co_await createAiProvider(client, aiProviderFieldsBody(body));
    });
}

// QDialog's accept and reject both come through here, so one override covers saving, cancelling
// and Escape. The key is cleared before the base call, which announces the end to whoever is
// waiting for the dialog. A refused save does not call it and so keeps the key for another try.
void AiProviderEditor::done(int result)
{
    // Nothing typed outlives the dialog, the key least of all.
    key_->lineEdit()->clear();
    QDialog::done(result);
}

} // namespace tsy::ai
