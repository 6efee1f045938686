/*
 * Lets the user choose a backup file, uploads it with its password and then unlocks the imported
 * profile with the same password. The picker fills file_, which refresh() turns into the button's
 * text and the enabled state of the submit button. importProfile() copies the inputs and runs
 * importAndUnlock() as a screen action. The id of an imported profile is kept with its path, so
 * that a later attempt with that file goes straight to the unlock.
 */
#include "accounts/import_profile_screen.h"

#include "accounts/account_forms.h"
#include "accounts/accounts_api.h"
#include "accounts/auth_controller.h"
#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "kit/format/action_text.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace tsy::accounts {

namespace {

const char *const kUnreadable = "the backup file cannot be read";

// Uploads the backup unless it already went in, then unlocks the imported profile.
QCoro::Task<> importAndUnlock(std::shared_ptr<engine::EngineClient> client, std::shared_ptr<AuthController> controller,
                              QString path, QString password, std::shared_ptr<std::optional<QString>> importedId)
{
    // The id is stored only once the upload has succeeded. A failed upload therefore leaves it
    // empty and the next attempt uploads again, while a failed unlock leaves it filled.
    if (!*importedId) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw MalformedAnswer(std::string(kUnreadable));
        *importedId = co_await api::importProfile(client, file.readAll(), QFileInfo(path).fileName(), password);
    }
    // The first star follows the shared pointer, the second the optional, which is filled on both
    // paths by now.
    co_await controller->unlockProfile(**importedId, password);
}

} // namespace

const cells::Provider<BackupFilePicker> backupFilePickerProvider{
    "backupFilePicker", [](cells::Ref ref) {
        // The dialog function is taken once, when the provider is built, but the title is looked
        // up at each call and so uses the language of that moment.
        return BackupFilePicker([open = ref.read(kit::fileDialogProvider)](QWidget *parent) {
            kit::FileDialogRequest request;
            request.title = text::tx("Choisir une sauvegarde", "Choose a backup");
            request.nameFilter = QStringLiteral("Tessaryn (*.tsybak)");
            return open(parent, std::move(request));
        });
    }};

ImportProfileScreen::ImportProfileScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("ImportProfileScreen"));
    choose_ = kit::makeButton(kit::ButtonWeight::secondary);
    kit::setButtonIcon(choose_, kit::icons::folder);
    password_ = new kit::PasswordField([] { return text::tx("Mot de passe", "Password"); });
    error_ = new kit::ErrorSlot;
    submit_ = new kit::BusyButton;
    back_ = kit::makeButton(kit::ButtonWeight::secondary);
    // The title and subtitle start empty; the language handler below supplies them.
    auto *layout = new kit::AuthLayout({QString(), QString(), formColumn({choose_, password_, error_, submit_, back_}), nullptr});
    fillAuthPage(this, layout);
    connect(choose_, &QPushButton::clicked, this, &ImportProfileScreen::pickBackupFile);
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, &ImportProfileScreen::importProfile);
    connect(submit_, &QPushButton::clicked, this, &ImportProfileScreen::importProfile);
    connect(back_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::welcome()); });
    text::onLanguageChanged(this, [this, layout] {
        layout->setTitle(text::tx("Importer un profil depuis une sauvegarde", "Import a profile from a backup"));
        layout->setSubtitle(text::tx("Choisissez un fichier de sauvegarde Tessaryn (.tsybak) et saisissez le mot de passe du profil sauvegardé.",
                                     "Choose a Tessaryn backup file (.tsybak) and enter the password of the backed-up profile."));
        submit_->setLabel(text::tx("Importer et se connecter", "Import and sign in"));
        back_->setText(text::tx("Retour", "Back"));
        refresh();
    });
}

void ImportProfileScreen::refresh()
{
    choose_->setText(file_ ? kit::actionText(QFileInfo(*file_).fileName()) : text::tx("Choisir une sauvegarde…", "Choose a backup…"));
    // An empty password does not disable the button; importProfile() checks for it.
    submit_->setEnabled(!submit_->busy() && file_.has_value());
}

void ImportProfileScreen::pickBackupFile()
{
    auto picker = container_.read(backupFilePickerProvider);
    async::spawn(QStringLiteral("pick a backup"), [this, picker]() -> QCoro::Task<> {
        // The screen can be destroyed while the file dialog is open, so self must be tested before
        // a member is touched after the await.
        QPointer<ImportProfileScreen> self(this);
        auto chosen = co_await picker(this);
        if (!self || !chosen)
            co_return; // a cancelled dialog keeps the previous choice
        // imported_ is left alone here, because importProfile() compares its path with the chosen
        // one. Choosing another file and then the first one again still finds the stored id.
        file_ = chosen;
        refresh();
    });
}

void ImportProfileScreen::importProfile()
{
    auto client = container_.read(engine::engineClientProvider);
    // Enter in the password field comes here without passing the submit button, so the conditions
    // that disable it are tested again.
    if (!client || !file_ || password_->text().isEmpty() || submit_->busy())
        return;
    auto controller = container_.notifier(authStateProvider);
    const QString path = *file_;
    // Shared between the coroutine, which writes the id, and the action's always handler, which
    // reads it. If a.tsybak went in as profile p1 and the unlock failed, the next attempt starts
    // with p1 and skips the upload.
    auto imported = std::make_shared<std::optional<QString>>();
    if (imported_ && imported_->file == path)
        *imported = imported_->profileId;
    const QString password = password_->text();
    kit::ScreenAction action{.what = QStringLiteral("import a profile"), .busyButton = submit_, .errorSlot = error_};
    action.length = kit::ActionLength::lengthy; // a restore of the whole profile
    // Once imported, a failed unlock is retried without importing the backup a second time,
    // as long as the same file is chosen.
    action.always = [this, imported, path] {
        // Without an id nothing is stored, so a failed upload of a second file keeps what is known
        // of the first.
        if (*imported)
            imported_ = ImportedBackup{path, **imported};
    };
    // The lambda copies the path and password, so later edits on the screen do not reach a running
    // import.
    kit::runScreenAction(this, container_, std::move(action),
                         [=]() { return importAndUnlock(client, controller, path, password, imported); });
}

} // namespace tsy::accounts
