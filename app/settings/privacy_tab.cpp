/*
 * Shows the engine's privacy report and lets the user withdraw consents, export or import data,
 * and erase chosen kinds. The view gets two callbacks: build() lays out the sections and ends in
 * showReport(), while later reports go straight to showReport(), which refills the rows inside the
 * existing sections. Withdrawal and erasure do not patch the widgets: they invalidate the report's
 * provider, and the result comes back as a new report. Export and import wait for a file dialog
 * first, so they check that the tab still exists before going on.
 */
#include "settings/privacy_tab.h"

#include "engine_connection/engine_client.h"
#include "kit/format/isolate.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/format/count_text.h"
#include "kit/format/formatters.h"
#include "kit/format/labelled.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "settings/selective_erasure_section.h"
#include "settings/setting_row.h"
#include "settings/settings_tab_layout.h"

#include <QFile>
#include <QLocale>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tsy::settings {

namespace {


QString joined(const QStringList &parts) { return kit::joinLine(parts); }

} // namespace

// The first text names no number, which suits a count of 0: api::importJsonExport() also returns 0
// when the answer holds no count, so no figure is claimed. With 12 saved, the last text reads
// "Import complete: 12 tracked opportunities".
QString importCompleteText(std::int64_t saved)
{
    return kit::countText(saved, {"Import terminé", "Import complete"},
                          {"Import terminé : 1 opportunité suivie", "Import complete: 1 tracked opportunity"},
                          {"Import terminé : %1 opportunités suivies", "Import complete: %1 tracked opportunities"});
}

PrivacyTab::PrivacyTab(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("PrivacyTab"));
    // The update callback ignores the widget it is given, because showReport() reaches the row
    // layouts through members. Sections, buttons and the erasure section therefore stay in place
    // when a new report arrives.
    view_ = new kit::AsyncView(container_, privacyReportProvider, [this](const PrivacyReport &r) { return build(r); },
                               {.update = [this](QWidget *, const PrivacyReport &r) { showReport(r); }});
    kit::layout::Column{kit::layout::Grow{view_, 1}}.attachTo(this);
    // Rows hold finished text with dates and sizes already formatted, so a language change has to
    // rebuild them from the kept report. Until build() has run there are no rows to rebuild, hence
    // the test.
    text::onLanguageChanged(this, [this] {
        if (report_ && stored_)
            showReport(*report_);
    });
}

// Creates the sections with empty bodies and keeps their layouts in members. The order matters:
// showReport() writes into storedItems_, disclosureRows_ and consentRows_, so it can run only
// after all three exist.
QWidget *PrivacyTab::build(const PrivacyReport &report)
{
    using namespace kit::layout;

    // 1. Stored data.
    auto *storedBody = new QWidget;
    storedItems_ = new kit::FlowLayout(storedBody, kit::Spacing::section, kit::Spacing::item);
    storedItems_->setContentsMargins(0, 0, 0, 0);
    auto *stored = settingsSection(storedBody);
    stored->setObjectName(QStringLiteral("storedData"));
    stored_ = stored;

    // 2. Disclosures.
    auto *disclosuresBody = new QWidget;
    disclosureRows_ = Column{}.spacing(Gap::section).attachTo(disclosuresBody);
    auto *disclosures = settingsSection(disclosuresBody);
    disclosures->setObjectName(QStringLiteral("disclosures"));
    disclosures_ = disclosures;

    // 3. Consents.
    auto *consentsBody = new QWidget;
    consentRows_ = Column{}.spacing(Gap::section).attachTo(consentsBody);
    auto *consents = settingsSection(consentsBody);
    consents->setObjectName(QStringLiteral("consents"));
    consents_ = consents;

    // 4. Portability.
    export_ = kit::makeButton(kit::ButtonWeight::primary);
    export_->setObjectName(QStringLiteral("exportPersonalData"));
    import_ = kit::makeButton(kit::ButtonWeight::secondary);
    import_->setObjectName(QStringLiteral("importJsonExport"));
    // One handler serves both buttons, which sit in the same row. The icons are made with a fixed
    // colour, so a theme change needs new ones; the primary button takes onPrimary to stand out on
    // its fill.
    kit::onThemeChanged(export_, [this] {
        const auto &scheme = kit::currentTheme().scheme;
        export_->setIcon(kit::glyphIcon(kit::icons::download, 18, scheme.onPrimary));
        import_->setIcon(kit::glyphIcon(kit::icons::fileUpload, 18, scheme.primary));
    });
    connect(export_, &QPushButton::clicked, this, &PrivacyTab::exportPersonalData);
    connect(import_, &QPushButton::clicked, this, &PrivacyTab::importJsonExport);
    auto *portabilityBody = new QWidget;
    Row{export_, import_, Stretch{}}.spacing(Gap::field).attachTo(portabilityBody);
    auto *portability = settingsSection(portabilityBody);

    // 5. Selective erasure: its hook reads the report again.
    QPointer<cells::Container> guard(&container_);
    // The hook holds the container and not the tab, so it does not depend on the tab being there
    // when an erasure ends. The guarded pointer covers the container being gone as well.
    erasure_ = new SelectiveErasureSection(container_, [guard] {
        if (guard)
            guard->invalidate(privacyReportProvider);
    });

    auto *content = settingsTabLayout({stored, disclosures, consents, portability, erasure_});
    // Registered on the content and not on the tab, since the captured sections live inside it.
    // Only fixed titles and button texts are set here; the rows are translated by showReport().
    text::onLanguageChanged(content, [=, this] {
        stored->setTitle(text::tx("Données stockées", "Stored data"));
        stored->setSubtitle(text::tx("Tout est chiffré dans la base locale de ce profil.",
                                     "Everything is encrypted in this profile's local database."));
        disclosures->setTitle(text::tx("Données envoyées à des tiers", "Data sent to third parties"));
        consents->setTitle(text::tx("Consentements", "Consents"));
        portability->setTitle(text::tx("Portabilité", "Portability"));
        portability->setSubtitle(text::tx("Archive ZIP lisible (JSON + fichiers) de toutes vos données, ou réimport "
                                          "d'un export JSON.",
                                          "Readable ZIP archive (JSON + files) of all your data, or re-import of a "
                                          "JSON export."));
        export_->setText(text::tx("Exporter toutes mes données", "Export all my data"));
        import_->setText(text::tx("Importer un export JSON", "Import a JSON export"));
    });
    showReport(report);
    return content;
}

// Rebuilds the rows of the three report sections from scratch, for a first report, a newer one or
// a change of language. Widgets inside these rows must not be kept across calls.
void PrivacyTab::showReport(const PrivacyReport &report)
{
    // On a language change the argument is the kept report itself, so this assigns it to itself,
    // which leaves it intact. Resetting report_ beforehand would destroy the argument before it is
    // read.
    report_ = report;
    const text::AppLocalizations l = text::current();

    // Stored data: each count, then the encrypted documents' size.
    kit::layout::clearLayout(storedItems_);
    const auto &counts = storedDataCounts();
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Index i means the same entry in both lists: counts[2] belongs to "skills". A report with
        // fewer counts, such as a default one, shows 0 for the rest.
        const std::int64_t count = i < report.counts.size() ? report.counts[i] : 0;
        // The number follows the language of the app and not that of the system: 12345 reads
        // "12,345" in English.
        storedItems_->addWidget(
            text::plainLabel(kit::labelled(l, {counts[i].fr, counts[i].en}, QLocale(kit::localeTagOf(l)).toString(qlonglong(count)))));
    }
    storedItems_->addWidget(
        text::plainLabel(kit::labelled(l, {"Documents chiffrés", "Encrypted documents"}, kit::formatByteSize(l, report.vaultBytes))));

    // Disclosures, the no-disclosure text only when there is none, the telemetry line last.
    kit::layout::clearLayout(disclosureRows_);
    // The list holds unreadable items too, so a disclosure that could not be read still prevents
    // the claim that nothing was sent.
    if (report.disclosures.empty()) {
        auto *none = kit::styledLabel(text::tx("Aucune donnée personnelle n'a été envoyée à un tiers.",
                                               "No personal data has been sent to a third party."),
                                      &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        none->setObjectName(QStringLiteral("noDisclosure"));
        none->setWordWrap(true);
        disclosureRows_->addWidget(none);
    }
    kit::eachRow(disclosureRows_, report.disclosures, [&](const Disclosure &d, int) {
        auto *row = new SettingRow({.icon = kit::icons::send});
        row->setTitle(kit::joinLine({d.recipient, d.dataCategory}, QStringLiteral(" — ")));
        row->setText(joined({kit::formatDateTime(l, d.disclosedAt), kit::formatByteSize(l, d.byteCount)}));
        disclosureRows_->addWidget(row);
    });
    // Clearing the layout removed this line too, so it is made again each time, after the
    // disclosures, to stay last.
    auto *telemetry = new SettingRow({.icon = kit::icons::verifiedUser, .iconRole = &kit::ColorScheme::primary});
    telemetry->setObjectName(QStringLiteral("noTelemetry"));
    telemetry->setTitle(text::tx("Aucune télémétrie : Tessaryn n'envoie aucune statistique d'utilisation.",
                                 "No telemetry: Tessaryn sends no usage statistics."));
    disclosureRows_->addWidget(telemetry);

    // Consents.
    kit::layout::clearLayout(consentRows_);
    kit::eachRow(consentRows_, report.consents, [&](const Consent &c, int) {
        // Stays null for a consent that cannot be withdrawn, and the row then has no trailing
        // button.
        QPushButton *withdraw = nullptr;
        if (c.withdrawable()) {
            withdraw = kit::makeButton(kit::ButtonWeight::text);
            // withdrawButton() finds the button by this exact name, so the prefix must match in
            // both places.
            withdraw->setObjectName(QStringLiteral("withdraw:") + c.id);
            withdraw->setText(text::tx("Retirer", "Withdraw"));
            // Several rows can show the same "Withdraw", so the accessible name adds the purpose
            // to tell them apart for a screen reader.
            withdraw->setAccessibleName(kit::labelled({"Retirer", "Withdraw"}, consentPurposeLabel(c.purpose)));
            // The consent is captured by copy, because the report it came from may be replaced
            // before the click. The local button hides the method of the same name, hence the
            // explicit this.
            connect(withdraw, &QPushButton::clicked, this, [this, c, withdraw] { this->withdraw(c, withdraw); });
        }
        auto *row = new SettingRow({.icon = c.granted ? kit::icons::checkCircle : kit::icons::block,
                                    .iconRole = c.granted ? &kit::ColorScheme::primary : &kit::ColorScheme::onSurfaceVariant,
                                    .trailing = withdraw});
        row->setObjectName(QStringLiteral("consent:") + c.id);
        // The icon and its colour carry the granted state, so it needs words for those who cannot
        // see it.
        row->icon()->setAccessibleName(c.granted ? text::tx("Accordé", "Granted") : text::tx("Non accordé", "Not granted"));
        row->setTitle(consentPurposeLabel(c.purpose));
        QStringList parts;
        if (c.target)
            parts << *c.target;
        parts << kit::formatDateTime(l, c.grantedAt);
        // A withdrawn consent keeps its grant date and gets the withdrawal date after it, so the
        // row tells both.
        if (c.revokedAt)
            parts << text::tx("retiré le ", "withdrawn on ") + kit::formatDateTime(l, c.revokedAt);
        row->setText(joined(parts));
        consentRows_->addWidget(row);
    });
}

// Gives null before the first report has been built, for an unknown id, and for a consent whose
// row has no button.
QPushButton *PrivacyTab::withdrawButton(const QString &consentId) const
{
    // Through the layout: rows being replaced leave it at once.
    for (int i = 0; consentRows_ && i < consentRows_->count(); ++i)
        if (QWidget *row = consentRows_->itemAt(i)->widget())
            if (auto *button = row->findChild<QPushButton *>(QStringLiteral("withdraw:") + consentId))
                return button;
    return nullptr;
}

// Sends the withdrawal and has the report read again. The new report rebuilds the rows, so the
// pressed button is replaced and not updated. Only the id is copied into the call, which needs
// nothing else of the consent.
void PrivacyTab::withdraw(const Consent &consent, QPushButton *button)
{
    cells::Container *c = &container_;
    // A refusal is told: a right the user exercised must never fail unseen.
    kit::runScreenAction(button, container_,
                         {.what = QStringLiteral("withdraw a consent"), .buttons = {button}, .snackbarHost = this,
                          .invalidate = {&privacyReportProvider}},
                         [c, id = consent.id]() { return api::deleteConsent(engine::requireEngineClientForScreen(*c), id); });
}

// Asks for a path first and starts the export only once there is one, so a cancelled dialog costs
// the engine nothing.
void PrivacyTab::exportPersonalData()
{
    // The tab may be closed while the dialog is open, so the coroutine holds a guarded pointer and
    // tests it again after the wait.
    QPointer<PrivacyTab> self(this);
    async::spawn(QStringLiteral("export the personal data"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The same name in both languages.
        auto asked = kit::askSavePath(self->container_, self, QStringLiteral("tessaryn-mes-donnees.zip"));
        const std::optional<QString> path = co_await std::move(asked);
        if (!self || !path)
            co_return;
        cells::Container *c = &self->container_;
        kit::ScreenAction action{.what = QStringLiteral("export the personal data"), .buttons = {self->export_},
                                 .snackbarHost = self};
        // A function and not a fixed string, so the text is looked up in the language in force
        // when it is asked for.
        action.successText = [] { return text::tx("Export enregistré", "Export saved"); };
        action.length = kit::ActionLength::lengthy;
        // The work captures the container and a copy of the path, not the tab, so it uses no tab
        // member while the archive is on its way.
        kit::runScreenAction(self->export_, *c, std::move(action), [c, path = *path]() -> QCoro::Task<> {
            // Nothing is written unless the whole archive came.
            const QByteArray archive = co_await api::exportPersonalData(engine::requireEngineClientForScreen(*c));
            kit::writeFileOrThrow(path, archive);
        });
    });
}

// Follows the same course as exportPersonalData(): dialog, second check of the tab, then the
// action. The chosen file is not opened before the action runs.
void PrivacyTab::importJsonExport()
{
    QPointer<PrivacyTab> self(this);
    async::spawn(QStringLiteral("import a JSON export"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        kit::FileDialogRequest request;
        request.title = text::tx("Importer un export JSON", "Import a JSON export");
        request.nameFilter = QStringLiteral("JSON (*.json)");
        // The dialog function comes from a provider, so the container decides which dialog opens.
        auto asked = self->container_.read(kit::fileDialogProvider)(self, request);
        const std::optional<QString> path = co_await std::move(asked);
        if (!self || !path)
            co_return;
        cells::Container *c = &self->container_;
        // The message is set up before the count is known, so the two closures share this number:
        // the work stores the engine's count and successText reads it afterwards. An answer of 3
        // makes the message importCompleteText(3).
        auto saved = std::make_shared<std::int64_t>(0);
        kit::ScreenAction action{.what = QStringLiteral("import a JSON export"), .buttons = {self->import_},
                                 .snackbarHost = self};
        action.successText = [saved] { return importCompleteText(*saved); };
        action.length = kit::ActionLength::lengthy;
        kit::runScreenAction(self->import_, *c, std::move(action), [c, path = *path, saved]() -> QCoro::Task<> {
            QFile file(path);
            // A file that cannot be opened ends the action here, before anything is sent, with the
            // system's reason in the message.
            if (!file.open(QIODevice::ReadOnly))
                throw kit::labelled({"Le fichier n’a pas pu être lu", "The file could not be read"}, file.errorString());
            // The whole file is read into memory and closed before the upload, so it is not held
            // open while the engine answers. Only its base name goes along, without the folders.
            const QByteArray bytes = file.readAll();
            file.close();
            *saved = co_await api::importJsonExport(engine::requireEngineClientForScreen(*c), bytes,
                                                    QFileInfo(path).fileName());
        });
    });
}

} // namespace tsy::settings
