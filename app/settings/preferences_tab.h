// The Preferences tab: notifications and reminders, closing to the notification area,
// archiving, starting at sign-in, relevance weights and network limits. It holds no
// state of its own: every control shows the latest value of its cell (a read that
// fails keeps the value shown before) and every change is followed by a new read, so
// that the controls show what the engine holds. A read that fails before any value came
// shows its error with Retry in its card, in place of the controls it would have filled.
#pragma once

#include "kit/pageparts/refresh_in_place.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "settings/settings_api.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QBoxLayout;

namespace tsy::kit {
class ErrorState;
class SectionCard;
class ToggleSwitch;
}

namespace tsy::settings {

class NetworkSettingsEditor;
class PreferencesReadFailure;
class ScoreWeightsEditor;
class SettingRow;

struct NotificationKindLabel {
    const char *kind;
    const char *fr;
    const char *en;
};
// The kinds the tab offers; a preference of any other kind is not shown.
const std::vector<NotificationKindLabel> &notificationKindLabels();
std::optional<QString> notificationKindLabel(const QString &kind);

// Days before a closed application is archived (0: never), with the value in force
// offered too when it is not one of them.
std::vector<std::int64_t> autoArchiveChoices(std::int64_t current);
QString autoArchiveLabel(std::int64_t days);
inline constexpr std::int64_t kDefaultAutoArchiveDays = 60;

// The offsets of at least one whole day, as numbers ("14"); anything else the engine
// sent (0, a negative, a fraction, a non-number) is left out, so no "J--3" is shown.
QStringList reminderDays(const QStringList &offsets);
// The same as the user reads them: "J-14" / "14 days before".
QStringList reminderOffsetLabels(const text::AppLocalizations &l, const QStringList &offsets);

class PreferencesTab : public QWidget, public kit::RefreshesInPlace {
    Q_OBJECT
public:
    explicit PreferencesTab(cells::Container &container, QWidget *parent = nullptr);
    // Shown again after a while away: the engine's values are read again, the controls
    // keeping theirs until the answers.
    void refreshInPlace() override;

    kit::ToggleSwitch *closeToTraySwitch() const { return closeToTray_; }
    // The switch of a shown notification kind, or null.
    kit::ToggleSwitch *kindSwitch(const QString &kind) const;
    // The kinds shown, in order.
    QStringList shownKinds() const;
    SettingRow *remindersRow() const { return remindersRow_; }
    QPushButton *editRemindersButton() const { return editReminders_; }
    QComboBox *autoArchiveBox() const { return autoArchive_; }
    kit::ToggleSwitch *startAtLoginSwitch() const { return startAtLogin_; }
    ScoreWeightsEditor *weightsEditor() const { return weightsEditor_; }
    NetworkSettingsEditor *networkEditor() const { return networkEditor_; }
    // The error panel each engine read shows in its card while it failed with no value; null otherwise.
    kit::ErrorState *notificationsFailure() const;
    kit::ErrorState *trackingFailure() const;
    kit::ErrorState *weightsFailure() const;
    kit::ErrorState *networkFailure() const;

    void editReminderOffsets();

private:
    void showCurrent();
    void showKinds();
    void setKindEnabled(const QString &kind, bool enabled, kit::ToggleSwitch *control);
    void chooseAutoArchive(int index);
    void setStartAtLogin(bool enabled);
    void saveWeights(ScoreWeights weights);
    void saveNetwork(NetworkSettings settings);
    // Runs one engine write of the tab, then reads `refetch` again whatever came of it.
    using EngineChange = std::function<QCoro::Task<>(api::Client)>;
    void change(QString what, QWidget *control, const cells::ProviderBase &refetch, EngineChange call);

    cells::Container &container_;
    // The latest value of each cell; none until a read succeeded.
    std::optional<NotificationPreferences> notifications_;
    std::optional<TrackingSettings> tracking_;
    std::optional<ScoreWeights> weights_;
    std::optional<NetworkSettings> network_;
    std::optional<bool> startupEntry_;
    // The latest failure of each engine read; shown only while its value is absent.
    std::exception_ptr notificationsError_, trackingError_, weightsError_, networkError_;
    // The four reads above asked again as the tab is shown after a while away, in that order.
    std::array<bool, 4> rereads_{};

    kit::ToggleSwitch *closeToTray_;
    QBoxLayout *kindRows_;
    QWidget *kindsAndReminders_;
    QWidget *archiveRow_;
    PreferencesReadFailure *notificationsFailure_;
    PreferencesReadFailure *trackingFailure_;
    PreferencesReadFailure *weightsFailure_;
    PreferencesReadFailure *networkFailure_;
    std::vector<std::pair<QString, kit::ToggleSwitch *>> kindSwitches_;
    SettingRow *remindersRow_;
    QPushButton *editReminders_;
    QComboBox *autoArchive_;
    kit::ToggleSwitch *startAtLogin_;
    QWidget *weightsHolder_;
    QWidget *networkHolder_;
    kit::SectionCard *weightsSection_;
    kit::SectionCard *networkSection_;
    ScoreWeightsEditor *weightsEditor_ = nullptr;
    NetworkSettingsEditor *networkEditor_ = nullptr;
};

} // namespace tsy::settings
