/*
 * Ties the stored preferences to the running interface. Building the settings store parses the
 * preferences file into an AppSettings value; each setter then publishes a changed copy as the new
 * state and writes the one key that changed. The effective language is derived from that state and
 * the system language, and followEffectiveLocale() passes it on to Qt's translator and to the
 * application's own texts. A failed write comes back through the handler set in the constructor
 * and is shown to the user as a snackbar.
 */
#include "kit/settings/settings.h"

#include "kit/dialogs/dialogs.h"
#include "kit/settings/paths.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QWidget>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <stdexcept>

namespace tsy::kit {

QString themeModeKey(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::system: break;
    }
    return QStringLiteral("system");
}

ThemeMode themeModeFromKey(const std::optional<QString> &key)
{
    // An empty optional equals no string, so a key that was never stored falls through to system.
    if (key == QStringLiteral("light"))
        return ThemeMode::light;
    if (key == QStringLiteral("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

// The tests are on the optionals and not on the values inside them, so passing false for a flag
// does set it to false, while {} leaves the field as it was.
AppSettings copyAppSettings(const AppSettings &settings, std::optional<QString> locale, std::optional<ThemeMode> themeMode,
                            std::optional<QString> lastProfile, std::optional<bool> sidebarCollapsed,
                            std::optional<bool> closeToTray)
{
    AppSettings s = settings;
    if (locale)
        s.locale = std::move(locale);
    if (themeMode)
        s.themeMode = *themeMode;
    if (lastProfile)
        s.lastProfile = std::move(lastProfile);
    if (sidebarCollapsed)
        s.sidebarCollapsed = *sidebarCollapsed;
    if (closeToTray)
        s.closeToTray = *closeToTray;
    return s;
}

AppSettings readAppSettings(const PreferencesStore &store)
{
    AppSettings s;
    s.locale = store.getString(prefkeys::locale);
    s.themeMode = themeModeFromKey(store.getString(prefkeys::theme));
    s.lastProfile = store.getString(prefkeys::lastProfile);
    // These fallbacks repeat the member initialisers of AppSettings (false here, true for
    // closeToTray). Change both places together, or an empty store and a default AppSettings will
    // differ.
    s.sidebarCollapsed = store.getBool(prefkeys::sidebarCollapsed).value_or(false);
    s.closeToTray = store.getBool(prefkeys::closeToTray).value_or(true);
    return s;
}

// The base class is built before the members, so the pointer is read here before it is moved into
// preferences_. It must not be null.
SettingsStore::SettingsStore(std::shared_ptr<PreferencesStore> preferences)
    : cells::Notifier<AppSettings>(readAppSettings(*preferences)), preferences_(std::move(preferences))
{
    preferences_->setWriteFailedHandler([this](const QString &) { noticeWriteFailure(); });
}

void SettingsStore::noticeWriteFailure()
{
    if (writeFailureShown_)
        return;
    QWidget *window = QApplication::activeWindow();
    // The active window is preferred; without one, the first visible top-level widget that is not
    // a menu carries the message, since a menu closes too soon to show it.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (window)
            break;
        if (w->isVisible() && w->isWindow() && !w->inherits("QMenu"))
            window = w;
    }
    if (!window)
        return; // nothing on screen yet: the next failed write tells
    // Set only once a window was found, so a failure before the first screen does not use up the
    // single notice.
    writeFailureShown_ = true;
    showErrorSnackbar(window, text::tx("Vos réglages ne peuvent pas être enregistrés : vérifiez le dossier de données "
                                         "et l'espace libre. Vos changements valent jusqu'à la fermeture.",
                                         "Your settings cannot be saved: check the data folder and the free space. "
                                         "Your changes last until you close the application."));
}

void SettingsStore::setLocale(const QString &code)
{
    setState(copyAppSettings(state(), code));
    preferences_->setString(prefkeys::locale, code);
}

void SettingsStore::setThemeMode(ThemeMode mode)
{
    setState(copyAppSettings(state(), {}, mode));
    preferences_->setString(prefkeys::theme, themeModeKey(mode));
}

void SettingsStore::setLastProfile(const QString &id)
{
    setState(copyAppSettings(state(), {}, {}, id));
    preferences_->setString(prefkeys::lastProfile, id);
}

void SettingsStore::toggleSidebarCollapsed()
{
    // Worked out before setState(), because state() holds the new value afterwards and a second
    // negation would write the old one.
    const bool next = !state().sidebarCollapsed;
    setState(copyAppSettings(state(), {}, {}, {}, next));
    preferences_->setBool(prefkeys::sidebarCollapsed, next);
}

void SettingsStore::setCloseToTray(bool value)
{
    setState(copyAppSettings(state(), {}, {}, {}, {}, value));
    preferences_->setBool(prefkeys::closeToTray, value);
}

const cells::Provider<QString> preferencesFileProvider{"preferencesFile", [](cells::Ref) {
    return QDir(uiDataDirectory()).filePath(QStringLiteral("preferences.json"));
}};

const cells::NotifierProvider<SettingsStore> settingsProvider{"settings", [](cells::Ref ref) {
    return std::make_shared<SettingsStore>(std::make_shared<PreferencesStore>(ref.read(preferencesFileProvider)));
}};

const cells::Provider<QString> systemLanguageProvider{"systemLanguage", [](cells::Ref) {
    // Gives the language without its territory, so a system set to en_US yields "en" and matches
    // the exact comparison in effectiveLocale().
    return QLocale::languageToCode(QLocale::system().language());
}};

QString effectiveLocale(const AppSettings &settings, const QString &systemLanguage)
{
    // With nothing stored, a system in "de" gives "fr" and one in "en" gives "en". A stored "fr"
    // wins over an English system.
    const QString code = settings.locale.value_or(systemLanguage);
    return code == QStringLiteral("en") ? QStringLiteral("en") : QStringLiteral("fr");
}

const cells::Provider<QString> effectiveLocaleProvider{"effectiveLocale", [](cells::Ref ref) {
    return effectiveLocale(ref.watch(settingsProvider), ref.watch(systemLanguageProvider));
}};

text::AppLocalizations localizationsForLocale(const QString &code)
{
    if (code == QStringLiteral("en"))
        return {text::Language::English};
    if (code == QStringLiteral("fr"))
        return {text::Language::French};
    // followEffectiveLocale() cannot reach this, as effectiveLocale() returns nothing but "en" or
    // "fr". Other callers must pass one of these two codes.
    throw std::invalid_argument(
        (QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") + code + QStringLiteral("\""))
            .toStdString());
}

namespace {
// Qt's own labels (standard buttons, the context menu of text fields, file dialogs)
// follow the interface: French through Qt's translation, English as Qt writes them.
void applyToolkitLanguage(const QString &code)
{
    // The translator is a child of the application object and is deleted with it. The QPointer
    // then turns null by itself, so a later call does not touch a deleted object.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed.data();
    }
    // Comes after the removal above, so a change from French to English ends with no translator
    // installed and Qt shows its built-in English labels.
    if (code != QStringLiteral("fr") || !QCoreApplication::instance())
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator; // without Qt's translations its labels stay in English
    }
}
} // namespace

cells::Subscription followEffectiveLocale(cells::Container &container)
{
    return container.listen(
        effectiveLocaleProvider,
        [](const QString &code) {
            applyToolkitLanguage(code);
            text::Localization::instance().setLanguage(localizationsForLocale(code).language);
        },
        true);
}

} // namespace tsy::kit
