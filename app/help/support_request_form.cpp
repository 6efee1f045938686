/*
 * Edits one support request and takes it through saving, attaching files, mail hand-off and
 * sending. Typed texts live in the widgets, choices in members, and currentRequest_ holds the
 * engine's last answer; refresh derives enabled states, banners and attachment rows from them. The
 * actions go through run, which reports the busy state, and they check a guarded form pointer
 * after waiting, because the form can be destroyed meanwhile. Sending and hand-off save first,
 * since the engine acts on the stored request by its id. Unsent texts are kept outside the form
 * until the engine has them.
 */
#include "help/support_request_form.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "kit/dialogs/save_file.h"
#include "kit/format/labelled.h"
#include "kit/format/action_text.h"
#include "kit/actions/external_url.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/widgets/display.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/logging/logging.h"
#include "platform/text/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

namespace tsy::help {

namespace {

const log::Logger &supportLog()
{
    // Built on first use and shared by later calls, so no logger is constructed during static
    // initialization.
    static const log::Logger logger(QStringLiteral("support"));
    return logger;
}


// Counted after trimming, in QString's UTF-16 units: "  help me  " counts 7 and fails, "It
// crashes" counts 10 and passes.
constexpr int kMinBodyLength = 10;

// Used by the status banner and by the message after a send, so both say the same about what
// acceptance means.
QString acceptedText()
{
    return text::tx("Le service de messagerie l’a accepté. Cela ne veut pas dire que quelqu’un l’a déjà lu.",
                    "The mail service accepted it. That does not mean anyone has read it yet.");
}

QString noMailProgramText()
{
    return text::tx("Aucun programme de messagerie n’a pu être ouvert.", "No mail program could be opened.");
}

// The label above a choice list, in the look of the text fields' labels.
QLabel *caption()
{
    auto *label = new QLabel;
    // Plain text keeps markup-like characters literal. The text itself is set later, in the
    // constructor's language callback.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// "Files (*.pdf *.docx)" from the engine's extensions, each without its first ".".
QString attachmentFilter(const QStringList &types)
{
    QStringList patterns;
    // Taken by value because the entry is edited here. In English, ".pdf", "docx" and "a b" give
    // "Files (*.pdf *.docx)": the space in "a b" would split the filter, so that entry is left
    // out.
    for (QString type : types) {
        if (const qsizetype dot = type.indexOf(QLatin1Char('.')); dot >= 0)
            type.remove(dot, 1);
        // An extension is a name part, never a path or a second pattern.
        if (type.isEmpty() || type.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]"))))
            continue;
        patterns << QStringLiteral("*.") + type;
    }
    // With no usable extension the filter is empty, rather than a pair of brackets with no pattern
    // in it.
    if (patterns.isEmpty())
        return {};
    return text::tx("Fichiers", "Files") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace

// Creates the content widget before delegating, because the same pointer has to reach the
// SectionCard base and then receive the layout in the second constructor.
SupportRequestForm::SupportRequestForm(cells::Container &container, SupportCatalogue catalogue,
                                       std::optional<SupportRequest> request, QWidget *parent)
    : SupportRequestForm(container, std::move(catalogue), std::move(request), new QWidget, parent)
{
}

// The body reads catalogue_ and not the parameter, which has been moved from by then. The steps
// depend on their order: widgets, layout, loading of the request, restoring of unsent texts,
// language texts, and last the signal connections, so that filling the fields does not run the
// form's own change handlers.
SupportRequestForm::SupportRequestForm(cells::Container &container, SupportCatalogue catalogue,
                                       std::optional<SupportRequest> request, QWidget *content, QWidget *parent)
    : kit::SectionCard({.title = QStringLiteral(" "), .child = content}, parent),
      container_(container),
      catalogue_(std::move(catalogue)),
      editing_(request.has_value())
{
    setObjectName(QStringLiteral("SupportRequestForm"));
    using namespace kit::layout;

    categoryCaption_ = caption();
    category_ = new QComboBox;
    category_->setObjectName(QStringLiteral("supportCategory"));
    // Entries start without text and carry the category id as data. The language callback fills in
    // labels by index, while refresh finds the selection by id.
    for (const SupportCategory &c : catalogue_.categories)
        category_->addItem(QString(), c.id);
    // After the others, so each readable category keeps its index.
    for (std::size_t i = 0; i < catalogue_.unreadableCategories; ++i)
        kit::addUnreadableEntry(category_);
    businessBanner_ = new kit::InfoBanner(kit::InfoBanner::InfoTone{}, {});
    businessBanner_->setObjectName(QStringLiteral("businessNotice"));

    // The form keeps its texts itself, under the request (keepUnsentTexts).
    name_ = new kit::TextField([] { return text::tx("Votre nom", "Your name"); }, kit::notKept);
    name_->setObjectName(QStringLiteral("contactName"));
    email_ = new kit::TextField([] { return text::tx("E-mail de contact", "Contact e-mail"); }, kit::notKept);
    email_->setObjectName(QStringLiteral("contactEmail"));
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    orgName_ = new kit::TextField([] { return text::tx("Organisation (facultatif)", "Organization (optional)"); }, kit::notKept);
    orgName_->setObjectName(QStringLiteral("orgName"));
    orgTypeCaption_ = caption();
    orgType_ = new QComboBox;
    orgType_->setObjectName(QStringLiteral("orgType"));
    // The code kept as data is what is sent and also what orgTypeLabel turns into a label, so a
    // language change leaves the selection alone.
    for (const QString &code : catalogue_.orgTypes)
        orgType_->addItem(QString(), code);
    // One widget around both organization fields lets refresh show or hide them together.
    orgRow_ = new QWidget;
    Row{Grow{orgName_, 1}, Grow{Column{orgTypeCaption_, orgType_, Stretch{}}.spacing(Gap::dense).build(), 1}}
        .spacing(Gap::field)
        .attachTo(orgRow_);
    subject_ = new kit::TextField([] { return text::tx("Objet", "Subject"); }, kit::notKept);
    subject_->setObjectName(QStringLiteral("subject"));
    body_ = new kit::MultiLineField([] { return text::tx("Décrivez votre demande", "Describe your request"); }, 5, 12,
                                    kit::notKept);
    body_->setObjectName(QStringLiteral("requestBody"));

    diagnostics_ = new QCheckBox;
    diagnostics_->setObjectName(QStringLiteral("includeDiagnostics"));
    diagnosticsText_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    diagnosticsText_->setWordWrap(true);

    attachmentsHeading_ = kit::styledLabel({}, &kit::TextStyles::titleSmall);
    addFile_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::attachFile);
    addFile_->setObjectName(QStringLiteral("addAttachment"));
    attachmentsHint_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    attachmentsHint_->setWordWrap(true);
    // Starts as an empty layout. refreshAttachments fills it, and the accessors find the rows
    // again by walking it.
    attachmentRows_ = Column{}.spacing(Gap::dense).build();

    // This banner and failedBanner_ carry the same object name: refresh shows at most one of them,
    // and statusBanner returns that one.
    statusBanner_ = new kit::InfoBanner(kit::icons::checkCircle, {}, &kit::ColorScheme::primary);
    statusBanner_->setObjectName(QStringLiteral("deliveryStatus"));
    failedBanner_ = new kit::InfoBanner(kit::icons::error, {}, &kit::ColorScheme::error);
    failedBanner_->setObjectName(QStringLiteral("deliveryStatus"));
    busyBar_ = new QProgressBar;
    busyBar_->setObjectName(QStringLiteral("supportBusy"));
    // A range of 0 to 0 makes Qt show a busy indicator instead of a percentage.
    busyBar_->setRange(0, 0);
    busyBar_->setTextVisible(false);
    busyBar_->setMaximumHeight(4);

    save_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::save);

    save_->setObjectName(QStringLiteral("saveDraft"));
    mail_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::mail);
    mail_->setObjectName(QStringLiteral("openMailProgram"));
    send_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::send);
    send_->setObjectName(QStringLiteral("sendRequest"));

    Column{Column{categoryCaption_, category_}.spacing(Gap::dense),
           businessBanner_,
           Row{Grow{name_, 1}, Grow{email_, 1}}.spacing(Gap::field),
           orgRow_,
           subject_,
           body_,
           Column{diagnostics_, diagnosticsText_}.spacing(Gap::hairline),
           Column{Row{Grow{attachmentsHeading_, 1}, addFile_}.spacing(Gap::item), attachmentsHint_, attachmentRows_}
               .spacing(Gap::dense),
           statusBanner_,
           failedBanner_,
           busyBar_,
           Row{Stretch{}, save_, mail_, send_}.spacing(Gap::item)}
        .spacing(Gap::field)
        .attachTo(content);

    // Has to run before keepUnsentTexts, which needs the request's id to find the kept texts, and
    // whose restored typing has to win over the saved values.
    if (request)
        loadSupportRequestIntoForm(*request);
    // Has to exist before keepUnsentTexts, which shows it when a text came back.
    restoredNotice_ = new kit::RestoredTextNotice(
        [] { return text::tx("La demande que vous n’aviez pas encore envoyée a été rétablie.",
                             "The request you had not sent yet was restored."); },
        [this] { discardRestoredTexts(); });
    // The cast relies on the Column attached above having given content a box layout. Index 0 puts
    // the notice above the category.
    static_cast<QBoxLayout *>(content->layout())->insertWidget(0, restoredNotice_);
    keepUnsentTexts();

    // Texts are set here and not at creation, so a language switch updates an open form. The
    // closing refresh is needed because the delivery label depends on the language too.
    text::onLanguageChanged(this, [this] {
        const text::AppLocalizations l = text::current();
        // editing_ is fixed at construction, so a new request keeps the title "New request" after
        // its first save.
        setTitle(editing_ ? l.pick("Modifier le brouillon", "Edit draft") : l.pick("Nouvelle demande", "New request"));
        categoryCaption_->setText(l.pick("Type de demande", "Type of request"));
        category_->setAccessibleName(categoryCaption_->text());
        // Stops after the readable categories: with 3 of them and 1 unreadable entry the box
        // counts 4, but only indexes 0 to 2 are labelled and the unreadable entry is left as it
        // is.
        for (int i = 0; i < category_->count() && i < int(catalogue_.categories.size()); ++i)
            category_->setItemText(i, kit::entryText(categoryLabel(l, catalogue_.categories[std::size_t(i)])));
        businessBanner_->setText(l.pick(
            "Les fonctions standard de Tessaryn sont gratuites. Les travaux sur mesure (image de marque, modèles, "
            "intégrations, déploiement, formation) sont des services payants que Brenlow Labs chiffre après étude de votre "
            "demande. L’envoi de ce formulaire ne promet ni prix ni délai.",
            "Tessaryn's standard features are free. Custom work (branding, templates, integrations, deployment, training) "
            "is a paid service that Brenlow Labs quotes after studying your request. Sending this form promises no price "
            "and no delay."));
        orgTypeCaption_->setText(l.pick("Type d’organisation", "Type of organization"));
        orgType_->setAccessibleName(orgTypeCaption_->text());
        for (int i = 0; i < orgType_->count(); ++i)
            orgType_->setItemText(i, orgTypeLabel(l, orgType_->itemData(i).toString()));
        diagnostics_->setText(l.pick("Joindre le diagnostic technique", "Include technical diagnostics"));
        diagnosticsText_->setText(l.pick("Versions, système et état des connexions uniquement. Jamais votre CV, vos "
                                         "contacts, vos requêtes IA ou vos mots de passe.",
                                         "Versions, system and connection status only. Never your CV, contacts, prompts "
                                         "or passwords."));
        diagnostics_->setAccessibleDescription(diagnosticsText_->text());
        attachmentsHeading_->setText(l.pick("Pièces jointes", "Attachments"));
        addFile_->setText(kit::actionText(l.pick("Ajouter un fichier", "Add a file")));
        attachmentsHint_->setText(l.pick("Logo, document ou cahier des charges : PDF, DOCX, PNG, JPG ou TXT, 5 fichiers et "
                                         "10 Mo au plus.",
                                         "Logo, document or project brief: PDF, DOCX, PNG, JPG or TXT, up to 5 files and "
                                         "10 MB."));
        save_->setText(kit::actionText(l.pick("Enregistrer le brouillon", "Save draft")));
        mail_->setText(kit::actionText(l.pick("Ouvrir mon programme de messagerie", "Open my mail program")));
        send_->setText(kit::actionText(l.pick("Envoyer", "Send")));
        // The rows hold translated button texts. Forgetting what was shown makes the refresh below
        // rebuild them although the list is unchanged.
        attachmentsShown_.reset();
        refresh();
    });

    // activated fires for a user's choice and not for setCurrentIndex, so refresh can set the
    // index without coming back here.
    connect(category_, &QComboBox::activated, this, [this](int index) {
        const QString id = category_->itemData(index).toString();
        // An entry without an id string counts as "support", so selectedCategory_ is not left
        // empty.
        selectedCategory_ = id.isEmpty() ? QStringLiteral("support") : id;
        refresh();
    });
    connect(orgType_, &QComboBox::activated, this, [this](int index) {
        selectedOrgType_ = orgType_->itemData(index).toString();
        refresh();
    });
    connect(diagnostics_, &QCheckBox::toggled, this, [this](bool on) { includeDiagnostics_ = on; });
    // These are the single-line fields that isSupportFormValid reads. The optional organization
    // name changes no button state and is left out.
    for (kit::TextField *field : {name_, email_, subject_})
        connect(field->lineEdit(), &QLineEdit::textChanged, this, &SupportRequestForm::refresh);
    connect(body_->edit(), &QPlainTextEdit::textChanged, this, &SupportRequestForm::refresh);
    connect(addFile_, &QPushButton::clicked, this, &SupportRequestForm::addSupportAttachment);
    connect(save_, &QPushButton::clicked, this, &SupportRequestForm::saveSupportDraft);
    connect(mail_, &QPushButton::clicked, this, &SupportRequestForm::handOffToMailProgram);
    connect(send_, &QPushButton::clicked, this, &SupportRequestForm::sendSupportRequest);
}

// Copies a stored request into the fields and members and leaves the widget states to the next
// refresh. A missing category becomes "support" and a missing organization name becomes empty
// text.
void SupportRequestForm::loadSupportRequestIntoForm(const SupportRequest &request)
{
    currentRequest_ = request;
    selectedCategory_ = request.category.value_or(QStringLiteral("support"));
    name_->lineEdit()->setText(request.contactName);
    email_->lineEdit()->setText(request.contactEmail);
    orgName_->lineEdit()->setText(request.orgName.value_or(QString()));
    subject_->lineEdit()->setText(request.subject);
    body_->edit()->setPlainText(request.body);
    selectedOrgType_ = request.orgType;
    includeDiagnostics_ = request.includeDiagnostics;
}

namespace {

// The texts of a request the form keeps while unsent: the field's kind in kit::UnsentTexts
// and what the request holds for it.
struct UnsentField {
    const char *kind;
    // The text as the stored request has it, which discardRestoredTexts goes back to.
    QString (*saved)(const SupportRequest &);
    // The text as a submitted body has it, which forgetSentTexts reports. A missing organization
    // reads as an empty string in both functions.
    QString (*sent)(const SupportRequestBody &);
};

// The order is a contract: 0 name, 1 email, 2 organization, 3 subject, 4 body. keepUnsentTexts
// pairs the first four with its line edits by index and discardRestoredTexts uses the same
// numbers, so a moved or added entry has to be followed in both.
const std::array<UnsentField, 5> kUnsentFields{{
    {"help.request.name", [](const SupportRequest &r) { return r.contactName; },
     [](const SupportRequestBody &b) { return b.contactName; }},
    {"help.request.email", [](const SupportRequest &r) { return r.contactEmail; },
     [](const SupportRequestBody &b) { return b.contactEmail; }},
    {"help.request.organization", [](const SupportRequest &r) { return r.orgName.value_or(QString()); },
     [](const SupportRequestBody &b) { return b.orgName.value_or(QString()); }},
    {"help.request.subject", [](const SupportRequest &r) { return r.subject; },
     [](const SupportRequestBody &b) { return b.subject; }},
    {"help.request.body", [](const SupportRequest &r) { return r.body; },
     [](const SupportRequestBody &b) { return b.body; }},
}};

} // namespace

// What is typed and not sent yet outlives the form (the page left, the engine stopped): a
// form of the same request, or the blank form for a new one, offers it again, until the
// engine has it (saved or sent).
QString SupportRequestForm::unsentItem() const
{
    // A request without an id also counts as "new". After a first save the same form answers with
    // the engine's id, so a caller that needs the earlier value has to take it before saving.
    return currentRequest_ && currentRequest_->id ? *currentRequest_->id : QStringLiteral("new");
}

// For each field, first puts back a text kept earlier and then has further typing kept, both under
// one key. The notice is shown once if at least one field was restored.
void SupportRequestForm::keepUnsentTexts()
{
    auto texts = container_.read(kit::unsentTextsProvider);
    QPointer<SupportRequestForm> self(this);
    bool restored = false;
    // Same order as the first four entries of kUnsentFields. Index 4 is the body and takes the
    // else branch.
    const std::array<QLineEdit *, 4> lines{name_->lineEdit(), email_->lineEdit(), orgName_->lineEdit(),
                                           subject_->lineEdit()};
    for (std::size_t i = 0; i < kUnsentFields.size(); ++i) {
        const UnsentField &field = kUnsentFields[i];
        // item and saved are functions because their answers change while the form is open: "new"
        // becomes an id after a first save. They hold a guarded pointer and return an empty string
        // once the form is gone. field can be captured by reference because kUnsentFields has
        // static storage.
        const kit::UnsentKey key{.kind = QString::fromLatin1(field.kind),
                                 .item = [self] { return self ? self->unsentItem() : QString(); },
                                 .saved = [self, &field] {
                                     return self && self->currentRequest_ ? field.saved(*self->currentRequest_) : QString();
                                 }};
        if (i < lines.size()) {
            // The call stands left of the ||, so it runs for each field. With restored first, the
            // fields after the first restored one would be skipped.
            restored = kit::restoreTypedText(lines[i], *texts, key) || restored;
            kit::keepTypedText(lines[i], texts, key);
        } else {
            restored = kit::restoreTypedText(body_->edit(), *texts, key) || restored;
            kit::keepTypedText(body_->edit(), texts, key);
        }
    }
    if (restored)
        restoredNotice_->showRestored();
}

// Only the five texts go back. Category, organization type and the diagnostics choice keep their
// values, as they are not among the kept texts.
void SupportRequestForm::discardRestoredTexts()
{
    // Back to what the request holds (blank for a new one); the fields forget their texts.
    const auto saved = [this](std::size_t i) {
        // The index is the position in kUnsentFields, so 2 is the organization name.
        return currentRequest_ ? kUnsentFields[i].saved(*currentRequest_) : QString();
    };
    name_->lineEdit()->setText(saved(0));
    email_->lineEdit()->setText(saved(1));
    orgName_->lineEdit()->setText(saved(2));
    subject_->lineEdit()->setText(saved(3));
    body_->edit()->setPlainText(saved(4));
}

// Works from the store, the item and the submitted body alone, so saveStep can call it after the
// form was destroyed. The values are those submitted, not what the fields read by now.
void SupportRequestForm::forgetSentTexts(kit::UnsentTexts &texts, const QString &item, const SupportRequestBody &sent)
{
    for (const UnsentField &field : kUnsentFields)
        texts.sent(QString::fromLatin1(field.kind), item, field.sent(sent));
}

void SupportRequestForm::forgetRequest(const QString &id)
{
    // The id is optional, and a request without one compares unequal to the given string, so the
    // form keeps it just as it keeps a request with another id.
    if (!currentRequest_ || currentRequest_->id != id)
        return;
    // Saving again would write into a request that no longer exists: start afresh.
    currentRequest_.reset();
    selectedCategory_ = QStringLiteral("support");
    selectedOrgType_.reset();
    includeDiagnostics_ = false;
    // currentRequest_ is already empty here, so these clears count as changes to the "new" item
    // and not to the deleted request.
    for (kit::TextField *field : {name_, email_, orgName_, subject_})
        field->lineEdit()->clear();
    body_->edit()->clear();
    // Also empties the attachment rows and hides the delivery banners, since both come from
    // currentRequest_.
    refresh();
}

// An id that the catalogue does not list counts as not business, which hides the organization
// fields and leaves them out of the body.
bool SupportRequestForm::isBusinessCategory() const
{
    for (const SupportCategory &c : catalogue_.categories)
        if (c.id == selectedCategory_ && c.business)
            return true;
    return false;
}

// Follows the engine's sent flag and not the status: a request whose status is no longer "draft"
// can still be unsent, and refresh then shows failedBanner_.
bool SupportRequestForm::isRequestSent() const { return currentRequest_ && currentRequest_->sent; }

bool SupportRequestForm::isSupportFormValid() const
{
    // Trimming makes a name or subject of spaces count as empty. The result decides whether
    // saving, mail hand-off and sending are enabled.
    return !name_->text().trimmed().isEmpty() && isValidSupportEmail(email_->text())
           && !subject_->text().trimmed().isEmpty() && body_->text().trimmed().size() >= kMinBodyLength;
}

SupportRequestBody SupportRequestForm::supportRequestBody() const
{
    // The organization goes out only with a business category. After a switch to another category
    // the typed name and selectedOrgType_ stay in the form but are sent as nullopt, and choosing a
    // business category again brings them back into view and into the body.
    const bool business = isBusinessCategory();
    const QString orgName = orgName_->text().trimmed();
    return {.category = selectedCategory_,
            .contactName = name_->text().trimmed(),
            .contactEmail = email_->text().trimmed(),
            .orgName = business && !orgName.isEmpty() ? std::optional<QString>(orgName) : std::nullopt,
            .orgType = business ? selectedOrgType_ : std::nullopt,
            .subject = subject_->text().trimmed(),
            .body = body_->text().trimmed(),
            .language = text::current().code(),
            .includeDiagnostics = includeDiagnostics_};
}

// Turns the state into what the widgets show; call it after changing currentRequest_, busy_ or a
// selection. It also runs on keystrokes, and it does not write to the text fields, so the cursor
// stays put and textChanged cannot loop back here.
void SupportRequestForm::refresh()
{
    const text::AppLocalizations l = text::current();
    const bool sent = isRequestSent();
    const bool business = isBusinessCategory();
    const bool valid = isSupportFormValid();

    {
        const QSignalBlocker blocker(category_);
        // findData gives -1 for an id the box does not hold. The box then shows no selection while
        // selectedCategory_ keeps the id.
        category_->setCurrentIndex(category_->findData(selectedCategory_));
    }
    category_->setEnabled(!sent);
    businessBanner_->setVisible(business);
    orgRow_->setVisible(business);
    {
        const QSignalBlocker blocker(orgType_);
        orgType_->setCurrentIndex(selectedOrgType_ ? orgType_->findData(*selectedOrgType_) : -1);
    }
    {
        // toggled, unlike activated, also fires for a change made by code, so it is blocked while
        // the box is set from the member.
        const QSignalBlocker blocker(diagnostics_);
        diagnostics_->setChecked(includeDiagnostics_);
    }
    diagnostics_->setEnabled(!sent);
    addFile_->setEnabled(!busy_ && !sent);
    refreshAttachments();

    const std::optional<QString> status = currentRequest_ ? currentRequest_->status : std::nullopt;
    // No status or "draft" hides both banners. Another status shows statusBanner_ when the request
    // was sent and failedBanner_ when it was not.
    const bool delivered = status && *status != QLatin1String("draft");
    statusBanner_->setVisible(delivered && sent);
    failedBanner_->setVisible(delivered && !sent);
    if (delivered) {
        const QString label = deliveryStatusLabel(l, status);
        statusBanner_->setText(label + QLatin1Char(' ') + acceptedText());
        failedBanner_->setText(label);
    }
    busyBar_->setVisible(busy_);

    // Saving does not ask for a configured address, so a draft can be stored while the mail and
    // send buttons below stay disabled for lack of one.
    save_->setEnabled(!busy_ && !sent && valid);
    const bool deliverable = catalogue_.addressConfigured && valid && !busy_ && !sent;
    mail_->setEnabled(deliverable);
    send_->setEnabled(deliverable);
}

// Rebuilds the rows only when the list or the sent flag changed. refresh comes here on keystrokes,
// and a rebuild each time would recreate the widgets for nothing.
void SupportRequestForm::refreshAttachments()
{
    const std::vector<SupportAttachment> attachments =
        currentRequest_ ? currentRequest_->attachments : std::vector<SupportAttachment>{};
    const bool sent = isRequestSent();
    // A change of busy_ alone just switches the buttons, so the rows stay in place. An empty
    // attachmentsShown_, as after a language change, falls through to the rebuild.
    if (attachmentsShown_ && *attachmentsShown_ == attachments && attachmentsSentShown_ == sent) {
        if (attachmentsBusyShown_ != busy_) {
            for (QPushButton *b : attachmentDeleteButtons())
                b->setEnabled(!busy_);
            attachmentsBusyShown_ = busy_;
        }
        return;
    }
    attachmentsShown_ = attachments;
    attachmentsSentShown_ = sent;
    attachmentsBusyShown_ = busy_;
    // takeAt hands the item over to the caller, so it is deleted here. The row waits for
    // deleteLater, because the button whose click started the change may sit in it with its signal
    // still being handled.
    while (QLayoutItem *item = attachmentRows_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The row's position is the index the engine is asked to delete. It stays right because a
    // changed list rebuilds the rows: after removing 0 of 3, the former row 1 gets a new button
    // for 0.
    for (int i = 0; i < int(attachments.size()); ++i) {
        const SupportAttachment &a = attachments[std::size_t(i)];
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("attachmentRow"));
        auto *name = text::plainLabel(text::oneLine(a.name));
        name->setObjectName(QStringLiteral("attachmentName"));
        auto *size = kit::styledLabel(attachmentSizeText(a.size), &kit::TextStyles::bodySmall,
                                      &kit::ColorScheme::onSurfaceVariant);
        size->setObjectName(QStringLiteral("attachmentSize"));
        auto *line = kit::layout::Row{new kit::IconGlyph(kit::icons::insertDriveFile, 18), kit::layout::Grow{name, 1}, size}
                         .spacing(kit::layout::Gap::item)
                         .attachTo(row);
        // The sent flag decides whether the button exists at all, which is why a change of it
        // forces a rebuild above.
        if (!sent) {
            auto *remove = kit::makeButton(kit::ButtonWeight::text);
            remove->setObjectName(QStringLiteral("removeAttachment"));
            remove->setIcon(kit::glyphIcon(kit::icons::remove, 18, kit::currentTheme().scheme.onSurfaceVariant));
            remove->setToolTip(text::tx("Supprimer", "Delete"));
            remove->setAccessibleName(text::tx("Supprimer", "Delete") + QStringLiteral(" ") + name->text());
            remove->setEnabled(!busy_);
            connect(remove, &QPushButton::clicked, this, [this, i] { removeSupportAttachment(i); });
            line->addWidget(remove);
        }
        attachmentRows_->addWidget(row);
    }
}

// isVisibleTo asks whether the banner would show if the form did, so the answer holds while the
// form itself is hidden. Returns null when neither banner is shown.
kit::InfoBanner *SupportRequestForm::statusBanner() const
{
    if (statusBanner_->isVisibleTo(this))
        return statusBanner_;
    return failedBanner_->isVisibleTo(this) ? failedBanner_ : nullptr;
}

// Walks the layout instead of searching the widget tree: rows waiting for deleteLater can still be
// in the tree but have left the layout. For a sent request the list is empty.
QList<QPushButton *> SupportRequestForm::attachmentDeleteButtons() const
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < attachmentRows_->count(); ++i)
        if (QWidget *row = attachmentRows_->itemAt(i)->widget())
            if (auto *b = row->findChild<QPushButton *>(QStringLiteral("removeAttachment")))
                buttons << b;
    return buttons;
}

// Gives one string per row: the name, a space and the size text. The lookups are not checked for
// null because both labels are created with each row.
QStringList SupportRequestForm::attachmentTexts() const
{
    QStringList texts;
    for (int i = 0; i < attachmentRows_->count(); ++i)
        if (QWidget *row = attachmentRows_->itemAt(i)->widget())
            texts << row->findChild<QLabel *>(QStringLiteral("attachmentName"))->text() + QLatin1Char(' ')
                         + row->findChild<QLabel *>(QStringLiteral("attachmentSize"))->text();
    return texts;
}

// Goes through refresh so that buttons disabled during an action come back according to the form's
// state, not simply enabled.
void SupportRequestForm::setBusy(bool busy)
{
    busy_ = busy;
    refresh();
}

// Common path of the form's actions. title is a function, so its text is picked in the language
// current when it is called. The busy callback holds a guarded pointer, since a task can end after
// the form is destroyed.
void SupportRequestForm::run(const char *what, std::function<QString()> title, std::function<QCoro::Task<>()> task)
{
    QPointer<SupportRequestForm> self(this);
    kit::ScreenAction action{.what = QString::fromLatin1(what), .onBusyChanged = [self](bool running) {
                                 if (self)
                                     self->setBusy(running);
                             }};
    action.title = std::move(title);
    // A coroutine lambda's captures live in the function object and not in the coroutine frame, so
    // the task moved in here has to stay alive until the coroutine ends.
    kit::runScreenAction(this, container_, std::move(action), std::move(task));
}

// Returns true when the request is stored and the form still exists, so the caller may then use
// currentRequest_. False means the form has gone, not that saving failed: an engine error leaves
// as an exception and ends the caller's action. The container has to outlive the wait, as it is
// used before self is checked again.
QCoro::Task<bool> SupportRequestForm::saveStep(QPointer<SupportRequestForm> self, cells::Container *container)
{
    if (!self)
        co_return false;
    // Body, id and item are taken before waiting. The text fields stay editable during the save,
    // and a first save changes the item from "new" to an id while the kept texts are still filed
    // under "new".
    const SupportRequestBody body = self->supportRequestBody();
    const std::optional<QString> id = self->currentRequest_ ? self->currentRequest_->id : std::nullopt;
    const QString unsentItem = self->unsentItem();
    auto client = engine::requireEngineClientForScreen(*container);
    SupportRequest saved;
    // With an id the stored request is updated. Without one a request is created, and the id in
    // its answer makes the next save an update.
    if (id) {
        saved = co_await api::updateSupportRequest(client, *id, body);
    } else {
        saved = co_await api::createSupportRequest(client, body);
    }
    // The engine holds it now, even when the form has gone meanwhile: nothing to offer again.
    forgetSentTexts(*container->read(kit::unsentTextsProvider), unsentItem, body);
    if (!self)
        co_return false;
    // The answer replaces currentRequest_ but the fields are not reloaded from it, so text typed
    // during the save stays.
    self->currentRequest_ = saved;
    self->restoredNotice_->hide();
    // Marks the list of requests as stale, so that it is read again with this save in it.
    container->invalidate(supportRequestsProvider);
    self->refresh();
    Q_EMIT self->requestChanged();
    kit::showMessageSnackbar(self, text::tx("Brouillon enregistré sur cet ordinateur. Il n’a pas été envoyé.",
                                            "Draft saved on this computer. It has not been sent."));
    co_return true;
}

void SupportRequestForm::saveSupportDraft()
{
    // The task holds the guarded pointer and the container's address rather than this, because the
    // form can be destroyed while it waits.
    QPointer<SupportRequestForm> self(this);
    cells::Container *c = &container_;
    run("save a support draft", [] { return text::tx("Enregistrer le brouillon", "Save draft"); }, [self, c]() -> QCoro::Task<> {
        auto saving = saveStep(self, c);
        co_await saving;
    });
}

// Saves first, so that what the engine sends is what the form shows; the send call itself carries
// only the id.
void SupportRequestForm::sendSupportRequest()
{
    QPointer<SupportRequestForm> self(this);
    cells::Container *c = &container_;
    run("send a support request", [] { return text::tx("Envoyer la demande", "Send the request"); }, [self, c]() -> QCoro::Task<> {
        auto saving = saveStep(self, c);
        if (!co_await saving || !self)
            co_return;
        const QString id = self->currentRequest_->id.value_or(QString());
        // An optional, because the answer is assigned inside the try block and needed after it.
        std::optional<SupportRequest> answer;
        bool offline = false;
        try {
            answer = co_await api::sendSupportRequest(engine::requireEngineClientForScreen(*c), id);
        } catch (const engine::ApiException &error) {
            // Without a connection there is nothing to retry now: the draft waits, and the
            // user is told plainly that nothing left.
            if (error.code() != QLatin1String("connection_required"))
                throw;
            offline = true;
        }
        if (!self)
            co_return;
        // saveStep has already stored the draft and refreshed the form, so this path has nothing
        // left to update.
        if (offline) {
            kit::showErrorSnackbar(self, text::tx("Pas de connexion Internet. Votre demande est gardée en brouillon et n’a "
                                                  "PAS été envoyée. Envoyez-la quand vous serez en ligne.",
                                                  "No internet connection. Your request is saved as a draft and has NOT "
                                                  "been sent. Send it when you are online."));
            co_return;
        }
        // Taken over even when sent is false, because refresh needs the new status to show the
        // failure banner.
        self->currentRequest_ = *answer;
        c->invalidate(supportRequestsProvider);
        self->refresh();
        Q_EMIT self->requestChanged();
        // A call that returns is not yet a sent request: the engine can answer normally with sent
        // set to false.
        if (answer->sent)
            kit::showMessageSnackbar(self, acceptedText());
        else
            kit::showErrorSnackbar(self, text::tx("Il n’a pas pu être envoyé. Il est gardé en brouillon : réessayez, ou "
                                                  "ouvrez votre messagerie.",
                                                  "It could not be sent. It is saved as a draft: try again, or open your "
                                                  "mail program."));
    });
}

// Saves, fetches a link for the saved request, opens it and then records the hand-off with the
// engine. Recording comes last, so a mail program that did not open is not recorded as a hand-off.
void SupportRequestForm::handOffToMailProgram()
{
    QPointer<SupportRequestForm> self(this);
    cells::Container *c = &container_;
    run("hand a support request to the mail program",
        [] { return text::tx("Ouvrir mon programme de messagerie", "Open my mail program"); }, [self, c]() -> QCoro::Task<> {
        auto saving = saveStep(self, c);
        if (!co_await saving || !self)
            co_return;
        const QString id = self->currentRequest_->id.value_or(QString());
        // Errors from fetching, opening and recording are shown at the end of this task. One from
        // saveStep arises outside the try block and goes to the screen action instead.
        std::exception_ptr failure;
        try {
            auto client = engine::requireEngineClientForScreen(*c);
            const MailtoLink link = co_await api::fetchMailtoLink(client, id);
            // Only a mail address goes to the mail program: the engine's link never opens
            // a page, a file or a program.
            const QUrl url(link.url, QUrl::StrictMode);
            // Stays false for a refused link as well, so the user gets the same message as when no
            // program opened.
            bool opened = false;
            // The log line for a refused link names just its scheme, cut to 40 characters, which
            // keeps the rest of the link out of the log.
            if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
                opened = kit::openExternalUrl(*c, url);
            else
                supportLog().warning(QStringLiteral("refused a hand-off link that is not a mailto address (scheme \"%1\")")
                                         .arg(url.scheme().left(40)));
            if (!self)
                co_return;
            if (!opened) {
                kit::showErrorSnackbar(self, noMailProgramText());
                co_return;
            }
            const SupportRequest answer = co_await api::recordMailHandOff(client, id);
            if (!self)
                co_return;
            self->currentRequest_ = answer;
            c->invalidate(supportRequestsProvider);
            self->refresh();
            Q_EMIT self->requestChanged();
            QStringList notice{text::tx("Votre messagerie s’est ouverte avec le message prérempli.",
                                        "Your mail program was opened with the message prefilled.")};
            if (link.shortened)
                notice << text::tx("Le message a été raccourci pour le lien ; collez le texte complet si besoin.",
                                   "The message was shortened for the link; paste the full text if needed.");
            // A mailto link brings no files along by itself, so the names that came with it are
            // listed for the user to attach.
            if (!link.attachments.isEmpty())
                notice << kit::labelled({"Joignez vous-même ces fichiers", "Attach these files yourself"},
                                        link.attachments.join(QStringLiteral(", ")) + QLatin1Char('.'));
            kit::showMessageSnackbar(self, notice.join(QLatin1Char(' ')));
        } catch (...) {
            failure = std::current_exception();
        }
        // The form may have gone by the time an error arrives, and then there is no widget to show
        // it on.
        if (failure && self)
            kit::showErrorSnackbar(self, failure);
    });
}

// An attachment belongs to a stored request, so a form without one is saved first. With one, no
// save happens and changed texts stay unsaved in the fields.
void SupportRequestForm::addSupportAttachment()
{
    QPointer<SupportRequestForm> self(this);
    cells::Container *c = &container_;
    run("attach a file to a support request", [] { return text::tx("Ajouter un fichier", "Add a file"); }, [self, c]() -> QCoro::Task<> {
        if (!self)
            co_return;
        if (!self->currentRequest_) {
            auto saving = saveStep(self, c);
            if (!co_await saving || !self)
                co_return;
        }
        const kit::FileDialogRequest request{.title = text::tx("Ajouter un fichier", "Add a file"),
                                             .nameFilter = attachmentFilter(self->catalogue_.attachmentTypes),
                                             .mode = kit::FileDialogRequest::Mode::openExisting,
                                             .suggestedName = {}};
        auto choosing = c->read(kit::fileDialogProvider)(self, request);
        const std::optional<QString> chosen = co_await choosing;
        // No choice, as after a cancel, ends the action without a message. A request created by
        // the save above stays.
        if (!chosen || !self)
            co_return;
        // A file that cannot be read throws here, before the attachment call is made, and the
        // error goes to the screen action.
        const QByteArray bytes = kit::readFileOrThrow(*chosen);
        const QString id = self->currentRequest_->id.value_or(QString());
        // Only the last part of the path goes along: for "/tmp/logo.png" the engine gets
        // "logo.png".
        const SupportRequest answer = co_await api::createSupportAttachment(engine::requireEngineClientForScreen(*c), id,
                                                                         bytes, QFileInfo(*chosen).fileName());
        if (!self)
            co_return;
        // The answer brings the new attachment list. refreshAttachments sees that it differs from
        // the one shown and rebuilds the rows.
        self->currentRequest_ = answer;
        self->refresh();
    });
}

// index counts from 0 in the attachments as last shown. The delete buttons are disabled while
// busy_ is set, so a second click cannot use a position that the first delete has shifted.
void SupportRequestForm::removeSupportAttachment(int index)
{
    QPointer<SupportRequestForm> self(this);
    cells::Container *c = &container_;
    // A delete is an action of the form like the others: while one runs, nothing else does.
    run("remove a support attachment", [] { return text::tx("Supprimer une pièce jointe", "Delete an attachment"); },
        [self, c, index]() -> QCoro::Task<> {
        // forgetRequest can have cleared the request, and then there is no id to delete from.
        if (!self || !self->currentRequest_)
            co_return;
        const QString id = self->currentRequest_->id.value_or(QString());
        const SupportRequest answer =
            co_await api::deleteSupportAttachment(engine::requireEngineClientForScreen(*c), id, index);
        if (!self)
            co_return;
        self->currentRequest_ = answer;
        self->refresh();
    });
}

} // namespace tsy::help
