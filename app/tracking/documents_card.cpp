/*
 * Shows an application's attached documents and runs attaching, copying and deleting them. The
 * constructor keeps the records in documents_ and adds each row's buttons to saves_ and deletes_,
 * so a single row number has to fit all three. Attaching and copying first wait for the user's
 * choices in a coroutine, checking after each wait that the card still exists, and only then start
 * an engine action. That action holds its own copies of the ids and paths instead of reaching back
 * into the card.
 */
#include "tracking/documents_card.h"

#include "engine_connection/engine_client.h"
#include "kit/format/isolate.h"
#include "kit/theme/spacing.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/format/formatters.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/text_prompt_dialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::tracking {

namespace {
// Made outside the coroutine that runs it: g++ 12 mishandles braced initializers inside one.
kit::ScreenAction copyAction(QAbstractButton *button, QWidget *sheet)
{
    return kit::ScreenAction{.what = QStringLiteral("save a copy of a document"),
                             .buttons = {button},
                             .snackbarHost = sheet,
                             .successText = [] { return text::tx("Export enregistré", "Export saved"); }};
}
} // namespace

QString DocumentsCard::proposedLabel(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "cv.final.pdf" has its last dot at 8 and gives "cv.final". ".env" (dot at 0) and "README"
    // (no dot, -1) are returned whole, so a name that isn't empty never proposes an empty label.
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString DocumentsCard::proposedCopyName(const QString &fileName)
{
    // Either separator: the name may come from another system.
    const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // For "C:\docs\cv.pdf" the cut is at 7, which leaves "cv.pdf". Without a separator the cut is
    // -1 and the whole name is kept; a name that ends in a separator gives an empty proposal.
    return fileName.mid(cut + 1);
}

DocumentsCard::DocumentsCard(SheetContext sheet, kit::ItemReads<AttachedDocument> entries, QWidget *parent)
    : QFrame(parent), sheet_(std::move(sheet)), documents_(kit::readRecords(entries))
{
    setObjectName(QStringLiteral("DocumentsCard"));
    attach_ = kit::makeIconButton(QStringLiteral("attachDocument"), kit::icons::attachFile,
                                  [] { return text::tx("Joindre un fichier", "Attach a file"); });
    connect(attach_, &QToolButton::clicked, this, &DocumentsCard::attach);

    // Emptiness is judged on the entries as they were read, not on documents_, the records taken
    // from them.
    const CardBody body = cardBody(entries.empty(), QStringLiteral("documentsEmpty"), kit::Spacing::field);
    QLabel *empty = body.empty;
    // The row number given here is captured by the buttons and later indexes documents_, saves_
    // and deletes_ without a range check, so the three must stay in the same order and one push
    // per row must remain.
    kit::eachRow(body.rows, entries, [&](const AttachedDocument &doc, int row) {
        auto *save = kit::makeIconButton(QStringLiteral("documentSave:%1").arg(row), kit::icons::save,
                                         [] { return text::tx("Enregistrer une copie", "Save a copy"); });
        auto *remove = kit::makeIconButton(QStringLiteral("documentDelete:%1").arg(row), kit::icons::remove,
                                           [] { return text::tx("Supprimer", "Delete"); });
        // Each file has its own pair of buttons: their names say which file.
        text::onLanguageChanged(remove, [save, remove, label = text::oneLine(doc.label)] {
            // This runs again on a language change, long after the row was built, so it holds its
            // own copy of the label and not a reference to the document. It is tied to the Delete
            // button but also touches Save, so the two must live equally long, as they do in one
            // row.
            save->setAccessibleName(text::tx("Enregistrer une copie de « %1 »", "Save a copy of '%1'").arg(label));
            remove->setAccessibleName(text::tx("Supprimer « %1 »", "Delete '%1'").arg(label));
        });
        connect(save, &QToolButton::clicked, this, [this, row] { saveCopy(row); });
        connect(remove, &QToolButton::clicked, this, [this, row] { removeItem(row); });
        auto *line = new kit::ListRow(
            {.leading = new kit::IconGlyph(kit::icons::insertDriveFile, 22),
             .title = text::oneLine(doc.label),
             .subtitle = kit::joinLine({text::oneLine(doc.fileName), kit::formatByteSize(text::current(), doc.fileSize)}),
             .trailing = {save, remove},
             .titleStyle = &kit::TextStyles::bodyMedium,
             .leadingAlignment = Qt::AlignTop});
        line->titleLabel()->setObjectName(QStringLiteral("documentLabel"));
        line->subtitleLabel()->setObjectName(QStringLiteral("documentDetails"));
        body.rows->addWidget(line);
        saves_.push_back(save);
        deletes_.push_back(remove);
    });

    card_ = new kit::SectionCard({.title = text::tx("Documents joints", "Attached documents"),
                                  .subtitle = text::tx("Les fichiers sont chiffrés dans votre coffre local.",
                                                       "Files are encrypted in your local vault."),
                                  .child = body.widget,
                                  .trailing = attach_});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    text::onLanguageChanged(this, [this, empty] {
        card_->setTitle(text::tx("Documents joints", "Attached documents"));
        card_->setSubtitle(text::tx("Les fichiers sont chiffrés dans votre coffre local.", "Files are encrypted in your local vault."));
        // A list with entries has no such label, hence the check.
        if (empty)
            empty->setText(text::tx("Aucun document joint.", "No attached documents."));
    });
}

QToolButton *DocumentsCard::saveButton(int row) const
{
    // With two rows, 0 and 1 give a button, while -1 and 2 give null instead of reading past the
    // vector.
    return row >= 0 && row < int(saves_.size()) ? saves_[std::size_t(row)] : nullptr;
}

QToolButton *DocumentsCard::deleteButton(int row) const
{
    return row >= 0 && row < int(deletes_.size()) ? deletes_[std::size_t(row)] : nullptr;
}

// Two questions come before any engine call: which file, then which label. Leaving either one ends
// the attempt with nothing read or stored.
void DocumentsCard::attach()
{
    async::spawn(QStringLiteral("attach a file"), [this, self = QPointer<DocumentsCard>(this)]() -> QCoro::Task<> {
        kit::FileDialogRequest request;
        request.title = text::tx("Joindre un fichier", "Attach a file");
        auto asked = sheet_.container->read(kit::fileDialogProvider)(this, request);
        const std::optional<QString> path = co_await std::move(asked);
        // The card may be destroyed while the dialog is open, so self is tested before anything
        // reached through this. A missing path and an empty one both mean that no file was chosen.
        if (!self || !path || path->isEmpty())
            co_return;
        const QString fileName = QFileInfo(*path).fileName();
        // Kept per file: another file gets a label of its own.
        std::vector<kit::TypedText> typed;
        // Made outside the co_await: g++ 12 destroys a braced temporary argument of one twice.
        const kit::UnsentField keep{.name = QStringLiteral("documentLabel"), .item = sheet_.savedId + QLatin1Char('/') + fileName};
        auto prompted = promptText(this, text::tx("Libellé du document", "Document label"), proposedLabel(fileName), keep, &typed);
        const auto label = co_await std::move(prompted);
        if (!self || !label)
            co_return;
        auto action = sheet_.action(QStringLiteral("attach a file"), attach_, attach_);
        // What the user typed for the label travels with the action that sends it.
        action.sends = typed;
        sheet_.run(std::move(action), [c = sheet_.container, saved = sheet_.savedId, file = *path, fileName,
                                       given = *label]() -> QCoro::Task<> {
            // Read inside the action, so an unreadable file throws there and fails the action
            // before any call to the engine is made.
            QByteArray bytes = kit::readFileOrThrow(file);
            auto client = engine::requireEngineClientForScreen(*c);
            // A label left empty falls back to the full file name: for "cv.pdf" the prompt
            // proposes "cv", but clearing it stores "cv.pdf".
            co_await tracking::createDocument(client, saved, std::move(bytes), fileName, given.isEmpty() ? fileName : given);
        });
    });
}

void DocumentsCard::saveCopy(int row)
{
    // The record and the button are copied out before the file dialog opens, so nothing has to be
    // looked up by row after the wait.
    const AttachedDocument doc = documents_[std::size_t(row)];
    QToolButton *button = saves_[std::size_t(row)];
    async::spawn(QStringLiteral("save a copy of a document"), [this, self = QPointer<DocumentsCard>(this), doc, button]() -> QCoro::Task<> {
        kit::FileDialogRequest request;
        request.mode = kit::FileDialogRequest::Mode::save;
        request.suggestedName = proposedCopyName(doc.fileName);
        auto asked = sheet_.container->read(kit::fileDialogProvider)(this, request);
        const std::optional<QString> path = co_await std::move(asked);
        if (!self || !path || path->isEmpty())
            co_return;
        // Started directly and not through sheet_.run, because writing a copy changes none of the
        // application's records. The document is fetched only now, so a cancelled dialog costs no
        // engine call.
        kit::runScreenAction(button, *sheet_.container, copyAction(button, sheet_.sheet),
                             [c = sheet_.container, saved = sheet_.savedId, id = doc.id, target = *path]() -> QCoro::Task<> {
                                 auto client = engine::requireEngineClientForScreen(*c);
                                 const QByteArray bytes = co_await tracking::fetchDocument(client, saved, id);
                                 // Only bytes that arrived whole reach the file, and they replace it whole.
                                 if (const auto failure = kit::writeFileAtomically(target, bytes))
                                     throw kit::fileWriteFailedText(*failure);
                             });
    });
}

void DocumentsCard::removeItem(int row)
{
    auto action = sheet_.action(QStringLiteral("delete a document"), deletes_[std::size_t(row)]);
    // Both buttons of the row belong to the action, since a copy of this document makes no sense
    // while it is being deleted.
    action.buttons = {deletes_[std::size_t(row)], saves_[std::size_t(row)]};
    // The id is taken at the click, so the work does not depend on documents_ once it has started.
    sheet_.run(std::move(action), [c = sheet_.container, saved = sheet_.savedId, id = documents_[std::size_t(row)].id]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        co_await tracking::deleteDocument(client, saved, id);
    });
}

} // namespace tsy::tracking
