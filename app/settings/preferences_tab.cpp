/*
 * Shows the preferences in four cards and sends each change to the engine, to the application's
 * settings or to the computer's start-up entry. Values arrive through the watched cells;
 * keepLatest stores them in slots, and showCurrent redraws the controls from the slots with
 * signals blocked. A user's action goes the other way, mostly through change, which names the cell
 * to read again afterwards, and that new value redraws the controls. The score and network editors
 * are made when their first value comes and hold their own edits from then on.
 */
#include "settings/preferences_tab.h"
#include "kit/widgets/unreadable_row.h"

#include "engine_connection/engine_client.h"
#include "kit/dialogs/text_entry_dialog.h"
#include "kit/format/count_text.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "kit/settings/settings.h"
#include "platform/async/async.h"
#include "platform/desktop/startup_entry.h"
#include "platform/text/text.h"
#include "kit/widgets/toggle_switch.h"
#include "settings/choice_lists.h"
#include "settings/network_settings_editor.h"
#include "settings/score_weights_editor.h"
#include "settings/setting_row.h"
#include "settings/settings_change.h"
#include "settings/settings_tab_layout.h"

#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tsy::settings {

namespace {

const std::vector<std::int64_t> kAutoArchiveDays{0, 30, 60, 90, 180, 365};

// A switch in a row; the switch is named for screen readers by the row's title.
SettingRow *switchRow(kit::ToggleSwitch *control)
{
    return new SettingRow({.trailing = control});
}

void setCheckedQuietly(kit::ToggleSwitch *control, bool on)
{
    // The toggled signal of these switches starts a change. Without the blocker, showing a value
    // just read would send it back as if the user had chosen it.
    const QSignalBlocker blocker(control);
    control->setChecked(on);
}

// Keeps the latest value a cell settled on; a failed read leaves it as it was and notes
// the failure, so that a change's read back failing does not take the controls away. False
// while the cell reads: the controls then stay as they are (the user's change included, an
// error panel after Retry too) until the engine's answer comes. A read asked because the tab
// is shown again after a while away (`reread`) is the engine's word on what the tab shows:
// when it fails, the values kept from before are not shown as if they were current.
template <class T>
bool keepLatest(std::optional<T> &slot, std::exception_ptr &failure, const cells::AsyncValue<T> &value, bool &reread)
{
    // Leaving here keeps `reread` set, so the flag still holds when the answer comes.
    if (value.isLoading())
        return false;
    if (value.hasData()) {
        slot = value.value();
        failure = nullptr;
    } else if (value.hasError()) {
        // After a change whose read back fails, `reread` is false: the slot keeps its value and
        // the failure is only noted. After refreshInPlace it is true, so the slot is emptied and
        // showCurrent has an error to show.
        failure = value.error();
        if (reread)
            slot.reset();
    }
    reread = false;
    return true;
}

} // namespace

// Where a card shows that its read failed: the kit's error panel with Retry, which reads
// the cell again.
class PreferencesReadFailure : public QWidget {
public:
    PreferencesReadFailure(const QString &name, std::function<void()> retry) : retry_(std::move(retry))
    {
        setObjectName(name);
        kit::layout::Column{}.attachTo(this);
        hide();
    }
    // Shows this failure (none: hides the panel); the same failure again changes nothing.
    void showFailure(std::exception_ptr failure)
    {
        // Equal pointers refer to the same exception object. showCurrent passes the failure at
        // every redraw, and without this test the panel would be rebuilt each time, Retry button
        // included.
        if (failure == failure_)
            return;
        failure_ = failure;
        if (panel_) {
            // Deletion waits for the event loop, so the old panel is hidden now to keep it from
            // showing next to a new one. Setting panel_ to null lets panel() give the right answer
            // at once, which showCurrent relies on.
            panel_->hide();
            panel_->deleteLater(); // it may hold the Retry button that got us here
            panel_ = nullptr;
        }
        if (failure) {
            panel_ = new kit::ErrorState(failure, retry_, this);
            layout()->addWidget(panel_);
        }
        setVisible(failure != nullptr);
    }
    kit::ErrorState *panel() const { return panel_; }

private:
    std::function<void()> retry_;
    std::exception_ptr failure_;
    QPointer<kit::ErrorState> panel_;
};

const std::vector<NotificationKindLabel> &notificationKindLabels()
{
    // The list also decides what is shown: showKinds leaves out a kind that has no entry here.
    // Both languages are stored, since the choice between them is made when the label is asked
    // for.
    static const std::vector<NotificationKindLabel> labels{
        {"new_opportunities", "Nouvelles opportunités", "New opportunities"},
        {"opportunity_changed", "Opportunité suivie modifiée", "Tracked opportunity changed"},
        {"deadline", "Rappels d'échéance", "Deadline reminders"},
        {"source_failure", "Source indisponible", "Source unavailable"},
        {"monitor_failed", "Échec d'une veille", "Monitor failure"},
    };
    return labels;
}

std::optional<QString> notificationKindLabel(const QString &kind)
{
    for (const auto &label : notificationKindLabels())
        if (kind == QLatin1String(label.kind))
            return text::tx(label.fr, label.en);
    return std::nullopt;
}

// showCurrent selects the stored delay by looking it up among these choices, so one outside the
// fixed list, such as 45 days, has to be among them.
std::vector<std::int64_t> autoArchiveChoices(std::int64_t current) { return choicesIncluding(kAutoArchiveDays, current); }

QString autoArchiveLabel(std::int64_t days)
{
    // The three pairs are the texts for 0, for 1 and for other counts: 0 gives "never", 1 "after 1
    // day", 30 "after 30 days".
    return kit::countText(days, {"jamais", "never"}, {"après 1 jour", "after 1 day"}, {"après %1 jours", "after %1 days"});
}

// Keeps the offsets that are whole numbers of days from 1 up, as plain digits, in their order and
// with duplicates. "14", "0", "2.5", "7.0" and "x" give "14" and "7".
QStringList reminderDays(const QStringList &offsets)
{
    QStringList days;
    for (const QString &offset : offsets) {
        bool ok = false;
        const double n = offset.toDouble(&ok);
        // The upper bound also drops infinity and keeps n inside what a double holds exactly and
        // qint64 can take, so the conversion below loses nothing; a NaN fails n >= 1.
        if (ok && n >= 1 && n == std::floor(n) && n < 1e15)
            days << QString::number(qint64(n));
    }
    return days;
}

QStringList reminderOffsetLabels(const text::AppLocalizations &l, const QStringList &offsets)
{
    QStringList labels;
    for (const QString &days : reminderDays(offsets))
        labels << kit::reminderOffsetText(l, days.toLongLong());
    return labels;
}

PreferencesTab::PreferencesTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("PreferencesTab"));
    using namespace kit::layout;

    // Notifications.
    closeToTray_ = new kit::ToggleSwitch;
    closeToTray_->setObjectName(QStringLiteral("closeToTray"));
    auto *closeToTrayRow = switchRow(closeToTray_);
    kindRows_ = Column{}.spacing(Gap::section).build();
    editReminders_ = kit::makeButton(kit::ButtonWeight::text);
    editReminders_->setObjectName(QStringLiteral("editReminders"));
    remindersRow_ = new SettingRow({.trailing = editReminders_});
    // One widget holds what depends on the notification read, so that it can be hidden when the
    // read fails while the close-to-tray row, which comes from the application's own settings,
    // stays.
    kindsAndReminders_ = new QWidget;
    Column{kindRows_, remindersRow_}.spacing(Gap::section).attachTo(kindsAndReminders_);
    // Makes the Retry action of a card: invalidating the cell has it read again. The inner lambda
    // refers to the cell and does not copy it, so it suits only cells that outlive the tab.
    const auto retry = [this](const cells::ProviderBase &provider) {
        return [this, &provider] { container_.invalidate(provider); };
    };
    notificationsFailure_ = new PreferencesReadFailure(QStringLiteral("notificationsFailure"),
                                                       retry(notificationPreferencesProvider));
    auto *notifications = new QWidget;
    Column{closeToTrayRow, kindsAndReminders_, notificationsFailure_}.spacing(Gap::section).attachTo(notifications);
    auto *notificationsSection = new kit::SectionCard({.title = QStringLiteral("Notifications"), .child = notifications});

    // Tracking and start-up.
    autoArchive_ = new QComboBox;
    autoArchive_->setObjectName(QStringLiteral("autoArchive"));
    auto *archiveRow = new SettingRow({.trailing = autoArchive_});
    archiveRow_ = archiveRow;
    trackingFailure_ = new PreferencesReadFailure(QStringLiteral("trackingFailure"), retry(trackingSettingsProvider));
    startAtLogin_ = new kit::ToggleSwitch;
    startAtLogin_->setObjectName(QStringLiteral("startAtLogin"));
    auto *startRow = switchRow(startAtLogin_);
    auto *tracking = new QWidget;
    Column{archiveRow, trackingFailure_, startRow}.spacing(Gap::section).attachTo(tracking);
    // Titled in the active language below; a card made without a title has no header.
    const QString untitled = QStringLiteral(" ");
    auto *trackingTitled = new kit::SectionCard({.title = untitled, .child = tracking});

    // Weights and network: shown once their objects have come, or their reads failed.
    weightsHolder_ = new QWidget;
    weightsFailure_ = new PreferencesReadFailure(QStringLiteral("weightsFailure"), retry(matchingWeightsProvider));
    Column{weightsFailure_}.attachTo(weightsHolder_);
    weightsSection_ = new kit::SectionCard({.title = untitled, .child = weightsHolder_});
    weightsSection_->setObjectName(QStringLiteral("weightsSection"));
    weightsSection_->hide();
    networkHolder_ = new QWidget;
    networkFailure_ = new PreferencesReadFailure(QStringLiteral("networkFailure"), retry(networkSettingsProvider));
    Column{networkFailure_}.attachTo(networkHolder_);
    networkSection_ = new kit::SectionCard({.title = untitled, .child = networkHolder_});
    networkSection_->setObjectName(QStringLiteral("networkSection"));
    networkSection_->hide();

    Column{settingsTabLayout({notificationsSection, trackingTitled, weightsSection_, networkSection_})}.attachTo(this);

    text::onLanguageChanged(this, [=, this] {
        closeToTrayRow->setTitle(text::tx("Continuer dans la zone de notification à la fermeture",
                                          "Keep running in the notification area when closed"));
        closeToTrayRow->setText(text::tx("Les veilles et les rappels ne fonctionnent que lorsque l'application est "
                                         "ouverte ; fermer la fenêtre la réduit alors à côté de l'horloge.",
                                         "Monitors and reminders only run while the app is open; closing the window "
                                         "then minimises it next to the clock."));
        closeToTray_->setAccessibleName(closeToTrayRow->title());
        remindersRow_->setTitle(text::tx("Rappels avant échéance", "Reminders before deadlines"));
        editReminders_->setText(text::tx("Modifier", "Edit"));
        trackingTitled->setTitle(text::tx("Suivi et démarrage", "Tracking and start-up"));
        archiveRow->setTitle(text::tx("Archiver les candidatures closes", "Archive closed applications"));
        archiveRow->setText(text::tx("Acceptées, refusées, retirées ou expirées, sans activité depuis ce délai.",
                                     "Accepted, rejected, withdrawn or expired, with no activity for this long."));
        autoArchive_->setAccessibleName(archiveRow->title());
        startRow->setTitle(text::tx("Lancer Tessaryn à l'ouverture de session",
                                    "Start Tessaryn when you sign in to the computer"));
        startRow->setText(text::tx("L'application démarre réduite dans la zone de notification pour exécuter vos veilles.",
                                   "The app starts minimised in the notification area to run your monitors."));
        startAtLogin_->setAccessibleName(startRow->title());
        weightsSection_->setTitle(text::tx("Pondération du score", "Score weighting"));
        weightsSection_->setSubtitle(text::tx("Ajustez l'importance de chaque critère dans le score de pertinence.",
                                              "Adjust how much each criterion counts in the relevance score."));
        networkSection_->setTitle(text::tx("Réseau", "Network"));
        // The reminders text and the archive choices are composed in showCurrent, so a new
        // language needs a redraw. This can come before any cell has answered, so showCurrent has
        // to work with empty slots.
        showCurrent();
    });

    // This setting belongs to the application and not to the engine, so it goes straight to the
    // notifier and does not pass through change.
    connect(closeToTray_, &QAbstractButton::toggled, this, [this](bool on) {
        container_.notifier(kit::settingsProvider)->setCloseToTray(on);
    });
    connect(editReminders_, &QPushButton::clicked, this, &PreferencesTab::editReminderOffsets);
    // QComboBox::activated is sent only when the user picks an entry, so refilling the list in
    // showCurrent cannot start a change.
    connect(autoArchive_, &QComboBox::activated, this, &PreferencesTab::chooseAutoArchive);
    connect(startAtLogin_, &QAbstractButton::toggled, this, &PreferencesTab::setStartAtLogin);

    cells::watch(this, container_, kit::settingsProvider, [this](const kit::AppSettings &) { showCurrent(); });
    // The places in rereads_ are 0 for notifications, 1 for tracking, 2 for weights and 3 for
    // network; each watch must use its own. A cell that is still loading causes no redraw.
    cells::watch(this, container_, notificationPreferencesProvider, [this](const auto &v) {
        if (keepLatest(notifications_, notificationsError_, v, rereads_[0]))
            showCurrent();
    });
    cells::watch(this, container_, trackingSettingsProvider, [this](const auto &v) {
        if (keepLatest(tracking_, trackingError_, v, rereads_[1]))
            showCurrent();
    });
    cells::watch(this, container_, matchingWeightsProvider, [this](const auto &v) {
        if (keepLatest(weights_, weightsError_, v, rereads_[2]))
            showCurrent();
    });
    cells::watch(this, container_, networkSettingsProvider, [this](const auto &v) {
        if (keepLatest(network_, networkError_, v, rereads_[3]))
            showCurrent();
    });
    cells::watch(this, container_, startupEntryProvider, [this](const auto &v) {
        std::exception_ptr ignored; // a failed look at the start-up entry leaves the switch off
        // With this flag false, a look that fails after a good one keeps the last known state of
        // the entry.
        bool never = false;
        if (keepLatest(startupEntry_, ignored, v, never))
            showCurrent();
    });
}

void PreferencesTab::refreshInPlace()
{
    const cells::ProviderBase *read[] = {&notificationPreferencesProvider, &trackingSettingsProvider, &matchingWeightsProvider,
                                         &networkSettingsProvider};
    // The flags are set before any cell is invalidated, so that a watch reporting a failure finds
    // its flag already up.
    rereads_.fill(true);
    for (const cells::ProviderBase *provider : read)
        container_.invalidate(*provider);
}

// These four give null while no panel is shown, which includes a failed read whose earlier value
// is still on screen.
kit::ErrorState *PreferencesTab::notificationsFailure() const { return notificationsFailure_->panel(); }
kit::ErrorState *PreferencesTab::trackingFailure() const { return trackingFailure_->panel(); }
kit::ErrorState *PreferencesTab::weightsFailure() const { return weightsFailure_->panel(); }
kit::ErrorState *PreferencesTab::networkFailure() const { return networkFailure_->panel(); }

kit::ToggleSwitch *PreferencesTab::kindSwitch(const QString &kind) const
{
    for (const auto &[k, control] : kindSwitches_)
        if (k == kind)
            return control;
    return nullptr;
}

QStringList PreferencesTab::shownKinds() const
{
    QStringList kinds;
    for (const auto &entry : kindSwitches_)
        kinds << entry.first;
    return kinds;
}

// Redraws the tab from the slots and the application's settings, after each settled read and each
// change of language. The controls it sets have their signals blocked, so a redraw does not start
// a change.
void PreferencesTab::showCurrent()
{
    setCheckedQuietly(closeToTray_, container_.read(kit::settingsProvider).closeToTray);
    showKinds();
    const QStringList offsets = notifications_ ? reminderOffsetLabels(text::current(), notifications_->reminderOffsets) : QStringList{};
    remindersRow_->setText(offsets.join(QStringLiteral(", ")));

    const std::int64_t days = tracking_ ? tracking_->autoArchiveDays.value_or(kDefaultAutoArchiveDays)
                                        : kDefaultAutoArchiveDays;
    {
        // The list is rebuilt at each redraw because its labels follow the language and the stored
        // delay may add a choice. The blocker covers the clearing and the new selection.
        const QSignalBlocker blocker(autoArchive_);
        autoArchive_->clear();
        for (const std::int64_t choice : autoArchiveChoices(days))
            autoArchive_->addItem(autoArchiveLabel(choice), QVariant::fromValue<qint64>(choice));
        autoArchive_->setCurrentIndex(autoArchive_->findData(QVariant::fromValue<qint64>(days)));
    }
    setCheckedQuietly(startAtLogin_, startupEntry_.value_or(false));

    // A read that failed with nothing shown yet says so in its card, in place of its controls.
    const auto failureOf = [](const auto &slot, const std::exception_ptr &error) { return slot ? nullptr : error; };
    // Each showFailure comes before the visibility that depends on it, because panel() is what
    // tells whether a failure is on screen.
    notificationsFailure_->showFailure(failureOf(notifications_, notificationsError_));
    kindsAndReminders_->setVisible(!notificationsFailure_->panel());
    trackingFailure_->showFailure(failureOf(tracking_, trackingError_));
    archiveRow_->setVisible(!trackingFailure_->panel());
    weightsFailure_->showFailure(failureOf(weights_, weightsError_));
    networkFailure_->showFailure(failureOf(network_, networkError_));
    // A card with neither a value nor a failure is still waiting for its first read and stays
    // hidden.
    weightsSection_->setVisible(weights_ || weightsFailure_->panel());
    networkSection_->setVisible(network_ || networkFailure_->panel());

    QPointer<PreferencesTab> self(this);
    // The editor is made once, from the first value. Later values are not passed to it, so a read
    // back after a change, or refreshInPlace, leaves unsaved edits as they are.
    if (weights_ && !weightsEditor_) {
        weightsEditor_ = new ScoreWeightsEditor(*weights_, [self](ScoreWeights w) {
            if (self)
                self->saveWeights(std::move(w));
        });
        weightsHolder_->layout()->addWidget(weightsEditor_);
    }
    if (network_ && !networkEditor_) {
        networkEditor_ = new NetworkSettingsEditor(*network_, [self](NetworkSettings n) {
            if (self)
                self->saveNetwork(std::move(n));
        });
        networkHolder_->layout()->addWidget(networkEditor_);
    }
}

void PreferencesTab::showKinds()
{
    std::vector<std::pair<QString, bool>> shown;
    if (notifications_)
        for (const auto &item : notifications_->items)
            if (notificationKindLabel(item.kind))
                shown.emplace_back(item.kind, item.enabled);
    QStringList kinds;
    for (const auto &entry : shown)
        kinds << entry.first;
    // Order counts: the same kinds in another order are a different list and are built anew. With
    // the same list the rows stay, so the switch a user has just clicked is not destroyed when the
    // cell is read back.
    if (kinds != shownKinds()) {
        // Another set of kinds: new rows, in the engine's order.
        for (auto &entry : kindSwitches_)
            delete entry.second->parentWidget();
        // The entries now hold pointers to deleted switches, so they must go before the new ones
        // are added.
        kindSwitches_.clear();
        for (const auto &[kind, enabled] : shown) {
            auto *control = new kit::ToggleSwitch;
            control->setObjectName(QStringLiteral("kind:") + kind);
            auto *row = switchRow(control);
            text::onLanguageChanged(row, [row, control, kind = kind] {
                row->setTitle(notificationKindLabel(kind).value_or(kind));
                control->setAccessibleName(row->title());
            });
            connect(control, &QAbstractButton::toggled, this,
                    [this, kind = kind, control](bool on) { setKindEnabled(kind, on, control); });
            kindRows_->addWidget(row);
            kindSwitches_.emplace_back(kind, control);
        }
    }
    // Both lists now have the same kinds in the same order, so one index serves them both.
    for (std::size_t i = 0; i < shown.size(); ++i)
        setCheckedQuietly(kindSwitches_[i].second, shown[i].second);
    // The kinds that could not be read, after the others.
    for (auto *row : kindsAndReminders_->findChildren<kit::UnreadableRow *>(Qt::FindDirectChildrenOnly))
        delete row;
    // The old ones were removed just above, so adding these last keeps them below the switches
    // even when the rows were rebuilt. A widget added to this nested layout becomes a child of
    // kindsAndReminders_, which is where the search for the old ones looks.
    if (notifications_)
        for (const kit::ItemReadFailure &failure : notifications_->unreadable)
            kindRows_->addWidget(new kit::UnreadableRow(failure));
}

// The way to the engine for the changes made in this tab; close-to-tray and starting at sign-in do
// not use it. `refetch` is passed on by address, so it must be a cell that outlives the call.
void PreferencesTab::change(QString what, QWidget *control, const cells::ProviderBase &refetch, EngineChange call)
{
    cells::Container *c = &container_;
    std::vector<QAbstractButton *> buttons;
    if (auto *button = qobject_cast<QPushButton *>(control))
        buttons.push_back(button);
    // The cell read again after the change puts what the engine holds into the control.
    runPreferencesChange(container_, {.what = std::move(what), .tab = this, .control = control, .buttons = buttons},
                         {&refetch}, [c, call]() { return call(engine::requireEngineClientForScreen(*c)); });
}

void PreferencesTab::setKindEnabled(const QString &kind, bool enabled, kit::ToggleSwitch *control)
{
    // The lambda takes its own copy of `kind`, because the argument is a reference that may not
    // last as long as the change.
    change(QStringLiteral("switch a notification kind"), control, notificationPreferencesProvider,
           [kind, enabled](api::Client client) { return api::updateNotificationKindEnabled(client, kind, enabled); });
}

void PreferencesTab::editReminderOffsets()
{
    QPointer<PreferencesTab> self(this);
    // Starts from what the row shows: an offset that reminderDays drops is missing from the text
    // too, and so from what is saved.
    const QStringList days = notifications_ ? reminderDays(notifications_->reminderOffsets) : QStringList{};
    kit::TextEntryOptions options{
        .title = text::tx("Rappels avant échéance", "Reminders before deadlines"),
        .initialText = days.join(QStringLiteral(", ")),
        .helpText = text::tx("Nombre de jours avant la date limite, séparés par des virgules (ex. 14, 7, 3, 1).",
                             "Days before the deadline, separated by commas (e.g. 14, 7, 3, 1)."),
        .enterSaves = false,
        .validate = [](const QString &typed) -> std::optional<QString> {
            // The dialog checks with the same parser that reads the answer below, so the two
            // cannot disagree on what is acceptable.
            if (parseReminderOffsets(typed))
                return std::nullopt;
            return text::tx("Seuls des nombres de jours, séparés par des virgules ou des espaces.",
                            "Only numbers of days, separated by commas or spaces.");
        },
        .keep = {.name = QStringLiteral("reminderOffsets")}};
    async::spawn(QStringLiteral("edit the reminder offsets"), [self, options]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const std::optional<QString> typed = co_await kit::askText(self, options);
        // The tab may have gone while the dialog was open; an answer without a value means there
        // is nothing to save.
        if (!self || !typed)
            co_return;
        const auto offsets = parseReminderOffsets(*typed);
        if (!offsets)
            co_return;
        self->change(QStringLiteral("save the reminder offsets"), self->editReminders_, notificationPreferencesProvider,
                     [offsets = *offsets](api::Client client) { return api::updateReminderOffsets(client, offsets); });
    });
}

void PreferencesTab::chooseAutoArchive(int index)
{
    // The days come from the entry's data and not from its place in the list, which can shift when
    // the stored delay adds a choice. An entry without data would read as 0, the value labelled
    // "never".
    const std::int64_t days = autoArchive_->itemData(index).toLongLong();
    change(QStringLiteral("change the archiving delay"), autoArchive_, trackingSettingsProvider,
           [days](api::Client client) { return api::updateAutoArchiveDays(client, days); });
}

void PreferencesTab::setStartAtLogin(bool enabled)
{
    // The start-up entry belongs to the computer and not to the engine, so this goes to
    // runPreferencesChange without a client. The lambda captures the entry object by value, as the
    // change may run after this method has returned.
    const auto entry = container_.read(desktop::startupEntryFactoryProvider)();
    runPreferencesChange(container_,
                         {.what = QStringLiteral("change starting at sign-in"), .tab = this, .control = startAtLogin_},
                         {&startupEntryProvider},
                         [entry, enabled]() { return entry->setStartupEntry(enabled); });
}

void PreferencesTab::saveWeights(ScoreWeights weights)
{
    // weightsEditor_ is set by now, since this runs from the editor's own save callback; its Save
    // button stands for the change.
    change(QStringLiteral("save the score weights"), weightsEditor_->saveButton(), matchingWeightsProvider,
           [weights](api::Client client) { return api::updateScoreWeights(client, weights); });
}

void PreferencesTab::saveNetwork(NetworkSettings settings)
{
    // The settings are what edited() gathered and are sent as one object, fields the user left
    // alone included.
    change(QStringLiteral("save the network settings"), networkEditor_->saveButton(), networkSettingsProvider,
           [settings](api::Client client) { return api::updateNetworkSettings(client, settings); });
}

} // namespace tsy::settings
