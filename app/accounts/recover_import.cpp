/*
 * Implements two pages and a dialog around account credentials: recovery by phrase, import of a
 * backup file, and change of password. Each builds its fields in a column, sets its captions in a
 * language callback, and on submit checks the input, copies it and starts a task through
 * kit::runScreenAction, which is given the button and, on the pages, the error slot. The tasks go
 * through the auth controller; the import first uploads the file and then unlocks the resulting
 * profile, remembering its id between tries.
 */
#include "accounts/recover_import.h"

#include "accounts/auth_controller.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/forms/form_field.h"
#include "kit/actions/action_text.h"
#include "kit/actions/screen_action.h"
#include "kit/forms/form_parts.h"
#include "accounts/strength_meter.h"
#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/icons.h"
#include "kit/theme/theme.h"
#include "kit/layout/layout.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace tsy::accounts {

// Checks the number of words, not the words themselves. Trimming first matters: a leading blank
// would otherwise split off an empty piece and be counted. Runs of blanks and line breaks separate
// like a single space, so a phrase typed over two lines still counts 12.
std::optional<QString> recoveryPhraseError(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // An empty field counts as one piece.
    if (text.trimmed().split(space).size() != 12)
        return text::tx("La phrase doit contenir exactement 12 mots", "The phrase must contain exactly 12 words");
    return std::nullopt;
}

namespace {

// The widgets appear in the order given and become children of the returned form, which has no
// parent yet; the caller has to place it in a layout.
QWidget *column(std::initializer_list<QWidget *> widgets)
{
    auto *form = new QWidget;
    auto *layout = kit::layout::Column{}.spacing(kit::layout::Gap::field).attachTo(form);
    for (auto *w : widgets)
        layout->addWidget(w);
    return form;
}

void fillPage(QWidget *page, kit::AuthLayout *layout)
{
    kit::layout::Column{layout}.attachTo(page);
}

// The other field is read at each check, not when the validator is made, so a later edit of the
// first password is noticed. The comparison is exact, including case and blanks. The validator
// holds a bare pointer, so the other field must live as long as the one being checked.
kit::Validator matches(kit::PasswordField *other)
{
    return [other](const QString &t) -> std::optional<QString> {
        if (t != other->text())
            return text::tx("Les mots de passe ne correspondent pas", "Passwords do not match");
        return std::nullopt;
    };
}

const char *const kUnreadable = "the backup file cannot be read";

// Uploads the backup unless it already went in, then unlocks the imported profile.
QCoro::Task<> importAndUnlock(std::shared_ptr<engine::EngineClient> client, std::shared_ptr<AuthController> controller,
                              QString path, QString password, std::shared_ptr<std::optional<QString>> importedId)
{
    // The id is shared with the caller and filled as soon as the upload succeeds, so it survives
    // an exception from the unlock below. A failed read or upload leaves it empty, and the next
    // try uploads again.
    if (!*importedId) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw MalformedAnswer(std::string(kUnreadable));
        *importedId = co_await api::importProfile(client, file.readAll(), QFileInfo(path).fileName(), password);
    }
    // Dereferenced twice, through the shared pointer and then the optional. The optional is filled
    // by now, either by the caller or by the upload above.
    co_await controller->unlockProfile(**importedId, password);
}

} // namespace

const cells::Provider<BackupFilePicker> backupFilePickerProvider{
    "backupFilePicker", [](cells::Ref ref) {
        // The dialog function is read once, when the provider builds the picker; the request is
        // made anew at each call, so its title follows the current language.
        return BackupFilePicker([open = ref.read(kit::fileDialogProvider)](QWidget *parent) {
            kit::FileDialogRequest request;
            request.title = text::tx("Choisir une sauvegarde", "Choose a backup");
            request.nameFilter = QStringLiteral("Tessaryn (*.tsybak)");
            return open(parent, std::move(request));
        });
    }};

// ---------------------------------------------------------------------------
RecoverScreen::RecoverScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("RecoverScreen"));
    email_ = new kit::TextField([] { return text::tx("Adresse électronique", "E-mail address"); });
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    email_->setLeadingIcon(kit::icons::mail);
    email_->setValidator(kit::rules::looseEmail);
    phrase_ = new kit::MultiLineField([] { return text::tx("Phrase de récupération (12 mots)", "Recovery phrase (12 words)"); }, 2, 3);
    phrase_->setValidator(recoveryPhraseError);
    password_ = new kit::PasswordField([] { return text::tx("Nouveau mot de passe", "New password"); });
    password_->setValidator(kit::rules::newPassword);
    // The e-mail is passed as a function that reads the field when called, so the checker gets the
    // address as it stands then, not the empty one from construction.
    meter_ = new PasswordStrengthMeter(password_->lineEdit(),
                                       engineStrengthChecker(container, [this] { return QStringList{email_->text()}; }),
                                       container.read(strengthDebounceProvider));
    confirm_ = new kit::PasswordField([] { return text::tx("Confirmer le mot de passe", "Confirm password"); });
    // Needs password_ to exist already, since the validator keeps its pointer.
    confirm_->setValidator(matches(password_));
    error_ = new kit::ErrorSlot;
    submit_ = new kit::BusyButton;
    back_ = kit::makeButton(kit::ButtonWeight::secondary);
    auto *layout = new kit::AuthLayout({QString(), QString(), column({email_, phrase_, password_, meter_, confirm_, error_, submit_, back_}), nullptr});
    fillPage(this, layout);
    // Only the last field submits on Return; the fields above it have no such connection here.
    connect(confirm_->lineEdit(), &QLineEdit::returnPressed, this, &RecoverScreen::submit);
    connect(submit_, &QPushButton::clicked, this, &RecoverScreen::submit);
    connect(back_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::welcome()); });
    text::onLanguageChanged(this, [this, layout] {
        layout->setTitle(text::tx("Récupérer votre profil", "Recover your profile"));
        layout->setSubtitle(text::tx("Saisissez les 12 mots de votre phrase de récupération, puis choisissez un nouveau mot de passe.",
                                     "Enter the 12 words of your recovery phrase, then choose a new password."));
        submit_->setLabel(text::tx("Récupérer et se connecter", "Recover and sign in"));
        back_->setText(text::tx("Retour", "Back"));
    });
    QTimer::singleShot(0, this, [this] { email_->lineEdit()->setFocus(); });
}

void RecoverScreen::submit()
{
    // The busy test comes first, so a second Return during a run does not validate the fields
    // again.
    if (submit_->busy() || !kit::validateAll({email_, phrase_, password_, confirm_}))
        return;
    auto controller = container_.notifier(authStateProvider);
    const QString email = email_->text().trimmed();
    const QString phrase = phrase_->text(); // exactly as typed
    const QString password = password_->text();
    const QString confirm = confirm_->text();
    // The lambda uses only the copies above and not the page, so the recovery does not depend on
    // the fields once it has started.
    kit::runScreenAction(this, container_, {.what = QStringLiteral("recover"), .busyButton = submit_, .errorSlot = error_},
                         [=]() { return controller->recoverAccount(email, phrase, password, confirm); });
}

// ---------------------------------------------------------------------------
ImportProfileScreen::ImportProfileScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("ImportProfileScreen"));
    choose_ = kit::makeButton(kit::ButtonWeight::secondary);
    kit::setButtonIcon(choose_, kit::icons::folder);
    // Has no validator: importProfile() itself refuses an empty password.
    password_ = new kit::PasswordField([] { return text::tx("Mot de passe", "Password"); });
    error_ = new kit::ErrorSlot;
    submit_ = new kit::BusyButton;
    back_ = kit::makeButton(kit::ButtonWeight::secondary);
    auto *layout = new kit::AuthLayout({QString(), QString(), column({choose_, password_, error_, submit_, back_}), nullptr});
    fillPage(this, layout);
    connect(choose_, &QPushButton::clicked, this, &ImportProfileScreen::pickBackupFile);
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, &ImportProfileScreen::importProfile);
    connect(submit_, &QPushButton::clicked, this, &ImportProfileScreen::importProfile);
    connect(back_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::welcome()); });
    // The file button's caption depends on whether a file is chosen, so refresh() sets it here
    // instead of a fixed text.
    text::onLanguageChanged(this, [this, layout] {
        layout->setTitle(text::tx("Importer un profil depuis une sauvegarde", "Import a profile from a backup"));
        layout->setSubtitle(text::tx("Choisissez un fichier de sauvegarde Tessaryn (.tsybak) et saisissez le mot de passe du profil sauvegardé.",
                                     "Choose a Tessaryn backup file (.tsybak) and enter the password of the backed-up profile."));
        submit_->setLabel(text::tx("Importer et se connecter", "Import and sign in"));
        back_->setText(text::tx("Retour", "Back"));
        refresh();
    });
}

// Brings the file button and the submit button in line with file_; call it after each change of
// file_.
void ImportProfileScreen::refresh()
{
    choose_->setText(file_ ? kit::actionText(QFileInfo(*file_).fileName()) : text::tx("Choisir une sauvegarde…", "Choose a backup…"));
    // The busy test keeps a file chosen during a running import from enabling the button too
    // early.
    submit_->setEnabled(!submit_->busy() && file_.has_value());
}

void ImportProfileScreen::pickBackupFile()
{
    auto picker = container_.read(backupFilePickerProvider);
    async::spawn(QStringLiteral("pick a backup"), [this, picker]() -> QCoro::Task<> {
        // The page may be destroyed while the dialog is open. The guard is made before the wait
        // and tested first after it, before any member is touched.
        async::Guard guard(this);
        auto chosen = co_await picker(this);
        if (!guard || !chosen)
            co_return; // a cancelled dialog keeps the previous choice
        // imported_ is left alone here; importProfile() compares paths and ignores the remembered
        // id when another file is chosen.
        file_ = chosen;
        refresh();
    });
}

void ImportProfileScreen::importProfile()
{
    auto client = container_.read(engine::engineClientProvider);
    // Return in the password field arrives here even when the button is disabled, so the file and
    // busy conditions are checked again. An absent client also ends the try.
    if (!client || !file_ || password_->text().isEmpty() || submit_->busy())
        return;
    auto controller = container_.notifier(authStateProvider);
    const QString path = *file_;
    // Carries the profile id out of the task, which may end in an exception and so could not
    // return it. Say a.tsybak goes in as "p1" and the unlock fails: the next try with that path
    // starts with "p1" and only unlocks, while b.tsybak starts empty and is uploaded.
    auto imported = std::make_shared<std::optional<QString>>();
    if (imported_ && imported_->file == path)
        *imported = imported_->profileId;
    const QString password = password_->text();
    kit::ScreenAction action{.what = QStringLiteral("import a profile"), .busyButton = submit_, .errorSlot = error_};
    // Once imported, a failed unlock is retried without importing the backup a second time,
    // as long as the same file is chosen.
    action.always = [this, imported, path] {
        // Stores the path this run was started with, not file_, which may have been changed
        // meanwhile. If nothing was imported, the earlier record stays.
        if (*imported)
            imported_ = ImportedBackup{path, **imported};
    };
    // The captured pointer is the same one the action's always callback reads, so an id set inside
    // the task is visible there.
    kit::runScreenAction(this, container_, std::move(action),
                         [=]() { return importAndUnlock(client, controller, path, password, imported); });
}

// ---------------------------------------------------------------------------
ChangePasswordDialog::ChangePasswordDialog(cells::Container &container, QWidget *parent)
    : QDialog(parent), container_(container)
{
    setModal(true);
    current_ = new kit::PasswordField([] { return text::tx("Mot de passe actuel", "Current password"); });
    current_->setValidator(kit::rules::requiredAsTyped);
    new_ = new kit::PasswordField([] { return text::tx("Nouveau mot de passe", "New password"); });
    new_->setValidator(kit::rules::newPassword);
    // No related texts are given to the checker, because this dialog has no e-mail field.
    meter_ = new PasswordStrengthMeter(new_->lineEdit(), engineStrengthChecker(container, [] { return QStringList{}; }),
                                       container.read(strengthDebounceProvider));
    confirm_ = new kit::PasswordField([] { return text::tx("Confirmer le mot de passe", "Confirm password"); });
    confirm_->setValidator(matches(new_));
    cancel_ = kit::makeButton(kit::ButtonWeight::text);
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    auto *layout = new QVBoxLayout(this);
    // Ties the dialog to its content's size hint, so it grows and shrinks with its parts and
    // cannot be resized by hand. The fixed content width below then leaves only the height to
    // vary.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *content = column({current_, new_, meter_, confirm_});
    content->setFixedWidth(440);
    layout->addWidget(content);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    layout->addLayout(actions);
    // Enter in a field saves through returnPressed, never through a default button.
    cancel_->setAutoDefault(false);
    save_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &ChangePasswordDialog::save);
    // Return saves from the confirmation field only, as on the recovery page.
    connect(confirm_->lineEdit(), &QLineEdit::returnPressed, this, &ChangePasswordDialog::save);
    text::onLanguageChanged(this, [this] {
        setWindowTitle(text::tx("Changer le mot de passe", "Change password"));
        cancel_->setText(text::tx("Annuler", "Cancel"));
        save_->setText(text::tx("Enregistrer", "Save"));
    });
    QTimer::singleShot(0, this, [this] { current_->lineEdit()->setFocus(); });
}

void ChangePasswordDialog::save()
{
    // The save button here is a plain one without a busy state of its own, so the dialog keeps
    // busy_, which also stops a repeated Return.
    if (busy_ || !kit::validateAll({current_, new_, confirm_}))
        return;
    auto controller = container_.notifier(authStateProvider);
    kit::ScreenAction action{.what = QStringLiteral("change password"), .buttons = {save_}};
    // The flag follows the action in both directions, so a failed change leaves the dialog ready
    // for another try.
    action.onBusyChanged = [this](bool running) { busy_ = running; };
    action.onSuccess = [this] {
        // The message goes to the parent because accept() closes the dialog; without a parent the
        // dialog itself is the fallback host.
        QWidget *host = parentWidget();
        accept();
        kit::showMessageSnackbar(host ? host : this, text::tx("Mot de passe modifié", "Password changed"));
    };
    // The only credential this dialog asks for is the current password, so a refused one
    // is told as such rather than as the sign-in's "Wrong e-mail or password.".
    kit::runScreenAction(this, container_, std::move(action),
                         [controller, current = current_->text(), next = new_->text(),
                          confirm = confirm_->text()]() -> QCoro::Task<> {
                             bool wrongCurrent = false;
                             try {
                                 co_await controller->changePassword(current, next, confirm);
                             } catch (const engine::ApiException &e) {
                                 // Other error codes are passed on unchanged; only a refused
                                 // credential gets the dialog's own wording.
                                 if (e.code() != QLatin1String("invalid_credentials"))
                                     throw;
                                 wrongCurrent = true;
                             }
                             // Reached only after the refusal was caught. The text itself is
                             // thrown in place of the exception, so the task still ends as failed
                             // and onSuccess does not close the dialog.
                             if (wrongCurrent)
                                 throw text::tx("Le mot de passe actuel est incorrect.", "The current password is wrong.");
                         });
}

} // namespace tsy::accounts
