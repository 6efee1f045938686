// The user-interface preferences (language, theme, last profile, sidebar,
// close to tray) and the rule that turns the stored language into the active one.
//
//   auto settings = container.read(kit::settingsProvider);          // AppSettings
//   container.notifier(kit::settingsProvider)->setThemeMode(kit::ThemeMode::dark);
//   QString code = container.read(kit::effectiveLocaleProvider);    // "en" or "fr"
#pragma once

#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "kit/settings/preferences.h"

#include <QString>

#include <memory>
#include <optional>

namespace tsy::kit {

enum class ThemeMode { system, light, dark };

// "system", "light" or "dark"; and back, anything unknown giving system.
QString themeModeKey(ThemeMode mode);
ThemeMode themeModeFromKey(const std::optional<QString> &key);

struct AppSettings {
    std::optional<QString> locale;
    ThemeMode themeMode = ThemeMode::system;
    std::optional<QString> lastProfile;
    bool sidebarCollapsed = false;
    bool closeToTray = true;

    bool operator==(const AppSettings &) const = default;
};

// Every given argument replaces its field; a copy never clears locale or lastProfile.
AppSettings copyAppSettings(const AppSettings &settings, std::optional<QString> locale = {},
                            std::optional<ThemeMode> themeMode = {}, std::optional<QString> lastProfile = {},
                            std::optional<bool> sidebarCollapsed = {}, std::optional<bool> closeToTray = {});

// The preference keys.
namespace prefkeys {
inline const QString locale = QStringLiteral("locale");
inline const QString theme = QStringLiteral("theme");
inline const QString lastProfile = QStringLiteral("last_profile");
inline const QString sidebarCollapsed = QStringLiteral("sidebar_collapsed");
inline const QString closeToTray = QStringLiteral("close_to_tray");
inline const QString whatsNewSeenVersion = QStringLiteral("whats_new_seen_version");
} // namespace prefkeys

// Reads the five settings from a store, each key on its own.
AppSettings readAppSettings(const PreferencesStore &store);

// Holds AppSettings and writes every change to the preferences file. The file is
// read when the store is created, before the first screen, so a setter can never
// be overwritten by a late load. Setters change the state first (watchers rebuild
// at once), then write; a failed write is logged, never thrown.
class SettingsStore : public cells::Notifier<AppSettings> {
public:
    explicit SettingsStore(std::shared_ptr<PreferencesStore> preferences);

    void setLocale(const QString &code);
    void setThemeMode(ThemeMode mode);
    void setLastProfile(const QString &id);
    void toggleSidebarCollapsed();
    void setCloseToTray(bool value);

    // The opened store, for the sixth key (whats_new_seen_version). Never null.
    PreferencesStore &preferences() { return *preferences_; }

    // Whether a write failed and the user was told (once per run).
    bool writeFailureShown() const { return writeFailureShown_; }

private:
    void noticeWriteFailure();

    std::shared_ptr<PreferencesStore> preferences_;
    bool writeFailureShown_ = false;
};

// The file of the preferences: "preferences.json" in the data folder. Tests
// override it with a file in a temporary folder.
extern const cells::Provider<QString> preferencesFileProvider;
extern const cells::NotifierProvider<SettingsStore> settingsProvider;

// The operating system's language code ("en", "de", "he" …; deprecated codes
// already replaced by their current ones). A seam: tests override it.
extern const cells::Provider<QString> systemLanguageProvider;

// "en" when the stored language (or, when none is stored, the system's) is exactly
// "en"; "fr" for anything else.
QString effectiveLocale(const AppSettings &settings, const QString &systemLanguage);
// effectiveLocale of the current settings and system language.
extern const cells::Provider<QString> effectiveLocaleProvider;

text::AppLocalizations localizationsForLocale(const QString &code); // throws on anything but "en"/"fr"

// Keeps text::Localization on the effective locale, now and after every change,
// for as long as the subscription lives (the root application holds one).
cells::Subscription followEffectiveLocale(cells::Container &container);

} // namespace tsy::kit
