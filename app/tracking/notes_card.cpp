/*
 * Keeps a note field and a list of saved notes in step with the engine. The constructor restores
 * text left unsent, builds the widgets and starts the first fetch; adding and deleting change
 * nothing in the list themselves but call fetch again on success. Each fetch ends in showNotes or
 * showError, which both empty the list before filling it. generation_ decides which of several
 * running fetches may do so.
 */
#include "tracking/notes_card.h"

#include "engine_connection/engine_client.h"
#include "kit/theme/spacing.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/form_field.h"
#include "kit/forms/unsent_texts.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/widgets/expandable_text.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::tracking {

NotesCard::NotesCard(SheetContext sheet, QWidget *parent) : QFrame(parent), sheet_(std::move(sheet))
{
    setObjectName(QStringLiteral("NotesCard"));
    field_ = new QPlainTextEdit;
    field_->setObjectName(QStringLiteral("noteField"));
    // A plain text edit would otherwise take Tab as a typed character, and keyboard users could
    // not leave the field with it.
    field_->setTabChangesFocus(true);
    kit::fitToLines(field_, 2, 6);
    // What is typed and not added yet outlives the sheet (a page left, an engine stop): it
    // is offered again when the sheet of this item comes back.
    texts_ = sheet_.container->read(kit::unsentTextsProvider);
    // The item is given as a function holding its own copy of the id, so the key does not depend
    // on the card.
    const kit::UnsentKey key{.kind = QString::fromLatin1(kUnsentNoteKind), .item = [id = sheet_.savedId] { return id; }};
    // The result is remembered because the notice that announces it is only built below.
    const bool restored = kit::restoreTypedText(field_, *texts_, key);
    kit::keepTypedText(field_, texts_, key);
    restoredNotice_ = new kit::RestoredTextNotice(
        [] { return text::tx("La note que vous n’aviez pas encore ajoutée a été rétablie.",
                             "The note you had not added yet was restored."); },
        [this] { field_->clear(); });
    if (restored)
        restoredNotice_->showRestored();
    add_ = kit::makeButton(kit::ButtonWeight::text);
    add_->setObjectName(QStringLiteral("addNote"));
    add_->setIcon(kit::glyphIcon(kit::icons::noteAdd, 18, palette().color(QPalette::ButtonText)));
    connect(add_, &QPushButton::clicked, this, &NotesCard::addNote);
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("notesList"));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(kit::Spacing::field);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::item);
    column->addWidget(restoredNotice_);
    column->addWidget(field_);
    column->addWidget(add_, 0, Qt::AlignRight);
    column->addWidget(list_);
    // The title is the same word in French and English, so the language handler leaves it alone.
    auto *card = new kit::SectionCard({.title = QStringLiteral("Notes"), .child = body});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    text::onLanguageChanged(this, [this] {
        field_->setPlaceholderText(text::tx("Écrire une note…", "Write a note…"));
        field_->setAccessibleName(text::tx("Écrire une note…", "Write a note…"));
        add_->setText(text::tx("Ajouter une note", "Add a note"));
    });
    // Comes last because the outcome is written into listLayout_, which must exist by then.
    fetch();
}

void NotesCard::fetch()
{
    // Numbers this fetch. If fetch 1 is still waiting when fetch 2 starts, generation_ is 2 and
    // the outcome of fetch 1 is dropped, whichever arrives first.
    const std::uint64_t generation = ++generation_;
    async::spawn(QStringLiteral("fetch the notes"), [this, self = QPointer<NotesCard>(this), generation]() -> QCoro::Task<> {
        // The outcome is stored and shown only after the try block, so that the check for a newer
        // fetch covers failures as well as answers.
        std::optional<kit::ItemReads<Note>> notes;
        std::exception_ptr failure;
        try {
            // Inside the try, so that having no client is shown in the list like a failed request.
            // sheet_ is read before the wait; after it, self must be tested before any member is
            // used.
            auto client = engine::requireEngineClientForScreen(*sheet_.container);
            notes = co_await tracking::fetchNotes(client, sheet_.savedId);
        } catch (...) {
            failure = std::current_exception();
        }
        // A later fetch has begun: its answer is the one to show.
        if (!self || generation != generation_)
            co_return;
        if (notes)
            showNotes(std::move(*notes));
        else
            showError(failure);
    });
}

void NotesCard::clearList()
{
    // takeAt hands over the item and returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = listLayout_->takeAt(0)) {
        // Deleting a layout item does not delete its widget. deleteLater is used because the
        // clearing can stem from a click inside the list, such as Retry, whose handler may still
        // be running.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

void NotesCard::showNotes(kit::ItemReads<Note> notes)
{
    clearList();
    shown_ = Shown::notes;
    // The callback only builds a row; addRows puts it in the layout and returns the records that
    // notes() then offers.
    notes_ = kit::addRows(listLayout_, notes, [this](const Note &note) -> QWidget * {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("note:") + note.id);
        // A few lines and "Show more": a note is the user's own text, of any length.
        auto *body = new kit::ExpandableText(note.body);
        body->setObjectName(QStringLiteral("noteBody"));
        auto *when = kit::styledLabel(kit::formatDateTime(text::current(), note.createdAt), &kit::TextStyles::bodySmall,
                                      &kit::ColorScheme::onSurfaceVariant);
        auto *remove = kit::makeIconButton(QStringLiteral("noteDelete:") + note.id, kit::icons::remove,
                                           [] { return text::tx("Supprimer", "Delete"); });
        // Every note has its Delete: the name says which one by its date.
        text::onLanguageChanged(remove, [remove, createdAt = note.createdAt] {
            const text::AppLocalizations l = text::current();
            remove->setAccessibleName(l.pick("Supprimer la note du %1", "Delete the note of %1").arg(kit::formatDateTime(l, createdAt)));
        });
        // The id is copied because the note reference is only good during the callback, while the
        // click comes much later.
        connect(remove, &QToolButton::clicked, this, [this, id = note.id, remove] { deleteNote(id, remove); });
        auto *texts = new QVBoxLayout;
        texts->setSpacing(kit::Spacing::hairline);
        texts->addWidget(body);
        texts->addWidget(when);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(kit::Spacing::item);
        line->addLayout(texts, 1);
        line->addWidget(remove, 0, Qt::AlignTop);
        return row;
    });
}

void NotesCard::showError(std::exception_ptr error)
{
    clearList();
    // Keeps notes() from returning the previous list while the error is shown.
    notes_.clear();
    shown_ = Shown::error;
    listLayout_->addWidget(new kit::ErrorState(error, [this] { fetch(); }));
}

void NotesCard::addNote()
{
    // The trimmed text is what is sent, compared and forgotten: "  call back " goes out as "call
    // back", and a field of spaces sends nothing.
    const QString body = field_->toPlainText().trimmed();
    if (body.isEmpty())
        return;
    // The notes are not part of the sheet's records: only this card's list is read again.
    kit::ScreenAction action{.what = QStringLiteral("add a note"), .buttons = {add_}, .snackbarHost = sheet_.sheet};
    // Example: with "call" sent and the field now reading "call back", the two differ and the
    // field is kept. The notice goes and the list is read again in either case.
    action.onSuccess = [this, body] {
        // What was typed while the note was on its way is not added yet, and stays.
        if (field_->toPlainText().trimmed() == body)
            field_->clear();
        restoredNotice_->hide();
        fetch();
    };
    kit::runScreenAction(add_, *sheet_.container, std::move(action),
                         [c = sheet_.container, texts = texts_, id = sheet_.savedId, body]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*c);
                             // If this throws, the line that forgets the text is not reached, so
                             // the unsent note stays kept. The closure shares texts_ and has no
                             // this, so it can finish without the card.
                             co_await tracking::createNote(client, id, body);
                             // Forgotten even when the sheet has gone meanwhile: it is added.
                             texts->sent(QString::fromLatin1(kUnsentNoteKind), id, body);
                         });
}

void NotesCard::deleteNote(const QString &id, QWidget *button)
{
    // Null when the button is of another type; the deletion then still runs, with no button named
    // in the action.
    auto *remove = qobject_cast<QToolButton *>(button);
    kit::ScreenAction action{.what = QStringLiteral("delete a note"), .snackbarHost = sheet_.sheet};
    action.title = [] { return text::tx("Supprimer une note", "Delete a note"); };
    if (remove)
        action.buttons = {remove};
    // The row stays until the new list arrives, so a failed deletion leaves the list as it was.
    action.onSuccess = [this] { fetch(); };
    kit::runScreenAction(button, *sheet_.container, std::move(action), [c = sheet_.container, saved = sheet_.savedId, id]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        // The namespace is needed: plain deleteNote would mean the card's own method here.
        co_await tracking::deleteNote(client, saved, id);
    });
}

} // namespace tsy::tracking
