/*
 * Shows the signed-in account in four sections (profile, appearance, security, danger zone) and
 * sends the user's changes to the auth controller. Data comes in by one way: showCurrent fills the
 * controls from the sign-in state and the local settings, and runs on a change of either or of the
 * language. Language, theme and auto-lock go out through update, which calls showCurrent
 * afterwards so that the controls show what is stored, not what was pressed. The dialogs run in
 * coroutines that hold the tab by QPointer and test it again after waiting, since the tab can go
 * while a dialog is open.
 */
#include "settings/account_security_tab.h"

#include "accounts/auth_controller.h"
#include "accounts/change_password_dialog.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/text_entry_dialog.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/settings/settings.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/widgets/segmented_choice.h"
#include "settings/choice_lists.h"
#include "settings/password_confirm_dialog.h"
#include "settings/setting_row.h"
#include "settings/settings_change.h"
#include "settings/settings_tab_layout.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>

namespace tsy::settings {

namespace {

// Minutes, in rising order; this is also the order of the entries in the box.
const std::vector<int> kAutoLockMinutes{5, 10, 15, 30, 60, 120, 240};


QPushButton *outlinedButton() { return kit::makeButton(kit::ButtonWeight::secondary); }

kit::SectionCard *section(QWidget *child) { return new kit::SectionCard({.child = child}); }

} // namespace

// showCurrent looks the account's own value up in the result, so the list has to hold `current`
// even when the table does not, for example 45.
std::vector<int> autoLockChoices(int current) { return choicesIncluding(kAutoLockMinutes, current); }

// Minutes are kept whatever their size, so 120 reads "120 min"; the text is the same in both
// languages.
QString autoLockLabel(int minutes) { return QString::number(minutes) + QStringLiteral(" min"); }

// The controls and content_ must exist before the language callback and the two watches are set
// up, because these call showCurrent, which uses them without a null check.
AccountSecurityTab::AccountSecurityTab(cells::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("AccountSecurityTab"));
    using namespace kit::layout;

    // Profile.
    editName_ = kit::makeButton(kit::ButtonWeight::text);
    profileRow_ = new SettingRow({.trailing = editName_});
    modeRow_ = new SettingRow({.icon = kit::icons::computer, .iconRole = &kit::ColorScheme::primary});
    auto *profileTitle = kit::styledLabel({}, &kit::TextStyles::titleMedium);
    kit::markHeading(profileTitle);
    auto *profile = new QWidget;
    Column{profileTitle, profileRow_, modeRow_}.spacing(Gap::section).attachTo(profile);

    // Language and appearance.
    using Mode = kit::SegmentedChoice::Mode;
    language_ = new kit::SegmentedChoice(Mode::alwaysOne);
    language_->setObjectName(QStringLiteral("languageChoice"));
    // The keys are what chooseLanguage sends as the preferred locale. Each language is named in
    // itself, so these labels need no translation and are not set again in the language callback.
    language_->setOptions({{QStringLiteral("fr"), QStringLiteral("Français")}, {QStringLiteral("en"), QStringLiteral("English")}});
    theme_ = new kit::SegmentedChoice(Mode::alwaysOne);
    theme_->setObjectName(QStringLiteral("themeChoice"));
    // The keys are the theme modes sent to the account, and showCurrent selects by the same keys.
    // The labels are left empty here and filled by setLabels.
    theme_->setOptions({{QStringLiteral("system"), {}, kit::icons::brightnessAuto},
                        {QStringLiteral("light"), {}, kit::icons::lightMode},
                        {QStringLiteral("dark"), {}, kit::icons::darkMode}});
    auto *appearanceTitle = kit::styledLabel({}, &kit::TextStyles::titleMedium);
    kit::markHeading(appearanceTitle);
    auto *languageLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
    auto *themeLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
    auto *appearance = new QWidget;
    Column{appearanceTitle,
           Column{languageLabel, Align{language_, Qt::AlignLeft}}.spacing(Gap::item),
           Column{themeLabel, Align{theme_, Qt::AlignLeft}}.spacing(Gap::item)}
        .spacing(Gap::section)
        .attachTo(appearance);

    // Security.
    autoLock_ = new QComboBox;
    autoLock_->setObjectName(QStringLiteral("autoLock"));
    auto *autoLockRow = new SettingRow({.trailing = autoLock_});
    changePassword_ = outlinedButton();
    auto *passwordRow = new SettingRow({.trailing = changePassword_});
    lock_ = outlinedButton();
    auto *lockRow = new SettingRow({.trailing = lock_});
    // Only names the shortcut for the user; the key itself is not bound in this tab.
    lockRow->setText(QStringLiteral("Ctrl+L"));
    auto *securityTitle = kit::styledLabel({}, &kit::TextStyles::titleMedium);
    kit::markHeading(securityTitle);
    auto *security = new QWidget;
    Column{securityTitle, autoLockRow, passwordRow, lockRow}.spacing(Gap::section).attachTo(security);

    // Danger zone.
    delete_ = outlinedButton();
    delete_->setObjectName(QStringLiteral("deleteAccount"));
    // The style is given as a function of the theme, so its colour comes from the theme passed in
    // and not from a fixed value. One arg call replaces both %1: an error colour of #b00020 gives
    // that colour to the text and to the border.
    kit::themedStyleSheet(delete_, [](const kit::Theme &t) {
        return QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(t.scheme.error.name());
    });
    auto *deleteRow = new SettingRow({.icon = kit::icons::deleteForever, .iconRole = &kit::ColorScheme::error, .trailing = delete_});
    auto *dangerTitle = kit::styledLabel({}, &kit::TextStyles::titleMedium);
    kit::markHeading(dangerTitle);
    auto *danger = new QWidget;
    Column{dangerTitle, deleteRow}.spacing(Gap::section).attachTo(danger);

    // All sections sit in one widget kept as a member, so showCurrent can hide them together when
    // nobody is signed in.
    content_ = settingsTabLayout({section(profile), section(appearance), section(security), section(danger)});
    Column{content_}.attachTo(this);

    text::onLanguageChanged(this, [=, this] {
        profileTitle->setText(text::tx("Profil", "Profile"));
        editName_->setText(text::tx("Modifier", "Edit"));
        // Two buttons read "Edit" here: their names say what each one changes.
        editName_->setAccessibleName(text::tx("Modifier le nom affiché", "Edit the display name"));
        appearanceTitle->setText(text::tx("Langue et apparence", "Language & appearance"));
        languageLabel->setText(text::tx("Langue", "Language"));
        themeLabel->setText(text::tx("Thème", "Theme"));
        // Labels go by position: their order must match the options set above (system, light,
        // dark), or a label would stand on the wrong mode.
        theme_->setLabels({text::tx("Système", "System"), text::tx("Clair", "Light"), text::tx("Sombre", "Dark")});
        // Read back from the labels, so this has to come after their texts are set.
        language_->setAccessibleName(languageLabel->text());
        theme_->setAccessibleName(themeLabel->text());
        securityTitle->setText(text::tx("Sécurité", "Security"));
        autoLockRow->setTitle(text::tx("Verrouillage automatique", "Auto-lock"));
        autoLock_->setAccessibleName(autoLockRow->title());
        autoLockRow->setText(text::tx("Après cette durée d'inactivité, le profil se verrouille et la clé de chiffrement "
                                      "est effacée de la mémoire.",
                                      "After this long without activity, the profile locks and the encryption key is "
                                      "erased from memory."));
        passwordRow->setTitle(text::tx("Changer le mot de passe", "Change password"));
        passwordRow->setText(text::tx("Vos données restent chiffrées ; seule l'enveloppe de la clé est renouvelée.",
                                      "Your data stays encrypted; only the key wrapping is renewed."));
        changePassword_->setText(text::tx("Modifier", "Edit"));
        changePassword_->setAccessibleName(text::tx("Modifier le mot de passe", "Edit the password"));
        lockRow->setTitle(text::tx("Verrouiller", "Lock"));
        lock_->setText(text::tx("Verrouiller", "Lock"));
        dangerTitle->setText(text::tx("Zone sensible", "Danger zone"));
        deleteRow->setTitle(text::tx("Supprimer le compte", "Delete account"));
        deleteRow->setText(text::tx("Efface définitivement de cet ordinateur le profil, la base chiffrée, les documents "
                                    "et les sauvegardes.",
                                    "Permanently erases the profile, encrypted database, documents and backups from "
                                    "this computer."));
        delete_->setText(text::tx("Supprimer", "Delete"));
        // The account mode's title and description are translated in showCurrent, not here, so it
        // must run again for the new language.
        showCurrent();
    });

    connect(editName_, &QPushButton::clicked, this, &AccountSecurityTab::editDisplayName);
    connect(language_, &kit::SegmentedChoice::valueChanged, this, [this] { chooseLanguage(language_->value().value_or(QString())); });
    connect(theme_, &kit::SegmentedChoice::valueChanged, this, [this] { chooseTheme(theme_->value().value_or(QString())); });
    // QComboBox emits `activated` only when the user picks an entry, not when the index is set in
    // code. Refilling the box in showCurrent therefore sends no change to the account.
    connect(autoLock_, &QComboBox::activated, this, &AccountSecurityTab::chooseAutoLock);
    connect(changePassword_, &QPushButton::clicked, this, &AccountSecurityTab::openChangePassword);
    connect(lock_, &QPushButton::clicked, this, &AccountSecurityTab::lock);
    connect(delete_, &QPushButton::clicked, this, &AccountSecurityTab::deleteAccount);

    // Two sources, one display: the account supplies nearly everything, the local settings supply
    // the theme. Either can change alone, so both are watched.
    cells::watch(this, container_, accounts::authStateProvider, [this](const accounts::AuthState &) { showCurrent(); });
    cells::watch(this, container_, kit::settingsProvider, [this](const kit::AppSettings &) { showCurrent(); });
}

// Safe to call at any time after construction: it reads everything anew and keeps no state of its
// own. When signed out it hides the content and leaves the old values in the hidden controls.
void AccountSecurityTab::showCurrent()
{
    // signedIn gives a pointer, so the state is held in a local for as long as `in` is used.
    const accounts::AuthState state = container_.read(accounts::authStateProvider);
    const auto *in = accounts::signedIn(state);
    // Shown only when it was hidden: shown again while the tab is put together, the whole
    // content would be styled at once, and again as the tab moves into its page.
    if (content_->isHidden() == (in != nullptr))
        content_->setVisible(in != nullptr);
    if (!in)
        return;
    const accounts::Account &account = in->account;
    profileRow_->setTitle(account.displayName);
    profileRow_->setText(account.email);
    // Only the exact value "synced" counts as synced; any other mode is presented as local.
    const bool synced = account.accountMode == QLatin1String("synced");
    modeRow_->icon()->setIcon(synced ? kit::icons::sync : kit::icons::computer);
    modeRow_->setTitle(synced ? text::tx("Synchronisé", "Synced") : text::tx("Mode local", "Local mode"));
    modeRow_->setText(synced ? text::tx("Vos données sont chiffrées de bout en bout et synchronisées entre vos appareils.",
                                        "Your data is end-to-end encrypted and synced across your devices.")
                             : text::tx("Vos données restent uniquement sur cet ordinateur.",
                                        "Your data stays on this computer only."));
    // There are just two choices, so any locale other than "en" selects French: "de" would show
    // "fr".
    language_->setValue(account.preferredLocale == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("fr"));
    // The theme in force here is the local one; the account's copy may differ.
    theme_->setValue(kit::themeModeKey(container_.read(kit::settingsProvider).themeMode));

    // Clearing and refilling moves the current index several times (to -1, to 0, then to the
    // account's entry); the blocker holds back the box's signals until this function returns.
    const QSignalBlocker blocker(autoLock_);
    autoLock_->clear();
    // Each entry carries its minutes as item data, which chooseAutoLock reads back; the label is
    // for display only.
    for (const int minutes : autoLockChoices(account.autoLockMinutes))
        autoLock_->addItem(autoLockLabel(minutes), minutes);
    // Looked up by minutes, not by text: 30 in the plain table gives index 3. A value missing from
    // the list would give -1 and leave the box without a selection, which is why autoLockChoices
    // is given the current one.
    autoLock_->setCurrentIndex(autoLock_->findData(account.autoLockMinutes));
}

// Asks for a name, trims it and sends it only if something is left. The dialog starts from the
// name held at the time of the press.
void AccountSecurityTab::editDisplayName()
{
    const accounts::AuthState state = container_.read(accounts::authStateProvider);
    const auto *in = accounts::signedIn(state);
    if (!in)
        return;
    QPointer<AccountSecurityTab> self(this);
    kit::TextEntryOptions options{.title = text::tx("Nom affiché", "Display name"),
                                  .initialText = in->account.displayName,
                                  .keep = {.name = QStringLiteral("displayName")}};
    async::spawn(QStringLiteral("edit the display name"), [self, options]() -> QCoro::Task<> {
        // Tested before the first use, so the body does not depend on how soon spawn starts it.
        if (!self)
            co_return;
        const std::optional<QString> typed = co_await kit::askText(self, options);
        // No text means there is nothing to send; a null `self` means the tab was destroyed while
        // the dialog was open, and its members must not be touched.
        if (!self || !typed)
            co_return;
        // "  Sam " is sent as "Sam"; an entry of spaces only ends here without a change.
        const QString name = typed->trimmed();
        if (name.isEmpty())
            co_return;
        auto controller = self->container_.notifier(accounts::authStateProvider);
        // There is no `afterwards` step as in update: nothing in the row was altered by typing, so
        // it keeps the stored name until the sign-in state changes and the watch repaints it.
        runAccountSettingsChange(self->container_,
                                 {.what = QStringLiteral("change the display name"), .tab = self,
                                  .control = self->editName_, .buttons = {self->editName_}},
                                 [controller, name]() {
                                     accounts::AccountUpdate change;
                                     change.displayName = name;
                                     return controller->updateAccount(change);
                                 });
    });
}

// Sets only the preferred locale, on the account; the display language is not switched in this
// function.
void AccountSecurityTab::chooseLanguage(const QString &code)
{
    accounts::AccountUpdate change;
    change.preferredLocale = code;
    update(QStringLiteral("change the language"), language_, change);
}

// Sends the mode to the account and does not write the local settings. As showCurrent takes the
// theme from those settings, the selection shown afterwards is whatever they hold by then.
void AccountSecurityTab::chooseTheme(const QString &mode)
{
    accounts::AccountUpdate change;
    change.theme = mode;
    update(QStringLiteral("change the theme"), theme_, change);
}

void AccountSecurityTab::chooseAutoLock(int index)
{
    accounts::AccountUpdate change;
    // The minutes come from the item, not from kAutoLockMinutes[index]: with an extra value in the
    // list, positions in the box and in the table can differ.
    change.autoLockMinutes = autoLock_->itemData(index).toInt();
    update(QStringLiteral("change the auto-lock delay"), autoLock_, change);
}

// A refusal leaves the account as it was: the control shows it again either way.
void AccountSecurityTab::update(QString what, QWidget *control, accounts::AccountUpdate change)
{
    // The controller and the change are copied into the request, and the final step holds the tab
    // by QPointer, so neither depends on the tab still being there when the change ends.
    auto controller = container_.notifier(accounts::authStateProvider);
    QPointer<AccountSecurityTab> self(this);
    runAccountSettingsChange(container_,
                             {.what = std::move(what), .tab = this, .control = control,
                              .afterwards = [self] { if (self) self->showCurrent(); }},
                             [controller, change]() { return controller->updateAccount(change); });
}

void AccountSecurityTab::openChangePassword()
{
    QPointer<AccountSecurityTab> self(this);
    async::spawn(QStringLiteral("change the password"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The tab is the dialog's parent, so destroying the tab during the wait destroys the
        // dialog too. The QPointer is then null and the delete below does nothing; otherwise the
        // delete frees the dialog once it has closed.
        QPointer<accounts::ChangePasswordDialog> dialog = new accounts::ChangePasswordDialog(self->container_, self);
        co_await async::openAndWait(dialog);
        delete dialog.data();
    });
}

void AccountSecurityTab::lock()
{
    // The action captures the controller and not the tab, because locking can take the tab away
    // before the action ends.
    auto controller = container_.notifier(accounts::authStateProvider);
    // Told in the window: a lock that fails may still have changed the sign-in state and
    // taken this tab away, and the user must learn that the profile is still open.
    kit::runScreenAction(lock_, container_,
                         {.what = QStringLiteral("lock"), .buttons = {lock_}, .snackbarHost = window()},
                         [controller]() { return controller->lockProfile(); });
}

void AccountSecurityTab::deleteAccount()
{
    QPointer<AccountSecurityTab> self(this);
    // Passed on as a pointer of its own, because confirmDeleteAccount works on a plain QWidget and
    // cannot reach the container through it.
    cells::Container *container = &container_;
    async::spawn(QStringLiteral("delete the account"), [self, container]() -> QCoro::Task<> {
        if (self)
            co_await confirmDeleteAccount(self, container, self->delete_);
    });
}

// Three steps in order: the typed word, the password, then the deletion; stopping at either of the
// first two changes nothing. The tab is tested again after each wait. The container and the button
// are plain pointers, so the caller must keep them valid for as long as the tab lives.
QCoro::Task<> confirmDeleteAccount(QWidget *tab, cells::Container *container, QPushButton *button)
{
    QPointer<QWidget> self(tab);
    // The word to type is DELETE in both languages, so the French text names it untranslated and
    // must stay in step with `requiredWord`.
    const bool confirmed = co_await kit::confirmAction(
        tab, text::tx("Supprimer le compte", "Delete account"),
        text::tx("Cette action est irréversible : toutes vos données locales seront supprimées. Tapez DELETE pour "
                 "confirmer.",
                 "This cannot be undone: all your local data will be deleted. Type DELETE to confirm."),
        text::tx("Supprimer", "Delete"), {.destructive = true, .requiredWord = QStringLiteral("DELETE")});
    if (!confirmed || !self)
        co_return;
    const std::optional<QString> password = co_await askPasswordConfirmation(self);
    if (!password || !self)
        co_return;
    auto controller = container->notifier(accounts::authStateProvider);
    // No message on success: the sign-in state becomes signed out and the router leaves.
    std::vector<QAbstractButton *> buttons;
    // The button may be null, for a caller that has none; the action then runs with an empty list.
    if (button)
        buttons.push_back(button);
    // The action is started and not awaited, so this coroutine may end first. The password is
    // therefore copied into the lambda, as the local one goes with the coroutine.
    kit::runScreenAction(self, *container, {.what = QStringLiteral("delete the account"), .buttons = buttons},
                         [controller, p = *password]() { return controller->deleteAccount(p); });
}

} // namespace tsy::settings
