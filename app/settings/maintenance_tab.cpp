/*
 * Builds a settings page from a storage report and three tools, and runs the work behind their
 * buttons. The report comes from storageUsageProvider through an AsyncView, which calls
 * storageRows to draw it. The integrity check, the optimisation and the log export end in
 * runMaintenanceAction, which hands one engine call to runSettingsChange and has the report read
 * again after a success. A call reports trouble by throwing, so the integrity check turns an
 * answer with problems into an exception after filling the notice.
 */
#include "settings/maintenance_tab.h"

#include "engine_connection/engine_client.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "settings/setting_row.h"
#include "settings/settings_change.h"
#include "settings/settings_tab_layout.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tsy::settings {

namespace {

constexpr int kStorageLabelWidth = 220;

} // namespace

// Wraps runSettingsChange with what the tools share: the storage report as the cell to read again,
// and the engine client passed to `call`. The result is that of runSettingsChange, passed on as it
// is.
bool runMaintenanceAction(QWidget *tab, cells::Container &container, QWidget *control, QString what,
                          std::function<QString()> successText, EngineCall call)
{
    cells::Container *c = &container;
    std::vector<QAbstractButton *> buttons;
    // The control is listed as a button only if it is one; for another widget the list stays empty
    // and the control is still passed on as `control`.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        buttons.push_back(button);
    return runSettingsChange(container,
                             {.what = std::move(what), .tab = tab, .control = control, .buttons = buttons,
                              .successText = std::move(successText), .invalidate = {&storageUsageProvider}},
                             [c, call]() { return call(engine::requireEngineClientForScreen(*c)); });
}

MaintenanceTab::MaintenanceTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("MaintenanceTab"));
    using namespace kit::layout;

    // Storage used: a failed report is shown inside this section only, with Retry; the tools
    // below stay usable.
    storage_ = new kit::AsyncView(container_, storageUsageProvider,
                                  [this](const StorageUsage &usage) { return storageRows(usage); });
    auto *storage = settingsSection(storage_);
    storage->setObjectName(QStringLiteral("storageUsed"));

    // Tools.
    const auto toolButton = [](const char *name) {
        auto *button = kit::makeButton(kit::ButtonWeight::secondary);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    integrity_ = toolButton("runIntegrityCheck");
    optimize_ = toolButton("runOptimize");
    exportLogs_ = toolButton("exportLogs");
    auto *integrityRow = new SettingRow({.trailing = integrity_});
    auto *optimizeRow = new SettingRow({.trailing = optimize_});
    auto *logsRow = new SettingRow({.trailing = exportLogs_});
    // The notice sits between the integrity row and the optimise row and starts hidden;
    // checkIntegrity shows, hides and fills it.
    problems_ = new kit::WarningNotice(QString());
    problems_->setObjectName(QStringLiteral("integrityProblems"));
    problems_->hide();
    auto *toolsBody = new QWidget;
    Column{integrityRow, problems_, optimizeRow, logsRow}.spacing(Gap::section).attachTo(toolsBody);
    auto *tools = settingsSection(toolsBody);

    connect(integrity_, &QPushButton::clicked, this, &MaintenanceTab::checkIntegrity);
    connect(optimize_, &QPushButton::clicked, this, [this] {
        runMaintenanceAction(this, container_, optimize_, QStringLiteral("optimise the database"),
                             [] { return text::tx("Base optimisée", "Database optimised"); },
                             [](std::shared_ptr<engine::EngineClient> client) { return optimizeDatabase(client); });
    });
    connect(exportLogs_, &QPushButton::clicked, this, &MaintenanceTab::exportLogs);

    Column{settingsTabLayout({storage, tools})}.attachTo(this);
    text::onLanguageChanged(this, [=, this] {
        storage->setTitle(text::tx("Espace utilisé", "Storage used"));
        tools->setTitle(text::tx("Outils", "Tools"));
        integrityRow->setTitle(text::tx("Contrôle d'intégrité", "Integrity check"));
        integrityRow->setText(text::tx("Vérifie la base, les clés étrangères et l'index de recherche.",
                                       "Checks the database, the foreign keys and the search index."));
        optimizeRow->setTitle(text::tx("Optimiser la base", "Optimise the database"));
        optimizeRow->setText(text::tx("Compacte la base et optimise l'index de recherche.",
                                      "Compacts the database and optimises the search index."));
        logsRow->setTitle(text::tx("Journaux techniques", "Technical logs"));
        logsRow->setText(text::tx("Exporte les journaux expurgés (sans courriel, jeton ni clé) pour l'assistance.",
                                  "Exports redacted logs (no e-mails, tokens or keys) for support."));
        integrity_->setText(text::tx("Lancer", "Run"));
        optimize_->setText(text::tx("Lancer", "Run"));
        exportLogs_->setText(text::tx("Exporter", "Export"));
        // The accessible names copy the row titles, so these lines must follow the setTitle calls.
        // Two of the buttons read "Run", and the title is what tells them apart for a screen
        // reader.
        integrity_->setAccessibleName(integrityRow->title());
        optimize_->setAccessibleName(optimizeRow->title());
        exportLogs_->setAccessibleName(logsRow->title());
    });
}

// Turns one report into a fresh widget with four rows. The rows copy what they need from `usage`,
// so none of them depends on the report after this returns.
QWidget *MaintenanceTab::storageRows(const StorageUsage &usage)
{
    auto *rows = new QWidget;
    auto *column = kit::layout::Column{}.spacing(kit::layout::Gap::item).attachTo(rows);
    // A value is a function of the language, so that sizes follow it ("1,0 Ko", "1.0 KB").
    const auto add = [column](const char *fr, const char *en, std::function<QString(const text::AppLocalizations &)> value) {
        auto *line = new QWidget;
        auto *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        label->setFixedWidth(kStorageLabelWidth);
        // The handler keeps the two pointers and not copies of the texts, so `add` may be given
        // string literals only.
        text::onLanguageChanged(label, [label, fr, en] { label->setText(text::tx(fr, en)); });
        auto *shown = text::plainLabel();
        shown->setObjectName(QStringLiteral("storageValue"));
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        shown->setWordWrap(true);
        text::onLanguageChanged(shown, [shown, value] { text::setPlainText(shown, value(text::current())); });
        kit::layout::Row{label, kit::layout::Grow{shown, 1}}.spacing(kit::layout::Gap::field).attachTo(line);
        column->addWidget(line);
    };
    // Gives back a formatter that holds the byte count by value, since `value` is run again at a
    // change of language, long after this method has returned.
    const auto size = [](std::int64_t bytes) {
        return [bytes](const text::AppLocalizations &l) { return kit::formatByteSize(l, bytes); };
    };
    add("Base de données", "Database", size(usage.databaseBytes));
    add("Documents chiffrés", "Encrypted documents", size(usage.vaultBytes));
    add("Sauvegardes", "Backups", size(usage.backupsBytes));
    add("Dossier des données", "Data folder", [dir = usage.dataDir](const text::AppLocalizations &) { return dir; });
    return rows;
}

QStringList MaintenanceTab::storageValues() const
{
    QStringList values;
    if (storage_->shown() != kit::AsyncView::Shown::Data || !storage_->content())
        return values;
    for (auto *label : storage_->content()->findChildren<QLabel *>(QStringLiteral("storageValue")))
        values << label->text();
    return values;
}

void MaintenanceTab::checkIntegrity()
{
    // The check may outlast the tab, so its task reaches the tab only through this pointer, which
    // becomes null when the tab is destroyed.
    QPointer<MaintenanceTab> self(this);
    // The engine's answer decides: problems it found are shown, never "No problems found".
    runMaintenanceAction(this, container_, integrity_, QStringLiteral("check the integrity"),
                         [] { return text::tx("Aucun problème détecté", "No problems found"); },
                         [self](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                             // The qualified name picks the engine call; inside this class the
                             // plain name would find the member function, which takes no client.
                             const CheckOutcome outcome = co_await settings::checkIntegrity(client);
                             if (!self)
                                 co_return;
                             // Sound means the status "ok" and no problem. An answer of "ok" with
                             // one problem, or an empty status with none, therefore shows the
                             // notice; a sound answer hides what an earlier check left there.
                             self->problems_->setVisible(!outcome.sound());
                             if (outcome.sound())
                                 co_return;
                             self->problems_->setText(text::tx("Problèmes détectés :\n", "Problems found:\n")
                                                      + checkProblemLines(outcome).join(QLatin1Char('\n')));
                             // Throwing the text makes the action a failure; without it the
                             // success text would be shown over the problems just listed. The
                             // storage report is then not read again either.
                             throw text::tx("Le contrôle d'intégrité a détecté des problèmes.",
                                            "The integrity check found problems.");
                         });
}

void MaintenanceTab::exportLogs()
{
    QPointer<MaintenanceTab> self(this);
    async::spawn(QStringLiteral("export the logs"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The same name in both languages; a cancelled dialog asks nothing of the engine.
        auto asked = kit::askSavePath(self->container_, self, QStringLiteral("tessaryn-logs.zip"));
        const std::optional<QString> path = co_await std::move(asked);
        // The tab can go while the dialog is open, so the pointer is tested again after the wait,
        // before container_ or the button is touched.
        if (!self || !path)
            co_return;
        // This starts the export and does not wait for it. The path is copied into the lambda
        // because the coroutine that asked for it ends right after this call.
        runMaintenanceAction(self, self->container_, self->exportLogs_, QStringLiteral("export the logs"),
                             [] { return text::tx("Journaux exportés", "Logs exported"); },
                             [path = *path](std::shared_ptr<engine::EngineClient> client) -> QCoro::Task<> {
                                 // Nothing is written unless the whole archive came.
                                 const QByteArray archive = co_await fetchLogs(client);
                                 kit::writeFileOrThrow(path, archive);
                             });
    });
}

} // namespace tsy::settings
