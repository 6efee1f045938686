/*
 * Shows the engine's local AI status and turns presses into engine requests. The view follows
 * localAiStatusProvider and hands a status to build, which keeps a copy, passes its jobs to
 * ModelJobs and makes the rows and catalogue cards anew. Between two statuses, job changes reach
 * the existing cards through the changed signal. Selecting and deleting name the provider for
 * invalidation, so their outcome comes back through build, while a download stores the job the
 * engine returns. Actions can outlive the panel, so their coroutines hold it through a QPointer or
 * do without it.
 */
#include "ai/local_ai_engine_panel.h"

#include "ai/builtin_cloud_ai_card.h"
#include "ai/local_runtime_status_card.h"
#include "ai/model_catalog_card.h"
#include "ai/model_jobs.h"
#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tsy::ai {

namespace {

// A missing value keeps its unit, "— GB" in English and "— Go" in French, so that unknown is not
// taken for zero.
QString gigabytes(const text::AppLocalizations &l, const std::optional<double> &value)
{
    return (value ? kit::formatNumber(l, *value) : QStringLiteral("—")) + l.pick(" Go", " GB");
}

} // namespace

// jobs_ is made in the initializer list because build uses it, and the view made further down may
// call build while it is still being constructed.
LocalAiEnginePanel::LocalAiEnginePanel(cells::Container &container, std::chrono::milliseconds pollInterval, QWidget *parent)
    : kit::SectionCard({.title = QStringLiteral(" "),
                        .child = aiCardBody(QStringLiteral("localAiEngineBody")),
                        .trailing = kit::makeIconButton(QStringLiteral("localAiRefresh"), kit::icons::refresh,
                                                        [] { return text::tx("Actualiser", "Refresh"); })},
                       parent),
      container_(container), jobs_(new ModelJobs(container, pollInterval, this))
{
    setObjectName(QStringLiteral("localAiEnginePanel"));
    refresh_ = findChild<kit::IconButton *>(QStringLiteral("localAiRefresh"));
    // Refreshing asks for nothing directly: the status is marked stale, and the view that follows
    // the provider shows what comes next.
    connect(refresh_, &QAbstractButton::clicked, this, [this] { container_.invalidate(localAiStatusProvider); });
    // Cards are updated in place, without a rebuild. Each one is handed the current answer for its
    // model name, whichever job changed.
    connect(jobs_, &ModelJobs::changed, this, [this] {
        for (ModelCatalogCard *card : catalogCards())
            card->setJob(jobs_->job(card->entry().name));
    });
    // Only "completed" brings a message here; a job that ends in another state passes without one.
    connect(jobs_, &ModelJobs::jobEnded, this, [this](const QString &model, const QString &state) {
        if (state == QLatin1String("completed"))
            kit::showMessageSnackbar(this, text::tx("Le modèle %1 a été installé avec succès.", "Model %1 was successfully installed.")
                                               .arg(model));
    });
    // Made in the card's body, where it stays (the builder may run at once, inside it).
    QWidget *body = findChild<QWidget *>(QStringLiteral("localAiEngineBody"));
    view_ = new kit::AsyncView(
        container_, localAiStatusProvider, [this](const LocalAiStatus &s, QWidget *view) { return build(s, view); }, {}, body);
    body->layout()->addWidget(view_);
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Moteur d'IA locale (Ollama)", "Local AI Engine (Ollama)"));
        setSubtitle(text::tx("Exécutez des modèles d'IA directement sur votre ordinateur, 100 % hors ligne et sans coût.",
                             "Run AI models directly on your computer, 100% offline with zero cost."));
    });
}

// Made in the view that shows it, where it stays.
QWidget *LocalAiEnginePanel::build(const LocalAiStatus &status, QWidget *parent)
{
    // The copy must be made first: showSelected, the radio presses and the language callback below
    // read status_, and the last two run long after the parameter's reference can be relied on.
    status_ = status;
    // Comes before the catalogue cards are made, since each takes its first job from jobs_.
    jobs_->takeStatusJobs(status.jobs);
    auto *body = new QWidget(parent);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins({});
    column->setSpacing(kit::Spacing::field);
    column->addWidget(new LocalRuntimeStatusCard(container_, status.runtime, status.version, status.installUrl));
    QLabel *ram = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface);
    ram->setObjectName(QStringLiteral("localAiRam"));
    QLabel *disk = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface);
    disk->setObjectName(QStringLiteral("localAiDisk"));
    ram->setWordWrap(false);
    disk->setWordWrap(false);
    column->addLayout(kit::layout::Row{ram, disk, kit::layout::Stretch{}}.spacing(kit::layout::Gap::section).build());

    QLabel *installedHeading = nullptr;
    QList<QPair<kit::ListRow *, QString>> installedRows;
    // Owned by body, so the group goes away with the rows it serves and the QPointer turns null by
    // itself. It is made even when no model is installed, and is then empty.
    radios_ = new QButtonGroup(body);
    // Unreadable entries are enough to show the section: no readable name and two unreadable
    // entries still give the heading, two placeholder rows and the divider.
    if (!status.installed.isEmpty() || status.unreadableInstalled > 0) {
        installedHeading = kit::styledLabel({}, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface);
        kit::markHeading(installedHeading);
        column->addWidget(installedHeading);
        for (const QString &name : status.installed) {
            auto *radio = new QRadioButton;
            // The model name is part of the object name, here and on the delete button, because
            // modelRadio and deleteButton find them by it.
            radio->setObjectName(QStringLiteral("localModelRadio:") + name);
            // More than a label for screen readers: showSelected compares this text with the
            // selected model, so it must stay the exact model name.
            radio->setAccessibleName(name);
            radios_->addButton(radio);
            auto *remove = new kit::IconButton(kit::icons::remove, QString());
            remove->setObjectName(QStringLiteral("localModelDelete:") + name);
            remove->setRole(&kit::ColorScheme::error);
            // Deleting is offered only while the runtime runs; the radio has no such condition.
            remove->setEnabled(status.running());
            auto *row = new kit::ListRow({.leading = radio, .title = name, .trailing = {remove}});
            column->addWidget(row);
            installedRows.append({row, name});
            // clicked comes from a press and not from setChecked, so showSelected can move the
            // mark without sending a request. Pressing the model already in use sends nothing;
            // with no model selected, the comparison is unequal and the press goes through.
            connect(radio, &QAbstractButton::clicked, this, [this, name] {
                if (!status_ || status_->selectedModel != name)
                    selectLocalModel(name);
            });
            connect(remove, &QAbstractButton::clicked, this, [this, name] { deleteLocalModel(name); });
        }
        for (std::size_t i = 0; i < status.unreadableInstalled; ++i)
            column->addWidget(new kit::UnreadableRow({QStringLiteral("an installed model")}));
        column->addWidget(aiDivider());
    }
    QLabel *catalogHeading = kit::styledLabel({}, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface);
    kit::markHeading(catalogHeading);
    column->addWidget(catalogHeading);
    // The callbacks capture the entry by value, because they run at a later press, when the status
    // being walked here may be gone.
    kit::addRows(column, status.catalog, [&](const CatalogModel &entry) {
        return new ModelCatalogCard(
            entry, jobs_->job(entry.name), status.running(), [this, entry] { pullLocalModel(entry); },
            [this](const ModelJob &job) { cancelModelJob(job); });
    });
    // Needs the radios in their group and status_ set, so it follows both.
    showSelected();

    // Tied to body rather than to the panel, because the captured labels and rows belong to body
    // and are replaced with it at the next build.
    text::onLanguageChanged(body, [this, ram, disk, installedHeading, installedRows, catalogHeading] {
        const text::AppLocalizations l = text::current();
        const LocalAiStatus &s = *status_;
        ram->setText(l.pick("RAM : ", "RAM: ") + gigabytes(l, s.ramGb));
        disk->setText(l.pick("Disque libre : ", "Free disk: ") + gigabytes(l, s.freeDiskGb));
        if (installedHeading)
            installedHeading->setText(l.pick("Modèles installés", "Installed models"));
        for (const auto &[row, name] : installedRows) {
            // With no selected model the comparison is false for each row, so none is marked
            // active.
            row->setSubtitle(s.selectedModel == name ? l.pick("Actif", "Active") : QString());
            if (auto *remove = row->findChild<kit::IconButton *>())
                remove->setName(l.pick("Supprimer « %1 »", "Delete '%1'").arg(name));
        }
        catalogHeading->setText(l.pick("Catalogue des modèles recommandés", "Recommended model catalog"));
    });
    return body;
}

// Makes the radios agree with status_. If the engine has model A in use and a press on B is
// refused, B is checked at that moment; this checks A again and clears B.
void LocalAiEnginePanel::showSelected()
{
    // An action may end when no body stands, and there is then nothing to mark.
    if (!radios_ || !status_)
        return;
    // The engine's choice, or none: a press that the engine refused does not stay shown.
    radios_->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, hence the switch around
    // this loop; without it, "no model selected" could not be shown. A selected name that is not
    // among the installed rows also leaves them all unchecked.
    for (QAbstractButton *radio : radios_->buttons())
        radio->setChecked(status_->selectedModel && radio->accessibleName() == *status_->selectedModel);
    // Turned back on so that the next press again clears the other radios.
    radios_->setExclusive(true);
}

// Looked up on demand instead of kept, since build makes a new card for each status; null while no
// status has been built. The lookups below follow the same rule.
LocalRuntimeStatusCard *LocalAiEnginePanel::runtimeCard() const { return view_->findChild<LocalRuntimeStatusCard *>(); }

QList<ModelCatalogCard *> LocalAiEnginePanel::catalogCards() const { return view_->findChildren<ModelCatalogCard *>(); }

// Matches the whole name exactly and gives null for a model that has no card, such as one whose
// catalogue entry could not be read.
ModelCatalogCard *LocalAiEnginePanel::catalogCard(const QString &name) const
{
    for (ModelCatalogCard *card : catalogCards())
        if (card->entry().name == name)
            return card;
    return nullptr;
}

QRadioButton *LocalAiEnginePanel::modelRadio(const QString &name) const
{
    return view_->findChild<QRadioButton *>(QStringLiteral("localModelRadio:") + name);
}

kit::IconButton *LocalAiEnginePanel::deleteButton(const QString &name) const
{
    return view_->findChild<kit::IconButton *>(QStringLiteral("localModelDelete:") + name);
}

// The press has already moved the radio before the engine answers. The `.always` step therefore
// redraws from status_, and the built-in AI's status is invalidated along with the local one.
void LocalAiEnginePanel::selectLocalModel(std::optional<QString> name)
{
    cells::Container *c = &container_;
    QPointer<LocalAiEnginePanel> self(this);
    kit::runScreenAction(this, container_,
                         {.what = QStringLiteral("select a local model"),
                          .invalidate = {&localAiStatusProvider, &builtinAiStatusProvider},
                          .always = [self] {
                              if (self)
                                  self->showSelected();
                          }},
                         [c, name]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*c);
                             co_await updateLocalSelectedModel(client, name);
                         });
}

// The question is asked before the screen action starts, unlike in pullLocalModel, so repeating
// the action repeats the request and not the question. A separate coroutine is needed to wait for
// the dialog.
void LocalAiEnginePanel::deleteLocalModel(QString name)
{
    QPointer<LocalAiEnginePanel> self(this);
    async::spawn(QStringLiteral("delete a local model"), [self, name]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const text::AppLocalizations l = text::current();
        const bool confirmed = co_await kit::confirmAction(
            self, l.pick(QStringLiteral("Supprimer le modèle %1 ?"), QStringLiteral("Delete model %1?")).arg(name),
            l.pick("Cette action supprimera le modèle de votre disque local.", "This will delete the local model from your disk."),
            l.pick("Supprimer", "Delete"), {.destructive = true});
        // The panel may have been destroyed while the dialog was open, so it is checked again
        // before container_ is reached through it.
        if (!self || !confirmed)
            co_return;
        cells::Container *c = &self->container_;
        kit::runScreenAction(self, *c, {.what = QStringLiteral("delete a local model"), .invalidate = {&localAiStatusProvider}},
                             [c, name]() -> QCoro::Task<> {
                                 auto client = engine::requireEngineClientForScreen(*c);
                                 // Without `ai::` the name would resolve to this class's own
                                 // method, which hides the free function.
                                 co_await ai::deleteLocalModel(client, name);
                             });
    });
}

// Asks first, naming the licence and, if known, the size, then requests the download. No provider
// is invalidated: the returned job goes to ModelJobs, which reports progress from there.
void LocalAiEnginePanel::pullLocalModel(CatalogModel entry)
{
    cells::Container *c = &container_;
    QPointer<LocalAiEnginePanel> self(this);
    // The confirmation is part of the action: the connection dialog's Retry asks again.
    kit::runScreenAction(this, container_, {.what = QStringLiteral("download a local model"), .length = kit::ActionLength::lengthy}, [c, self, entry]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const text::AppLocalizations l = text::current();
        // Size and licence go in through one arg call, which fills both places in a single pass,
        // so a "%1" inside the licence text would stay as it is. A size shown as 4.7 under MIT
        // reads "(~4.7 GB)? License: MIT."
        const QString question =
            entry.sizeGb ? l.pick(QStringLiteral("Voulez-vous télécharger ce modèle d'environ %1 Go ? Licence : %2."),
                                  QStringLiteral("Do you want to download this model (~%1 GB)? License: %2."))
                               .arg(kit::formatNumber(l, *entry.sizeGb), entry.licence)
                         : l.pick(QStringLiteral("Voulez-vous télécharger ce modèle ? Licence : %1."),
                                  QStringLiteral("Do you want to download this model? License: %1."))
                               .arg(entry.licence);
        const bool confirmed = co_await kit::confirmAction(self, l.pick("Télécharger ", "Download ") + entry.name, question,
                                                           l.pick("Télécharger", "Download"));
        if (!self || !confirmed)
            co_return;
        auto client = engine::requireEngineClientForScreen(*c);
        ModelJob job = co_await createModelPull(client, entry.name);
        // By now the engine has accepted the request; if the panel is gone, just the returned job
        // is dropped.
        if (!self)
            co_return;
        // Stored under the catalogue name, not job.model, because the cards look their job up by
        // that name.
        self->jobs_->store(entry.name, std::move(job));
    });
}

// Only the job's id is carried into the coroutine, so the action does not depend on the panel or
// on the job's later state.
void LocalAiEnginePanel::cancelModelJob(ModelJob job)
{
    cells::Container *c = &container_;
    // Nothing changes here: the next tick reads the job's new state.
    kit::runScreenAction(this, container_, {.what = QStringLiteral("cancel a model download")}, [c, id = job.id]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        co_await ai::cancelModelJob(client, id);
    });
}

} // namespace tsy::ai
