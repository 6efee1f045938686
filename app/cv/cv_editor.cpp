#include "cv/cv_editor.h"

#include "cv/cv_api.h"
#include "cv/cv_edit_form.h"
#include "cv/cv_editor_copy.h"
#include "cv/cv_export.h"
#include "cv/cv_derived_tabs.h"
#include "cv/cv_review_api.h"
#include "cv/cv_versions_tab.h"
#include "cv/tailor_cv_tab.h"
#include "cv/cv_pending_saves.h"
#include "engine_connection/connectivity.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/engine_supervisor.h"
#include "kit/a11y/accessibility.h"
#include "kit/actions/last_writes.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/pageparts/tabbed_page.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <qcoro/qcorosignal.h>

namespace tsy::cv {

namespace json = boost::json;

namespace {

std::chrono::milliseconds autosaveDelay{3000};

} // namespace

QString cvSaveStateLabel(CvSaveState state)
{
    switch (state) {
    case CvSaveState::saved:
        return text::tx("Enregistré", "Saved");
    case CvSaveState::dirty:
        return text::tx("Modifications non enregistrées", "Unsaved changes");
    case CvSaveState::saving:
        return text::tx("Enregistrement…", "Saving…");
    }
    return {};
}

void CvEditor::setAutosaveDelay(std::chrono::milliseconds delay) { autosaveDelay = delay; }

CvEditor::CvEditor(cells::Container &container, QString documentId, std::function<void()> onClose,
                   std::function<void(QString)> onOpen, QWidget *parent)
    : QWidget(parent), container_(container), documentId_(std::move(documentId)), onClose_(std::move(onClose)),
      onOpen_(std::move(onOpen)), copy_(std::make_unique<CvEditorCopy>()), line_(std::make_shared<CvSaveLine>())
{
    setObjectName(QStringLiteral("CvEditor"));
    // What is typed is kept per document (kit/forms/unsent_texts.h).
    kit::setUnsentItem(this, documentId_);
    autosave_.setSingleShot(true);
    connect(&autosave_, &QTimer::timeout, this, [this] {
        async::spawn(QStringLiteral("autosave a CV"), [this, self = QPointer<CvEditor>(this)]() -> QCoro::Task<> {
            co_await saveCvDocument();
        });
    });

    stateLabel_ = kit::styledLabel({}, &kit::TextStyles::labelLarge, &kit::ColorScheme::onSurfaceVariant);
    stateLabel_->setObjectName(QStringLiteral("cvSaveState"));
    // A status line: a reader hears how each save ended, wherever the focus is.
    kit::a11y::setKind(stateLabel_, kit::a11y::Kind::notification);
    back_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::arrowBack);
    back_->setObjectName(QStringLiteral("cvBack"));
    pdf_ = kit::makeButton(kit::ButtonWeight::secondary);
    pdf_->setText(QStringLiteral("PDF"));
    docx_ = kit::makeButton(kit::ButtonWeight::secondary);
    docx_->setText(QStringLiteral("DOCX"));
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    save_->setObjectName(QStringLiteral("cvSave"));
    connect(back_, &QPushButton::clicked, this, &CvEditor::back);
    connect(pdf_, &QPushButton::clicked, this, [this] { exportCvDocument(QStringLiteral("pdf")); });
    connect(docx_, &QPushButton::clicked, this, [this] { exportCvDocument(QStringLiteral("docx")); });
    connect(save_, &QPushButton::clicked, this, [this] {
        async::spawn(QStringLiteral("save a CV"), [this]() -> QCoro::Task<> { co_await saveCvDocument(); });
    });

    // A CV opened again soon after its last editor is read again: what the cell kept may
    // predate that editor's saves, and a working copy made from it would undo them.
    if (container_.exists(cvDocumentProvider(documentId_)))
        container_.invalidate(cvDocumentProvider(documentId_));
    auto *body = new kit::AsyncView(
        container_, cvDocumentProvider(documentId_),
        [this](const CvDocument &document) -> QWidget * {
            // Kept data shown while the document is read again: the working copy waits for
            // the answer (the update below).
            if (!container_.read(cvDocumentProvider(documentId_)).isRefreshing())
                load(document);
            tabs_ = new kit::TabbedPage({.name = QStringLiteral("cvEditor"),
                                         .title = [] { return QString(); },
                                         .tabs = {{[] { return text::tx("Modifier", "Edit"); }},
                                                  {[] { return text::tx("Aperçu", "Preview"); }, {}, kit::TabbedPage::Keep::rebuilt},
                                                  {[] { return text::tx("Qualité & ATS", "Quality & ATS"); }, {}, kit::TabbedPage::Keep::rebuilt},
                                                  {[] { return text::tx("Historique des versions", "Version history"); }, {}, kit::TabbedPage::Keep::rebuilt},
                                                  {[] { return text::tx("Adapter pour une offre", "Tailor for an opportunity"); }, {}, kit::TabbedPage::Keep::rebuilt}},
                                         .build = [this](int index) { return buildTab(index); },
                                         .tabsName = [] { return text::tx("Onglets du CV", "CV tabs"); }});
            // The page's own heading names the CV; the tabs need none of their own.
            tabs_->titleLabel()->hide();
            // Opened to be edited: the keyboard starts in the CV's title.
            if (form_)
                form_->focusTitleWhenBuilt();
            return tabs_;
        },
        // A later answer never replaces the working copy; after a reload it fills a new one.
        {.update = [this](QWidget *, const CvDocument &document) {
             if (!copy_->working) {
                 load(document);
                 rebuildEdit();
             }
         }});

    // Edits not sent when the application quits are sent before the engine stops; quitting
    // asks first while there are any, and "Quit without saving" drops them.
    container_.read(kit::lastWritesProvider)
        ->add(
            this,
            [self = QPointer<CvEditor>(this)]() -> QCoro::Task<> {
                if (self && (self->state_ != CvSaveState::saved || self->line_->busy))
                    co_await self->saveCvDocument();
            },
            [self = QPointer<CvEditor>(this)] { return self && self->holdsUnsent(); },
            [self = QPointer<CvEditor>(this)] {
                if (!self)
                    return;
                self->autosave_.stop();
                self->held_ = true;
                self->changes_ = 0;
            });
    // What left the editors of earlier visits is there before this one reads the document.
    container_.read(cvPendingSavesProvider);

    // A failed save goes again once the engine is ready again or the network is back.
    cells::watch(this, container_, engine::engineSupervisorProvider, [this](const engine::EngineState &state) {
        const bool back = state.usable() && !engineUsable_;
        engineUsable_ = state.usable();
        if (back)
            retryFailedSave();
    });
    cells::watch(this, container_, engine::connectivityProvider, [this](const engine::ConnectivityStatus &status) {
        const bool back = status.state == engine::NetState::online && !online_;
        online_ = status.state == engine::NetState::online;
        if (back)
            retryFailedSave();
    });

    auto *page = new kit::PageScaffold({.body = body, .actions = {stateLabel_, back_, pdf_, docx_, save_}, .scrollable = false});
    page_ = page;
    kit::layout::Column{page}.attachTo(this);
    text::onLanguageChanged(this, [this, page] {
        refreshTitle();
        page->setSubtitle(text::tx("Éditeur de CV, aperçu et indicateurs de qualité", "CV editor, preview and quality indicators"));
        stateLabel_->setText(cvSaveStateLabel(state_));
        back_->setText(text::tx("Retour", "Back"));
        save_->setText(text::tx("Enregistrer", "Save"));
    });
}

CvEditor::~CvEditor()
{
    autosave_.stop();
    // Leaving with edits the engine has not taken: their body, built now from values, is
    // left to the pending saves, which send it after the PUT on its way, tell a failure in
    // the window the editor was in, and keep it until the engine takes it.
    if (holdsUnsent()) {
        json::object body = cvSaveBody(copy_->title, copy_->templateId, copy_->language, *copy_->working);
        if (const QPointer<cells::Container> container(&container_); container)
            container->read(cvPendingSavesProvider)->keep(documentId_, std::move(body), line_, QPointer<QObject>(window()));
    }
}

bool CvEditor::holdsUnsent() const
{
    return copy_->working && changes_ > 0 && (state_ != CvSaveState::saved || line_->busy);
}

void CvEditor::retryFailedSave()
{
    if (!saveFailed_ || state_ != CvSaveState::dirty || held_)
        return;
    async::spawn(QStringLiteral("save a CV again"), [this, self = QPointer<CvEditor>(this)]() -> QCoro::Task<> {
        co_await saveCvDocument();
    });
}

void CvEditor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a page left in a window that stays: a window closing or going away (the program
    // quitting) hides everything in it too, and its last writes have their own way out.
    if (event->spontaneous() || !window()->isVisible() || !copy_->working || state_ == CvSaveState::saved || changes_ == 0)
        return;
    async::spawn(QStringLiteral("save a CV on leaving"), [this, self = QPointer<CvEditor>(this)]() -> QCoro::Task<> {
        co_await saveCvDocument();
    });
}

QString CvEditor::pageTitle() const
{
    return copy_->title.isEmpty() ? text::tx("Mon CV & Documents", "My CV & Documents") : copy_->title;
}

void CvEditor::refreshTitle()
{
    // A document the cell still held is loaded while the page is being made: its title
    // comes once the page is there.
    if (page_)
        static_cast<kit::PageScaffold *>(page_)->setTitle(pageTitle());
}

void CvEditor::load(const CvDocument &document)
{
    if (copy_->working)
        return;
    copy_->working = document.data;
    copy_->title = document.title;
    copy_->templateId = document.templateId;
    copy_->language = document.language;
    refreshTitle();
}

void CvEditor::setState(CvSaveState state)
{
    const bool saveEnded = state_ == CvSaveState::saving && state != CvSaveState::saving;
    state_ = state;
    stateLabel_->setText(cvSaveStateLabel(state));
    // How a save ended ("Saved", or "Unsaved changes" after a failure or with edits typed
    // meanwhile) is said out of turn; the change as the user types is not.
    if (saveEnded)
        kit::a11y::announce(stateLabel_);
}

void CvEditor::scheduleCvAutosave(bool structural)
{
    ++changes_;
    setState(CvSaveState::dirty);
    // The sections make their own entries again after such a change.
    if (structural)
        ++revision_;
    autosave_.start(autosaveDelay);
}

QCoro::Task<> CvEditor::waitForSaveLine()
{
    QPointer<CvEditor> self(this);
    const std::shared_ptr<CvSaveLine> line = line_;
    while (line->busy) {
        co_await qCoro(line.get(), &CvSaveLine::idle);
        if (!self)
            co_return;
    }
}

QCoro::Task<bool> CvEditor::saveCvDocument()
{
    QPointer<CvEditor> self(this);
    autosave_.stop();
    // One PUT at a time: a save asked while one is on its way waits for it, then sends what
    // changed since, if anything did.
    co_await waitForSaveLine();
    if (!self || held_)
        co_return false;
    if (!copy_->working || state_ == CvSaveState::saved)
        co_return true;
    const quint64 sentAt = changes_;
    const int generation = generation_;
    json::object body = cvSaveBody(copy_->title, copy_->templateId, copy_->language, *copy_->working);
    setState(CvSaveState::saving);
    const std::shared_ptr<CvSaveLine> line = line_;
    line->busy = true;
    std::exception_ptr failure;
    std::shared_ptr<engine::EngineClient> client;
    try {
        client = engine::requireEngineClientForScreen(container_);
    } catch (...) {
        failure = std::current_exception();
        line->finish();
    }
    if (client) {
        try {
            // Given up after the brief limit; the line stays taken until the PUT itself ends,
            // so that a later save never lands before it.
            auto put = kit::answeredWithin(&container_, [client, id = documentId_, body = std::move(body), line]() -> QCoro::Task<> {
                try {
                    co_await api::updateCvDocument(client, id, body);
                } catch (...) {
                    line->finish();
                    throw;
                }
                line->finish();
            });
            co_await std::move(put);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The editor gone or reloaded since: this answer changes nothing here.
    if (!self || generation != generation_)
        co_return !failure;
    saveFailed_ = bool(failure);
    if (failure) {
        setState(CvSaveState::dirty);
        kit::showErrorSnackbar(this, failure);
        co_return false;
    }
    container_.invalidate(cvDocumentsProvider);
    invalidateCvDerived(container_, documentId_);
    if (changes_ == sentAt) {
        setState(CvSaveState::saved);
    } else {
        // Edits typed during the PUT: still dirty, and the timer sends them.
        setState(CvSaveState::dirty);
        autosave_.start(autosaveDelay);
    }
    co_return true;
}

void CvEditor::reloadCvDocument()
{
    autosave_.stop();
    ++generation_;
    copy_->working.reset();
    changes_ = 0;
    saveFailed_ = false;
    setState(CvSaveState::saved);
    ++revision_;
    container_.invalidate(cvDocumentProvider(documentId_));
    invalidateCvDerived(container_, documentId_);
}

QCoro::Task<> CvEditor::restoreThrough(std::function<QCoro::Task<>()> restore)
{
    QPointer<CvEditor> self(this);
    // A save on its way lands before the restore, never over the version restored; none
    // starts while the engine restores.
    autosave_.stop();
    held_ = true;
    co_await waitForSaveLine();
    if (!self)
        co_return;
    std::exception_ptr failure;
    try {
        co_await restore();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    held_ = false;
    if (failure) {
        if (state_ != CvSaveState::saved)
            autosave_.start(autosaveDelay);
        std::rethrow_exception(failure);
    }
    // The version restored replaces what was typed: nothing of it is offered again.
    kit::forgetTypedTexts(this);
    reloadCvDocument();
}

void CvEditor::back()
{
    async::spawn(QStringLiteral("close a CV"), [this, self = QPointer<CvEditor>(this)]() -> QCoro::Task<> {
        if (state_ != CvSaveState::saved || line_->busy) {
            const bool saved = co_await saveCvDocument();
            if (!self || !saved)
                co_return;
        }
        changes_ = 0;
        if (onClose_)
            onClose_();
    });
}

void CvEditor::exportCvDocument(QString format)
{
    async::spawn(QStringLiteral("export a CV"), [this, self = QPointer<CvEditor>(this), format]() -> QCoro::Task<> {
        if (state_ != CvSaveState::saved || line_->busy) {
            const bool saved = co_await saveCvDocument();
            if (!self || !saved)
                co_return;
        }
        const QString name = cvExportFileName(copy_->title, format);
        kit::runScreenAction(
            this, container_, {.what = QStringLiteral("export a CV"), .buttons = {pdf_, docx_}, .length = kit::ActionLength::lengthy},
            [this, c = &container_, id = documentId_, name, format] { return exportCvToFile(this, c, id, name, format); });
    });
}

QWidget *CvEditor::buildTab(int index)
{
    switch (index) {
    case 1:
        return new CvPreviewTab(container_, documentId_);
    case 2:
        return new CvQualityTab(container_, documentId_);
    case 3:
        return new CvVersionsTab(container_, documentId_, [self = QPointer<CvEditor>(this)](std::function<QCoro::Task<>()> restore) -> QCoro::Task<> {
            if (!self)
                co_return;
            QCoro::Task<> restoring = self->restoreThrough(std::move(restore));
            co_await std::move(restoring);
        });
    case 4:
        return new TailorCvTab(container_, documentId_, onOpen_);
    default:
        break;
    }
    editScroll_ = kit::scrollArea(makeEditForm());
    editScroll_->setObjectName(QStringLiteral("cvEditScroll"));
    return editScroll_;
}

CvEditForm *CvEditor::makeEditForm()
{
    form_ = new CvEditForm(*copy_, {.changed = [this](bool structural) { scheduleCvAutosave(structural); },
                                    .titleChanged = [this] { refreshTitle(); }});
    return form_;
}

CvEditForm *CvEditor::editForm() const { return form_; }

QWidget *CvEditor::editContent() const { return form_ && form_->built() ? form_.data() : nullptr; }

void CvEditor::rebuildEdit()
{
    // A new working copy (after a reload): a new form, made once shown.
    if (!editScroll_ || !copy_->working)
        return;
    QWidget *old = editScroll_->takeWidget();
    editScroll_->setWidget(makeEditForm());
    if (old)
        old->deleteLater();
}

} // namespace tsy::cv
