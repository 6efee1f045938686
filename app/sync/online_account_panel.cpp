/*
 * Offers a device without an online account one form to sign in, create an account, confirm its
 * address or reset its password. The four modes share the same fields: setMode changes mode_, and
 * refresh decides which widgets are visible and enabled. Creating leads to confirming, which links
 * the device; a reset leads back to signing in. Each button copies what it needs from the fields
 * and goes through runAccountPanelAction, which counts running actions in busy_ and calls refresh
 * around them. Both ways of linking end in refreshSyncState.
 */
#include "sync/online_account_panel.h"

#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"
#include "settings/settings_tab_layout.h"
#include "sync/sync_action.h"
#include "sync/sync_api.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tsy::sync {

namespace {

// Shown as placeholder and in the hint. A placeholder is not text, so the field still counts as
// empty for ready.
const QString kExampleServer = QStringLiteral("https://sync.example.org");

// One line of the first card: a small icon, then the text.
QWidget *featureLine(kit::Icon icon, std::function<QString()> text)
{
    // The text comes as a function because the label asks for it again at each language change.
    // The icon is aligned to the top, so it stays beside the first line when the text takes
    // several.
    auto *line = new QWidget;
    auto *label = kit::styledLabel(text(), &kit::TextStyles::bodyMedium);
    text::onLanguageChanged(label, [label, text] { label->setText(text()); });
    kit::layout::Row{kit::layout::Align{new kit::IconGlyph(icon, 18), Qt::AlignTop}, kit::layout::Grow{label, 1}}
        .spacing(kit::layout::Gap::item)
        .attachTo(line);
    return line;
}

// Handed to refreshSyncState by both paths that link a device, so they end with the same words.
QString linkedMessage() { return text::tx("Appareil lié au compte en ligne.", "Device linked to the online account."); }

} // namespace

OnlineAccountPanel::OnlineAccountPanel(cells::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("OnlineAccountPanel"));

    auto *lines = new QWidget;
    Column{featureLine(kit::icons::lock,
                       [] {
                           return text::tx("Chiffrement de bout en bout : le serveur ne peut lire ni votre profil, ni vos "
                                           "notes, ni vos candidatures.",
                                           "End-to-end encryption: the server cannot read your profile, notes or applications.");
                       }),
           featureLine(kit::icons::domain,
                       [] {
                           return text::tx("Serveur auto-hébergé : vous choisissez l'instance (aucune instance officielle "
                                           "n'existe encore).",
                                           "Self-hosted server: you choose the instance (no official instance exists yet).");
                       }),
           featureLine(kit::icons::cloudOff, [] {
               return text::tx("Facultatif : sans compte en ligne, l'application fonctionne entièrement en local.",
                               "Optional: without an online account the app works fully offline.");
           })}
        .spacing(Gap::item)
        .attachTo(lines);
    auto *intro = settings::settingsSection(lines);
    intro->setObjectName(QStringLiteral("syncIntroCard"));

    server_ = new kit::TextField([] { return text::tx("Adresse du serveur", "Server address"); });
    server_->setObjectName(QStringLiteral("syncServerField"));
    server_->lineEdit()->setPlaceholderText(kExampleServer);
    server_->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    server_->setHint([] { return text::tx("HTTPS obligatoire. Exemple : ", "HTTPS required. Example: ") + kExampleServer; });
    email_ = new kit::TextField([] { return text::tx("Adresse électronique", "E-mail address"); });
    email_->setObjectName(QStringLiteral("syncEmailField"));
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The label depends on mode_, which the field knows nothing about; refreshTexts therefore sets
    // it again after a mode change.
    password_ = new kit::PasswordField([this] {
        return mode_ == Mode::reset ? text::tx("Nouveau mot de passe", "New password")
                                    : text::tx("Mot de passe du compte en ligne", "Online account password");
    });
    password_->setObjectName(QStringLiteral("syncPasswordField"));
    // Codes are never kept beyond their field.
    totp_ = new kit::TextField(
        [] { return text::tx("Code de double authentification (si activée)", "Two-factor code (if enabled)"); }, kit::notKept);
    totp_->setObjectName(QStringLiteral("syncTotpField"));
    totp_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    code_ = new kit::TextField([] { return text::tx("Code reçu par e-mail", "Code received by e-mail"); }, kit::notKept);
    code_->setObjectName(QStringLiteral("syncCodeField"));
    code_->setHint([] { return text::tx("Collez le code du message.", "Paste the code from the message."); });
    resetNote_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);

    forgot_ = kit::makeButton(kit::ButtonWeight::text);
    forgot_->setObjectName(QStringLiteral("syncForgot"));
    toCreate_ = kit::makeButton(kit::ButtonWeight::text);
    toCreate_->setObjectName(QStringLiteral("syncToCreate"));
    link_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::link);
    link_->setObjectName(QStringLiteral("syncLink"));
    back_ = kit::makeButton(kit::ButtonWeight::text);
    back_->setObjectName(QStringLiteral("syncBack"));
    register_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::person);
    register_->setObjectName(QStringLiteral("syncRegister"));
    resend_ = kit::makeButton(kit::ButtonWeight::text);
    resend_->setObjectName(QStringLiteral("syncResend"));
    verify_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::verifiedUser);
    verify_->setObjectName(QStringLiteral("syncVerify"));
    sendCode_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::send);
    sendCode_->setObjectName(QStringLiteral("syncSendCode"));
    reset_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::lock);
    reset_->setObjectName(QStringLiteral("syncReset"));

    auto *fields = new QWidget;
    // The fields and buttons of all four modes are laid out once, and refresh hides those that
    // don't belong to the current one. Since nothing is rebuilt, typed text survives a mode
    // change. The note is nested with the password so that it keeps its own smaller gap below it.
    Column{server_,
           email_,
           Column{password_, resetNote_}.spacing(Gap::item),
           totp_,
           code_,
           Gap::dense,
           Row{Stretch{}, forgot_, toCreate_, back_, resend_, sendCode_, link_, register_, verify_, reset_}.spacing(Gap::item)}
        .spacing(Gap::field)
        .attachTo(fields);
    form_ = settings::settingsSection(fields);
    form_->setObjectName(QStringLiteral("syncFormCard"));

    Column{intro, form_}.spacing(Gap::page).attachTo(this);

    // The server and the address are the two texts that ready looks at, so editing either must
    // update the buttons. The other fields have no effect on them.
    connect(server_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(email_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    // These buttons change the mode and send nothing; a server and an address typed for signing in
    // are still there when resetting.
    connect(forgot_, &QPushButton::clicked, this, [this] { setMode(Mode::reset); });
    connect(toCreate_, &QPushButton::clicked, this, [this] { setMode(Mode::create); });
    connect(back_, &QPushButton::clicked, this, [this] { setMode(Mode::link); });

    // Guarded because the tasks below use the container after a wait, when it may be gone.
    QPointer<cells::Container> owner(&container_);
    connect(link_, &QPushButton::clicked, this, [this, owner] {
        // Copied at the click, so edits made during the request don't change it. The server and
        // the address are trimmed, the password and the code are sent as typed.
        LinkRequest request{serverUrl(), email(), password_->text(), totp_->text()};
        // Found now and held by a guarded pointer: refreshSyncState needs it after the request,
        // when the screen may have closed.
        QPointer<QWidget> screen(syncScreenOf(this));
        runAccountPanelAction(
            link_, QStringLiteral("link this device"),
            [request, owner, screen](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                // Linking comes first. If it throws, the state is not refreshed and the message
                // about a linked device is not passed on.
                co_await linkOnlineAccount(client, request);
                co_await refreshSyncState(owner, screen, &linkedMessage);
            },
            {}, {}, kit::typedTexts({server_, email_}));
    });
    // Creating an account does not link the device yet. Success moves the form to the verify mode,
    // where the code from the e-mail is asked.
    connect(register_, &QPushButton::clicked, this, [this] {
        const QString url = serverUrl(), address = email(), password = password_->text();
        runAccountPanelAction(register_, QStringLiteral("create an online account"), [url, address, password](auto client) {
            return registerOnlineAccount(client, url, address, password);
        }, [this] { setMode(Mode::verify); });
    });
    connect(resend_, &QPushButton::clicked, this, [this] {
        // The address field is hidden in the verify mode but still holds what was registered, so
        // the code goes to the same address.
        const QString url = serverUrl(), address = email();
        runAccountPanelAction(resend_, QStringLiteral("resend the e-mail code"),
                              [url, address](auto client) { return resendOnlineVerification(client, url, address); });
    });
    connect(verify_, &QPushButton::clicked, this, [this, owner] {
        const QString code = code_->text();
        // The e-mail and the password typed in the creation mode.
        LinkRequest request{serverUrl(), email(), password_->text(), {}};
        // As for the link button, the screen is looked up before the request starts.
        QPointer<QWidget> screen(syncScreenOf(this));
        runAccountPanelAction(verify_, QStringLiteral("confirm the address and link"),
                              [request, code, owner, screen](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                                  // The order matters: the address is confirmed, then the device
                                  // is linked with the same server, address and password. A
                                  // refused code throws here, so linking is not tried. The
                                  // request's two-factor code is left empty.
                                  co_await verifyOnlineEmail(client, request.serverUrl, code);
                                  co_await linkOnlineAccount(client, request);
                                  co_await refreshSyncState(owner, screen, &linkedMessage);
                              },
                              {}, {}, kit::typedTexts({server_, email_}));
    });
    // Stays in the reset mode, since the code that arrives is typed in the same form. The message
    // is conditional and so doesn't tell whether the address has an account.
    connect(sendCode_, &QPushButton::clicked, this, [this] {
        const QString url = serverUrl(), address = email();
        runAccountPanelAction(sendCode_, QStringLiteral("ask for a password reset"),
                              [url, address](auto client) { return requestOnlinePasswordReset(client, url, address); }, {}, [] {
                                  return text::tx("Si un compte existe, un code a été envoyé par e-mail.",
                                                  "If an account exists, a code was sent by e-mail.");
                              });
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        // The address is not sent with the new password: the server, the code and the password
        // make up the request.
        const QString url = serverUrl(), code = code_->text(), password = password_->text();
        runAccountPanelAction(reset_, QStringLiteral("reset the online password"),
                              [url, code, password](auto client) { return resetOnlinePassword(client, url, code, password); },
                              [this] { setMode(Mode::link); },
                              [] { return text::tx("Mot de passe modifié. Reconnectez-vous.", "Password changed. Sign in again."); });
    });

    // Sets the texts that don't depend on the mode and leaves the form's title and the password's
    // label to refreshTexts, which setMode also reaches through refresh.
    text::onLanguageChanged(this, [this, intro] {
        intro->setTitle(text::tx("Synchronisation chiffrée", "Encrypted sync"));
        intro->setSubtitle(text::tx("Mode actuel : local uniquement. Vos données ne quittent pas cet ordinateur.",
                                    "Current mode: local only. Your data stays on this computer."));
        resetNote_->setText(text::tx("La réinitialisation rend l'accès au compte, pas aux données : seuls vos appareils "
                                     "déjà couplés détiennent les clés.",
                                     "Resetting gives back access to the account, not to the data: only your paired "
                                     "devices hold the keys."));
        forgot_->setText(text::tx("Mot de passe oublié", "Forgot password"));
        toCreate_->setText(text::tx("Créer un compte en ligne", "Create an online account"));
        link_->setText(text::tx("Se connecter et lier cet appareil", "Sign in and link this device"));
        back_->setText(text::tx("Retour", "Back"));
        register_->setText(text::tx("Créer un compte en ligne", "Create an online account"));
        resend_->setText(text::tx("Renvoyer le code", "Resend the code"));
        verify_->setText(text::tx("Confirmer et lier cet appareil", "Confirm and link this device"));
        sendCode_->setText(text::tx("Envoyer un code", "Send a code"));
        reset_->setText(text::tx("Réinitialiser le mot de passe", "Reset the password"));
        refreshTexts();
    });
    // Brings the form into its first state: widgets of other modes are hidden, and the buttons
    // that need a server and an address are disabled while these are empty.
    refresh();
}

// Tests the trimmed texts, so a server of two spaces counts as empty. The password is not part of
// the test, nor is the form of the address checked here.
bool OnlineAccountPanel::ready() const { return !busy() && !serverUrl().isEmpty() && !email().isEmpty(); }

QString OnlineAccountPanel::serverUrl() const { return server_->text().trimmed(); }

QString OnlineAccountPanel::email() const { return email_->text().trimmed(); }

// Changing mode_ without refresh would leave the widgets and the title of the old mode on screen,
// so the two belong together. Field texts are not touched.
void OnlineAccountPanel::setMode(Mode mode)
{
    mode_ = mode;
    refresh();
}

// Holds the texts that depend on mode_. It is called after a mode change and after a language
// change, as either one makes them out of date.
void OnlineAccountPanel::refreshTexts()
{
    switch (mode_) {
    case Mode::link: form_->setTitle(text::tx("Se connecter et lier cet appareil", "Sign in and link this device")); break;
    case Mode::create: form_->setTitle(text::tx("Créer un compte en ligne", "Create an online account")); break;
    case Mode::verify: form_->setTitle(text::tx("Confirmer l'adresse e-mail", "Confirm the e-mail address")); break;
    case Mode::reset: form_->setTitle(text::tx("Réinitialiser le mot de passe", "Reset the password")); break;
    }
    // The password field's label follows the mode (a new password when resetting).
    password_->label()->setText(mode_ == Mode::reset ? text::tx("Nouveau mot de passe", "New password")
                                                     : text::tx("Mot de passe du compte en ligne", "Online account password"));
}

// Derives visibility and enabled state from mode_, busy_ and the two texts, with no memory of the
// earlier state, so it can be called at any time. In the reset mode, for example, it leaves the
// server, address, password with its note and code, and the back, send and reset buttons.
void OnlineAccountPanel::refresh()
{
    const bool link = mode_ == Mode::link, create = mode_ == Mode::create, verify = mode_ == Mode::verify,
               reset = mode_ == Mode::reset;
    // Hidden while confirming, though its text is still used: the code belongs to the address just
    // registered.
    email_->setVisible(!verify);
    // Hidden in the verify mode too, but kept, because confirming goes on to link with it.
    password_->setVisible(link || create || reset);
    resetNote_->setVisible(reset);
    totp_->setVisible(link);
    code_->setVisible(verify || reset);

    forgot_->setVisible(link);
    toCreate_->setVisible(link);
    link_->setVisible(link);
    // Not offered in the link mode, which is where it leads, nor while confirming.
    back_->setVisible(create || reset);
    register_->setVisible(create);
    resend_->setVisible(verify);
    verify_->setVisible(verify);
    sendCode_->setVisible(reset);
    reset_->setVisible(reset);

    // These need a server and an address as well as an idle panel. The two below depend on the
    // panel being idle.
    link_->setEnabled(ready());
    register_->setEnabled(ready());
    sendCode_->setEnabled(ready());
    verify_->setEnabled(!busy());
    reset_->setEnabled(!busy());
    refreshTexts();
}

// Common path for the buttons that talk to the server. The button runs the action, the panel hosts
// the snackbar, and the task is wrapped so that it receives an engine client. Callers pass {} for
// a success step or message they don't need, as the linking actions do because refreshSyncState
// takes their message.
void OnlineAccountPanel::runAccountPanelAction(QPushButton *button, QString what, kit::EngineTask task,
                                               std::function<void()> onSuccess, std::function<QString()> message,
                                               std::vector<kit::TypedText> sends)
{
    // The end of an action can be reported after the panel is gone, so the callback tests this
    // pointer before it touches busy_.
    QPointer<OnlineAccountPanel> self(this);
    kit::runScreenAction(button, container_,
                         {.what = std::move(what),
                          .onBusyChanged =
                              [self](bool running) {
                                  if (!self)
                                      return;
                                  // A count and not a flag: if two actions overlap it goes 0, 1,
                                  // 2, 1, 0, so the first to finish doesn't mark the panel idle
                                  // while the other still runs. Each start must be matched by one
                                  // end.
                                  self->busy_ += running ? 1 : -1;
                                  // The enabled states depend on busy_, so they are worked out
                                  // again right after each change of the count.
                                  self->refresh();
                              },
                          .snackbarHost = this,
                          .successText = std::move(message),
                          .onSuccess = std::move(onSuccess),
                          .sends = std::move(sends)},
                         kit::withEngineClient(container_, std::move(task)));
}

} // namespace tsy::sync
