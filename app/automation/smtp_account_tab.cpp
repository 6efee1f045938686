/*
 * Shows the sending account as a form and lets the user save, test or remove it. The AsyncView
 * builds the form from the first settings, and build() ends in showSettings(), which also receives
 * the later answers. showSettings() renews the presets, the notes and the buttons each time, while
 * loaded_ lets the account into the fields only once, so that a later answer does not overwrite
 * typing. Changes to the form end in updateButtons(), which compares it with the stored account.
 * The three requests share busy_, so one of them running turns all three buttons off.
 */
#include "automation/smtp_account_tab.h"

#include "automation/automation_actions.h"
#include "automation/automation_fields.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace tsy::automation {

namespace {

QString cardSubtitle()
{
    return text::tx("Gmail et Outlook demandent un mot de passe d'application. Le mot de passe est stocké dans le "
                    "trousseau de votre système, jamais dans la base.",
                    "Gmail and Outlook require an app password. The password is stored in your system keychain, never "
                    "in the database.");
}

} // namespace

// The update callback hands later answers to showSettings() and leaves the widgets in place;
// building anew would lose what is typed.
SmtpAccountTab::SmtpAccountTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SmtpAccountTab"));
    view_ = new kit::AsyncView(container_, smtpAccountProvider, [this](const SmtpSettings &s) { return build(s); },
                               {.update = [this](QWidget *, const SmtpSettings &s) { showSettings(s); }});
    kit::layout::Column{kit::layout::Grow{view_, 1}}.attachTo(this);
}

// Takes a snapshot of the form as plain text, without checking it. Before build() has run it
// returns a default SmtpForm. The security comes from security_, not from the box, so code that
// moves the box must set both.
SmtpForm SmtpAccountTab::form() const
{
    SmtpForm f;
    if (!host_)
        return f;
    f.host = host_->text();
    f.port = port_->text();
    f.security = security_;
    f.username = username_->text();
    f.fromEmail = fromEmail_->text();
    f.fromName = fromName_->text();
    f.password = password_->text();
    return f;
}

// Creates the widgets, connects them and only then shows the settings, since showSettings() uses
// nearly all of them. The members set here are what the other methods work on.
QWidget *SmtpAccountTab::build(const SmtpSettings &settings)
{
    using namespace kit::layout;
    presets_ = new QWidget;
    presets_->setObjectName(QStringLiteral("smtpPresets"));
    auto *presetFlow = new kit::FlowLayout(presets_, kit::Spacing::dense, kit::Spacing::dense);
    presetFlow->setContentsMargins(0, 0, 0, 0);

    host_ = sizedField(textPair("Serveur SMTP", "SMTP server"), 300, QStringLiteral("smtpHost"));
    port_ = sizedField(textPair("Port", "Port"), 120, QStringLiteral("smtpPort"));
    port_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // An empty result means the port is valid. The message is made at the time of the check, so it
    // comes in the language then in use. saveSmtpAccount() relies on this check before it sends.
    port_->setValidator([](const QString &text) -> std::optional<QString> {
        if (smtpPort(text))
            return std::nullopt;
        return text::tx("Port : un nombre entier de 1 à 65535", "Port: a whole number from 1 to 65535");
    });
    // A starting value for a new account. If there is a stored account, fillSmtpFormFromAccount()
    // replaces it at the end of build().
    port_->lineEdit()->setText(QStringLiteral("587"));
    auto *securityLabel = text::plainLabel();
    securityBox_ = new QComboBox;
    securityBox_->setObjectName(QStringLiteral("smtpSecurity"));
    // The second argument is the value kept in security_ and looked up with findData(); the first
    // is only what the user reads. Changing a value here would break the match with stored
    // accounts and presets.
    securityBox_->addItem(QStringLiteral("STARTTLS"), QStringLiteral("starttls"));
    securityBox_->addItem(QStringLiteral("SSL/TLS"), QStringLiteral("ssl"));
    securityLabel->setBuddy(securityBox_);
    auto *security = new QWidget;
    security->setFixedWidth(240);
    Column{securityLabel, securityBox_.data()}.spacing(Gap::dense).attachTo(security);
    username_ = sizedField(textPair("Identifiant", "Username"), 300, QStringLiteral("smtpUsername"));
    fromEmail_ = sizedField(textPair("Adresse d'expédition", "From address"), 300, QStringLiteral("smtpFromEmail"));
    fromName_ = sizedField(textPair("Nom affiché", "Display name"), 300, QStringLiteral("smtpFromName"));
    password_ = new kit::PasswordField(textPair("Mot de passe (ou mot de passe d'application)", "Password (or app password)"));
    password_->setFixedWidth(420);
    password_->lineEdit()->setObjectName(QStringLiteral("smtpPassword"));
    passwordNote_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    auto *passwordBox = new QWidget;
    Column{password_.data(), passwordNote_.data()}.spacing(Gap::hairline).attachTo(passwordBox);

    auto *fields = new QWidget;
    auto *fieldFlow = new kit::FlowLayout(fields, kit::Spacing::field, kit::Spacing::field);
    fieldFlow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{host_.data(), port_.data(), security, username_.data(), fromEmail_.data(),
                                                       fromName_.data(), passwordBox})
        fieldFlow->addWidget(w);

    verifiedLine_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    verifiedLine_->setObjectName(QStringLiteral("smtpVerified"));
    save_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::save);
    save_->setObjectName(QStringLiteral("saveSmtp"));
    test_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::send);
    test_->setObjectName(QStringLiteral("testSmtp"));
    remove_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::deleteForever);
    remove_->setObjectName(QStringLiteral("removeSmtp"));
    auto *buttons = new QWidget;
    auto *buttonFlow = new kit::FlowLayout(buttons, kit::Spacing::item, kit::Spacing::item);
    buttonFlow->setContentsMargins(0, 0, 0, 0);
    buttonFlow->addWidget(save_);
    buttonFlow->addWidget(test_);
    buttonFlow->addWidget(remove_);

    auto *body = new QWidget;
    Column{presets_.data(), fields, verifiedLine_.data(), buttons}.spacing(Gap::field).attachTo(body);
    auto *card = new kit::SectionCard(
        {.title = text::tx("Compte e-mail (SMTP)", "Email account (SMTP)"), .subtitle = cardSubtitle(), .child = body});
    card->setObjectName(QStringLiteral("smtpAccountCard"));
    auto *content = new QWidget;
    Column{card, Stretch{}}.padding({16, 16, 16, 16}).attachTo(content);

    // textChanged, unlike textEdited, also fires for setText() and clear(), so presets and the
    // emptying of fields update the buttons too. The cast gives the password field the same type
    // as the others, which the braced list requires.
    for (auto *field : {host_.data(), port_.data(), username_.data(), fromEmail_.data(), fromName_.data(),
                        static_cast<kit::TextField *>(password_.data())})
        connect(field->lineEdit(), &QLineEdit::textChanged, this, &SmtpAccountTab::updateButtons);
    // activated reports only a choice made by the user. Code that calls setCurrentIndex() must
    // therefore set security_ and update the buttons itself, as applySmtpPreset() does.
    connect(securityBox_, &QComboBox::activated, this, [this](int index) {
        const QString value = securityBox_->itemData(index).toString();
        security_ = value.isEmpty() ? QStringLiteral("starttls") : value;
        updateButtons();
    });
    connect(save_, &QPushButton::clicked, this, &SmtpAccountTab::saveSmtpAccount);
    connect(test_, &QPushButton::clicked, this, &SmtpAccountTab::testSmtpAccount);
    connect(remove_, &QPushButton::clicked, this, &SmtpAccountTab::removeSmtpAccount);
    text::onLanguageChanged(content, [this, card, securityLabel] {
        card->setTitle(text::tx("Compte e-mail (SMTP)", "Email account (SMTP)"));
        card->setSubtitle(cardSubtitle());
        securityLabel->setText(text::tx("Sécurité", "Security"));
        securityBox_->setAccessibleName(securityLabel->text());
        passwordNote_->setText(text::tx("Laissez vide pour conserver le mot de passe enregistré",
                                        "Leave empty to keep the saved password"));
        save_->setText(text::tx("Enregistrer", "Save"));
        test_->setText(text::tx("Tester l'envoi SMTP", "Test SMTP connection"));
        remove_->setText(text::tx("Supprimer le compte", "Remove the account"));
        // The presets label and the line about the last test are written in showSettings(), so it
        // runs again for the new language. The fields keep their text because loaded_ is already
        // set; before the first settings arrive there is nothing to show.
        if (settings_)
            showSettings(*settings_);
    });
    showSettings(settings);
    return kit::scrollArea(content);
}

// Must be called after build() has made the widgets. It runs for the first settings, for each
// later answer and after a change of language, so it has to give the same result when repeated.
void SmtpAccountTab::showSettings(const SmtpSettings &settings)
{
    settings_ = settings;
    fillSmtpFormFromAccount(settings.account);
    const text::AppLocalizations l = text::current();
    // The cast relies on build() having given presets_ a FlowLayout; there is no check at run
    // time.
    if (auto *flow = static_cast<kit::FlowLayout *>(presets_->layout())) {
        // The row is emptied before it is filled, or each new answer would add the same chips
        // again.
        flow->clear();
        auto *label = kit::styledLabel(l.pick("Modèles", "Presets") + QStringLiteral(":"), &kit::TextStyles::labelLarge);
        flow->addWidget(label);
        for (const SmtpPreset &preset : settings.presets) {
            auto *chip = new kit::Chip(kit::Chip::Kind::action, preset.name);
            chip->setObjectName(QStringLiteral("preset:") + preset.name);
            // The preset is captured by copy, because the settings it comes from may be replaced
            // before the chip is pressed.
            connect(chip, &kit::Chip::clicked, this, [this, preset] { applySmtpPreset(preset); });
            flow->addWidget(chip);
        }
    }
    // Without a stored account there is no password to keep, no test to report and nothing to test
    // or remove, so those parts are hidden and only Save remains.
    const bool stored = settings.account.has_value();
    passwordNote_->setVisible(stored);
    verifiedLine_->setVisible(stored);
    if (stored) {
        const auto &verified = settings.account->verifiedAt;
        // An account without verifiedAt has no successful test on record and gets the second text.
        verifiedLine_->setText(verified ? l.pick("Dernier test réussi : ", "Last successful test: ") + kit::formatDateTime(l, verified)
                                        : l.pick("Connexion non encore testée", "Connection not tested yet"));
    }
    test_->setVisible(stored);
    remove_->setVisible(stored);
    updateButtons();
}

// Fills the fields from the first answer only. An answer without an account counts as well: if the
// user then types an account and saves it, the answer that follows returns at the first test and
// the form stays as typed. removeSmtpAccount() resets loaded_ to start over.
void SmtpAccountTab::fillSmtpFormFromAccount(const std::optional<SmtpAccount> &account)
{
    if (loaded_)
        return;
    loaded_ = true;
    if (!account)
        return;
    host_->setSavedText(account->host);
    port_->setSavedText(account->port);
    username_->setSavedText(account->username);
    fromEmail_->setSavedText(account->fromEmail);
    fromName_->setSavedText(account->fromName);
    security_ = account->security;
    // findData() gives -1 for a value the box does not have. The box then shows no choice, while
    // security_ still holds the account's value and form() returns it.
    securityBox_->setCurrentIndex(securityBox_->findData(security_));
}

// Sets only the server, the port and the security; the user's name, addresses and password stay as
// they are.
void SmtpAccountTab::applySmtpPreset(const SmtpPreset &preset)
{
    host_->lineEdit()->setText(preset.host);
    port_->lineEdit()->setText(preset.port);
    security_ = preset.security;
    securityBox_->setCurrentIndex(securityBox_->findData(security_));
    // The two setText() calls already updated the buttons through textChanged, but with the old
    // security_. This last call compares the complete preset.
    updateButtons();
}

// Leaves the enabling to updateButtons(), so that the end of a request does not turn Test on for a
// form that differs from the stored account.
void SmtpAccountTab::setBusy(bool busy)
{
    busy_ = busy;
    updateButtons();
}

// The one place that decides which buttons are on, from busy_, settings_ and the form. The test of
// save_ covers all three buttons, as build() creates them together.
void SmtpAccountTab::updateButtons()
{
    if (!save_)
        return;
    save_->setEnabled(!busy_);
    remove_->setEnabled(!busy_);
    // The test request carries nothing from the form, so it can only speak for the stored account.
    // Changing the host, for example, turns Test off until the form is saved or the old host is
    // typed back.
    const bool matches = settings_ && settings_->account && smtpFormMatches(form(), *settings_->account);
    test_->setEnabled(!busy_ && matches);
    // Why it is off, for whoever meets it so.
    test_->setAccessibleDescription(matches ? QString()
                                            : text::tx("Enregistrez d'abord le compte tel qu'affiché",
                                                       "Save the account as shown first"));
}

// An invalid port stops here, before a request is made.
void SmtpAccountTab::saveSmtpAccount()
{
    if (!kit::validateAll({port_.data()}))
        return;
    QPointer<SmtpAccountTab> self(this);
    QPointer<cells::Container> owner(&container_);
    kit::ScreenAction action{.what = QStringLiteral("save the sending account"),
                             .buttons = {save_.data(), test_.data(), remove_.data()}};
    action.onBusyChanged = [self](bool running) {
        if (self)
            self->setBusy(running);
    };
    // Rereading the account brings the saved values into settings_, against which updateButtons()
    // compares the form; with the old ones Test would stay off.
    action.invalidate = {&smtpAccountProvider, &automationStatusProvider};
    action.successText = [] { return text::tx("Compte enregistré", "Account saved"); };
    action.sends = kit::typedTexts({this});
    // The password lives in the body of this one request, and nowhere else.
    kit::runScreenAction(this, container_, std::move(action), [self, owner, body = smtpAccountBody(form())]() -> QCoro::Task<> {
        if (!owner)
            co_return;
        co_await updateSmtpAccount(engine::requireEngineClientForScreen(*owner), body);
        // Reached only if the update succeeded. After a failure the password stays in the field,
        // so the user can try again without typing it anew.
        if (self && self->password_)
            self->password_->lineEdit()->clear();
    });
}

// Sends no form values; updateButtons() has seen to it that the form shows the stored account. The
// coroutine holds only the container, as it touches no widget.
void SmtpAccountTab::testSmtpAccount()
{
    QPointer<cells::Container> owner(&container_);
    QPointer<SmtpAccountTab> self(this);
    kit::ScreenAction action{.what = QStringLiteral("test the sending account"),
                             .buttons = {save_.data(), test_.data(), remove_.data()}};
    action.onBusyChanged = [self](bool running) {
        if (self)
            self->setBusy(running);
    };
    // Rereading the account lets showSettings() put the time of a new successful test into the
    // line above the buttons.
    action.invalidate = {&smtpAccountProvider, &automationStatusProvider};
    action.successText = [] { return text::tx("Connexion SMTP réussie !", "SMTP connection successful!"); };
    kit::runScreenAction(this, container_, std::move(action), [owner]() -> QCoro::Task<> {
        if (!owner)
            co_return;
        co_await runSmtpTest(engine::requireEngineClientForScreen(*owner));
    });
}

// Runs in two stages: a coroutine waits for the user's answer, and only a yes starts the action
// that deletes. Either stage may outlast the tab, so self and owner are tested after each wait.
void SmtpAccountTab::removeSmtpAccount()
{
    QPointer<SmtpAccountTab> self(this);
    QPointer<cells::Container> owner(&container_);
    async::spawn(QStringLiteral("confirm the removal of the sending account"), [self, owner]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool confirmed = co_await kit::confirmAction(self, text::tx("Supprimer le compte", "Remove the account"),
                                                           cardSubtitle(), text::tx("Supprimer", "Delete"),
                                                           {.destructive = true});
        // The dialog can stay open for as long as the user likes, so both pointers are tested
        // again before the buttons are read from self.
        if (!confirmed || !self || !owner)
            co_return;
        kit::ScreenAction action{.what = QStringLiteral("remove the sending account"),
                                 .buttons = {self->save_.data(), self->test_.data(), self->remove_.data()}};
        action.onBusyChanged = [self](bool running) {
            if (self)
                self->setBusy(running);
        };
        action.successText = [] { return text::tx("Compte supprimé", "Account removed"); };
        kit::runScreenAction(self, *owner, std::move(action), [self, owner]() -> QCoro::Task<> {
            // Tested once more, because this is a separate coroutine with its own start.
            if (!owner)
                co_return;
            // If the deletion fails, the exception skips the rest: the form keeps its contents and
            // loaded_ stays set.
            co_await deleteSmtpAccount(engine::requireEngineClientForScreen(*owner));
            if (self) {
                // The next answer, with no account, fills the form again; port and security stay.
                self->loaded_ = false;
                for (auto *field : {self->host_.data(), self->username_.data(), self->fromEmail_.data(),
                                    self->fromName_.data(), static_cast<kit::TextField *>(self->password_.data())})
                    if (field)
                        field->lineEdit()->clear();
            }
            // The invalidation stands here and not in the action, after loaded_ has been reset and
            // the fields emptied, so the next answer meets a form ready for it. It happens even if
            // the tab is gone, since other readers may show the removed account.
            if (owner) {
                owner->invalidate(smtpAccountProvider);
                owner->invalidate(automationStatusProvider);
            }
        });
    });
}

} // namespace tsy::automation
