/*
 * Shows the list of CVs and, in the same stack, the editor of the one that is open. The provider's
 * value goes through buildList into cards, whose callbacks come back to this screen as open,
 * export or delete. Creating, importing, exporting and deleting all run through runScreenAction,
 * and those that change the list name its provider to be invalidated. Creating and importing then
 * open the new CV through an id shared between the work and its success callback. Where a dialog
 * is awaited, a QPointer tells whether the screen still exists before it is used again.
 */
#include "cv/cv_documents_screen.h"

#include "kit/a11y/accessibility.h"

#include "cv/cv_api.h"
#include "cv/cv_export.h"
#include "cv/cv_document_card.h"
#include "cv/cv_editor.h"
#include "cv/new_cv_dialog.h"
#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace tsy::cv {

CvDocumentsScreen::CvDocumentsScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("CvDocumentsScreen"));
    setProperty("tsyPage", true);
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);

    import_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::fileUpload);
    import_->setObjectName(QStringLiteral("cvImport"));
    new_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::add);
    new_->setObjectName(QStringLiteral("cvNew"));
    connect(import_, &QPushButton::clicked, this, &CvDocumentsScreen::importCvFile);
    connect(new_, &QPushButton::clicked, this, &CvDocumentsScreen::createCvDocument);

    // The list and the empty state are made on demand by these functions, so nothing here may
    // assume that a card or the empty state's button exists.
    auto *body = new kit::AsyncView(
        container_, cvDocumentsProvider,
        [this](const CvDocuments &reads) -> QWidget * { return buildList(reads); },
        {.isEmpty = [](const CvDocuments &reads) { return reads.empty(); },
         .emptyState =
             [this] {
                 auto *action = kit::makeButton(kit::ButtonWeight::primary, kit::icons::add);
                 action->setObjectName(QStringLiteral("cvEmptyNew"));
                 connect(action, &QPushButton::clicked, this, &CvDocumentsScreen::createCvDocument);
                 // Title and button text are left blank here and written by the handler below,
                 // which is tied to this widget and not to the screen.
                 auto *empty = new kit::EmptyState(kit::icons::description, {}, {}, action);
                 text::onLanguageChanged(empty, [empty, action] {
                     empty->setTitle(text::tx("Vous n'avez aucun CV pour l'instant. Créez votre premier CV !",
                                              "No CVs created yet. Start by creating your first CV!"));
                     action->setText(text::tx("Nouveau CV", "New CV"));
                 });
                 return empty;
             }});

    // Not scrollable, because buildList already returns a scroll area of its own.
    auto *page = new kit::PageScaffold({.body = body, .actions = {import_, new_}, .scrollable = false});
    // Kept so that closeEditor can bring the list back to the front.
    list_ = page;
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(page);
    text::onLanguageChanged(this, [this, page] {
        page->setTitle(text::tx("Mon CV & Documents", "My CV & Documents"));
        page->setSubtitle(text::tx("Créez des CV optimisés ATS, adaptez-les à vos opportunités et exportez en PDF ou DOCX.",
                                   "Create ATS-optimized CVs, tailor them to opportunities, and export to PDF or DOCX."));
        import_->setText(text::tx("Importer un CV", "Import a CV"));
        new_->setText(text::tx("Nouveau CV", "New CV"));
    });
}

// Makes the whole grid anew from the entries it is given, in their order; nothing is carried over
// from earlier cards.
QWidget *CvDocumentsScreen::buildList(const CvDocuments &documents)
{
    // A CV that could not be read keeps its place in the grid as an unreadable card.
    std::vector<QWidget *> cards;
    for (const auto &entry : documents) {
        // Null means that the entry holds a read failure instead of a CV, and the std::get below
        // relies on that: it throws if the variant holds anything else.
        const CvDocument *document = kit::recordOf(entry);
        if (!document) {
            cards.push_back(new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry)));
            continue;
        }
        // The callbacks own copies of the id or the document, since they run on a later click,
        // when the list passed in by reference may be gone.
        cards.push_back(new CvDocumentCard({.document = *document,
                                            .onOpen = [this, id = document->id] { open(id); },
                                            .onExport = [this, d = *document](QString format) { exportCvDocument(d, format); },
                                            .onDelete = [this, d = *document] { deleteCvDocument(d); }}));
    }
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("cvDocumentGrid"));
    // Two cards a row: five CVs fill two rows and leave one card on a third.
    kit::layout::Grid{}.flow(cards, 2).spacing(16, 16).padding({16, 16, 16, 16}).attachTo(grid);
    auto *whole = new QWidget;
    // The stretch takes the spare height, so a short list stays at the top.
    kit::layout::Column{grid, kit::layout::Stretch{}}.attachTo(whole);
    // The list replaced the loading state: the focus goes where a new page would put it.
    kit::a11y::focusArrivedPage(this);
    return kit::scrollArea(whole);
}

// Puts the editor for this id in front of the list. It serves the cards, a CV just created or
// imported, and a request from the current editor for another CV.
void CvDocumentsScreen::open(const QString &id)
{
    // Another CV gets an editor of its own; the one it replaces sends its last edits as it
    // goes, on the next turn: the request may come from inside it (Tailor's "Open").
    if (editor_) {
        // Taken out of the stack and hidden at once, because the object itself lives on until its
        // deferred deletion.
        stack_->removeWidget(editor_);
        editor_->hide();
        editor_->deleteLater();
    }
    openId_ = id;
    // The editor reaches the screen through these two callbacks: one closes it, the other replaces
    // it with another CV's editor.
    editor_ = new CvEditor(
        container_, id, [this] { closeEditor(); }, [this](QString other) { open(other); });
    stack_->addWidget(editor_);
    stack_->setCurrentWidget(editor_);
    // Emitted last, so a listener that asks for openDocumentId() or editor() already gets the new
    // ones.
    Q_EMIT documentOpened(id);
}

// The editor calls this itself, so its own code may still be running: hence deleteLater and not
// delete. The QPointer turns null by itself once the editor is destroyed.
void CvDocumentsScreen::closeEditor()
{
    openId_.reset();
    // Makes the list read the CVs again, since the editor may have changed what the cards show.
    container_.invalidate(cvDocumentsProvider);
    stack_->setCurrentWidget(list_);
    if (editor_)
        editor_->deleteLater();
}

void CvDocumentsScreen::createCvDocument()
{
    // The dialog can stay open longer than the screen lives. The QPointer is checked after the
    // wait and before any member is touched.
    async::spawn(QStringLiteral("create a CV"), [this, self = QPointer<CvDocumentsScreen>(this)]() -> QCoro::Task<> {
        const std::optional<NewCvChoice> choice = co_await askNewCv(this);
        // No choice means there is nothing to create, and the coroutine ends without a message.
        if (!self || !choice)
            co_return;
        // An empty title becomes "My CV" in the current language. The content field stays empty
        // here, as the chosen source is sent instead; an import does the reverse.
        NewCvDocument document{choice->title.isEmpty() ? text::tx("Mon CV", "My CV") : choice->title, choice->templateId,
                               choice->language, choice->source, std::nullopt};
        // Shared by two functions: the work writes the new id and onSuccess reads it. Shared
        // ownership keeps the string alive until both are gone.
        auto created = std::make_shared<QString>();
        kit::runScreenAction(this, container_,
                             {.what = QStringLiteral("create a CV"),
                              .buttons = {new_, import_},
                              .invalidate = {&cvDocumentsProvider},
                              .onSuccess = [this, created] { open(*created); },
                              .sends = choice->typed},
                             [c = &container_, document, created]() -> QCoro::Task<> {
                                 *created = co_await api::createCvDocument(engine::requireEngineClientForScreen(*c), document);
                             });
    });
}

void CvDocumentsScreen::importCvFile()
{
    async::spawn(QStringLiteral("import a CV"), [this, self = QPointer<CvDocumentsScreen>(this)]() -> QCoro::Task<> {
        kit::FileDialogRequest request;
        request.title = text::tx("Importer un CV", "Import a CV");
        request.nameFilter = QStringLiteral("CV (*.pdf *.docx *.txt)");
        auto asked = container_.read(kit::fileDialogProvider)(this, request);
        // An answer without a path, or with an empty one, ends the import before any action
        // starts.
        const std::optional<QString> path = co_await std::move(asked);
        if (!self || !path || path->isEmpty())
            co_return;
        auto created = std::make_shared<QString>();
        // Title and language are fixed before the work starts, so switching the language during a
        // long import does not change the CV being made.
        const QString title = text::tx("CV importé", "Imported CV");
        const QString language = text::current().code();
        kit::runScreenAction(
            this, container_,
            {.what = QStringLiteral("import a CV"),
             .buttons = {new_, import_},
             .invalidate = {&cvDocumentsProvider},
             .successText = [] {
                 return text::tx("Contenu extrait du fichier : relisez et corrigez chaque section avant de l'utiliser.",
                                 "Content extracted from the file: review and correct each section before using it.");
             },
             .onSuccess = [this, created] { open(*created); },
             .length = kit::ActionLength::lengthy},
            [c = &container_, file = *path, title, language, created]() -> QCoro::Task<> {
                // Reading comes first: a file that cannot be read throws out of the work before
                // anything is sent.
                QByteArray bytes = kit::readFileOrThrow(file);
                auto client = engine::requireEngineClientForScreen(*c);
                // Two calls in a row. The first only turns the file into CV content, the second
                // stores that content as a document. If the second throws, no id is written.
                CvData proposal = co_await api::createCvImport(client, std::move(bytes), QFileInfo(file).fileName());
                NewCvDocument document{title, QStringLiteral("ats_classic"), language, std::nullopt, std::move(proposal)};
                *created = co_await api::createCvDocument(client, std::move(document));
            });
    });
}

// Takes the document by value but keeps only its id for the wait and the request, so later changes
// to the list do not matter.
void CvDocumentsScreen::deleteCvDocument(CvDocument document)
{
    async::spawn(QStringLiteral("delete a CV"), [this, self = QPointer<CvDocumentsScreen>(this), id = document.id]() -> QCoro::Task<> {
        const bool confirmed = co_await kit::confirmAction(
            this, text::tx("Supprimer ce CV ?", "Delete this CV?"),
            text::tx("Cette action est irréversible et supprime aussi toutes ses versions.",
                     "This cannot be undone and also deletes all of its versions."),
            text::tx("Supprimer", "Delete"), {.destructive = true});
        // Declining stops here, before the engine is asked for anything.
        if (!self || !confirmed)
            co_return;
        kit::runScreenAction(this, container_,
                             {.what = QStringLiteral("delete a CV"),
                              .buttons = {new_, import_},
                              .invalidate = {&cvDocumentsProvider},
                              .successText = [] { return text::tx("CV supprimé", "CV deleted"); }},
                             [c = &container_, id]() -> QCoro::Task<> {
                                 co_await api::deleteCvDocument(engine::requireEngineClientForScreen(*c), id);
                             });
    });
}

void CvDocumentsScreen::exportCvDocument(CvDocument document, QString format)
{
    // Exporting leaves the list as it is, so no provider is invalidated.
    kit::runScreenAction(
        this, container_,
        {.what = QStringLiteral("export a CV"), .buttons = {new_, import_}, .length = kit::ActionLength::lengthy},
        [this, c = &container_, id = document.id, name = cvExportFileName(document.title, format), format] {
            // Returns the export's own task instead of awaiting it. The file name was worked out
            // when the action was set up, from the title the card had then.
            return exportCvToFile(this, c, id, name, format);
        });
}

} // namespace tsy::cv
