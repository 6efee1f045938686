/*
 * Loads one generated draft, lets the user edit it, saves the text as a new version and exports
 * the last saved one. load() leads to either showDocument or showError, and shown_ records which
 * page is up. Typing sets edited_ and keeps the text in a store under the draft's id, from where a
 * later editor can restore it; saving or discarding clears it there. edited_, busy_ and shown_
 * together decide which buttons work, so a change to any of them needs updateButtons() after it.
 */
#include "tracking/draft_editor.h"

#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/sheet_action.h"
#include "tracking/tracking_api.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tsy::tracking {

namespace {

constexpr int kBoxRadius = 10;
constexpr int kBoxMargin = 8;

// A box in one pair of the status colours, its labels in the pair's foreground.
QFrame *statusBox(const QString &name, kit::StatusPair kit::StatusColors::*pair)
{
    auto *box = new QFrame;
    box->setObjectName(name);
    kit::themedStyleSheet(box, [name, pair](const kit::Theme &t) {
        // The pair is a pointer to a member, so each run of this function takes the colours from
        // the theme it is handed, not from the one in force when the box was made.
        const kit::StatusPair &p = t.status.*pair;
        // The selector names the box because QLabel is itself a QFrame: a plain QFrame rule would
        // paint the background and radius on the labels inside as well. The first arg call fills
        // %1 and %2 in one pass, then %3 gets the radius and %4 the text colour.
        return QStringLiteral("QFrame#%1 { background: %2; border: none; border-radius: %3px; }"
                              "QFrame#%1 QLabel { color: %4; background: transparent; }")
            .arg(name, p.background.name())
            .arg(kBoxRadius)
            .arg(p.foreground.name());
    });
    return box;
}

// Made outside the coroutines: g++ 12 mishandles braced initializers inside one.
kit::ScreenAction editorAction(QString what, QWidget *host, std::function<void(bool)> busy)
{
    // No buttons are listed here: the editor enables and disables its own through the busy
    // callback.
    kit::ScreenAction action{.what = std::move(what), .snackbarHost = host};
    action.onBusyChanged = std::move(busy);
    action.length = kit::ActionLength::lengthy; // AI writes the drafts
    return action;
}

kit::ConfirmOptions discardOptions()
{
    kit::ConfirmOptions options;
    options.destructive = true;
    return options;
}

} // namespace

GeneratedDocumentEditor::GeneratedDocumentEditor(cells::Container &container, QString documentId, QWidget *parent)
    : kit::Dialog(parent), container_(container), documentId_(std::move(documentId))
{
    setObjectName(QStringLiteral("GeneratedDocumentEditor"));
    setModal(true);
    setMaximumSize(kMaxWidth, kMaxHeight);
    resize(kMaxWidth, kMaxHeight);

    // A stacked layout gives each page its whole rectangle and ignores margins: the padding
    // is the frame's around it.
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(kit::Padding::dialog);
    pages_ = new QStackedLayout;
    frame->addLayout(pages_);

    loadingPage_ = new kit::LoadingState;
    pages_->addWidget(loadingPage_);

    errorPage_ = new QWidget;
    errorColumn_ = new QVBoxLayout(errorPage_);
    errorColumn_->setContentsMargins(0, 0, 0, 0);
    errorClose_ = kit::makeButton(kit::ButtonWeight::text);
    errorClose_->setObjectName(QStringLiteral("editorErrorClose"));
    // showError inserts the error state at index 1, between these two stretches, which centres it
    // vertically above the button row. Adding an item before them would shift that index.
    errorColumn_->addStretch(1);
    errorColumn_->addStretch(1);
    auto *errorButtons = new QHBoxLayout;
    errorButtons->addStretch(1);
    errorButtons->addWidget(errorClose_);
    errorColumn_->addLayout(errorButtons);
    pages_->addWidget(errorPage_);

    documentPage_ = new QWidget;
    title_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    title_->setObjectName(QStringLiteral("draftTitle"));
    title_->setWordWrap(true);
    kit::markHeading(title_);
    version_ = kit::styledLabel({}, &kit::TextStyles::titleMedium, &kit::ColorScheme::onSurfaceVariant);
    version_->setObjectName(QStringLiteral("draftVersion"));
    auto *header = new QHBoxLayout;
    header->setSpacing(kit::Spacing::item);
    header->addWidget(title_, 1);
    header->addWidget(version_, 0, Qt::AlignVCenter);

    auto *noticeBox = statusBox(QStringLiteral("draftNotice"), &kit::StatusColors::accent);
    notice_ = new QLabel;
    notice_->setWordWrap(true);
    notice_->setFont(kit::textStylesOf().bodyMedium);
    auto *noticeLayout = new QVBoxLayout(noticeBox);
    noticeLayout->setContentsMargins(kBoxMargin, kBoxMargin, kBoxMargin, kBoxMargin);
    noticeLayout->addWidget(notice_);

    auto *warnings = statusBox(QStringLiteral("draftWarnings"), &kit::StatusColors::danger);
    // The holder carries the gap above the box, so that a hidden box leaves none.
    warnings_ = new QWidget;
    warnings_->setObjectName(QStringLiteral("draftWarningsHolder"));
    auto *holder = new QVBoxLayout(warnings_);
    holder->setContentsMargins(0, kit::Spacing::item, 0, 0);
    holder->addWidget(warnings);
    warningsHeading_ = new QLabel;
    QFont semiBold = kit::textStylesOf().bodyMedium;
    semiBold.setWeight(QFont::DemiBold);
    warningsHeading_->setFont(semiBold);
    warningsHeading_->setWordWrap(true);
    auto *warningsLayout = new QVBoxLayout(warnings);
    warningsLayout->setContentsMargins(kBoxMargin, kBoxMargin, kBoxMargin, kBoxMargin);
    warningsLayout->setSpacing(kit::Spacing::dense);
    warningsLayout->addWidget(warningsHeading_);
    warningLines_ = new QVBoxLayout;
    warningLines_->setSpacing(kit::Spacing::hairline);
    warningsLayout->addLayout(warningLines_);
    warnings_->hide();

    field_ = new QPlainTextEdit;
    field_->setObjectName(QStringLiteral("draftText"));
    // Tab moves on to the next control instead of typing a tab, so the buttons can be reached from
    // the keyboard.
    field_->setTabChangesFocus(true);
    field_->setFont(kit::textStylesOf().bodyLarge);
    // Text not saved as a version outlives the editor (closed with its page, or by an engine
    // stop): the editor of the same draft offers it again.
    texts_ = container_.read(kit::unsentTextsProvider);
    kit::markKeptByScreen(field_, unsentKey());
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // filling_ marks text set by the editor itself. Without this check, loading a draft would
        // count as an edit and put the saved text in the store as unsaved.
        if (filling_)
            return;
        // Set by any change, without comparing texts: typing a letter and deleting it again still
        // leaves the draft edited.
        edited_ = true;
        kit::keepText(*texts_, unsentKey(), field_->toPlainText());
        updateButtons();
    });
    restoredNotice_ = new kit::RestoredTextNotice(
        [] { return text::tx("Le texte que vous n’aviez pas enregistré comme version a été rétabli.",
                             "The text you had not saved as a version was restored."); },
        [this] { discardRestoredText(); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(kit::Spacing::item);
    // exports_ is filled in the order of draftExportFormats; exportButton() relies on the two
    // sharing their positions.
    for (const QString &format : draftExportFormats) {
        auto *button = kit::makeButton(kit::ButtonWeight::secondary);
        button->setObjectName(QStringLiteral("export:") + format);
        button->setText(format.toUpper());
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, format] { exportAs(format); });
        buttons->addWidget(button);
        exports_.push_back(button);
    }
    buttons->addStretch(1);
    close_ = kit::makeButton(kit::ButtonWeight::text);
    close_->setObjectName(QStringLiteral("editorClose"));
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    save_->setObjectName(QStringLiteral("saveVersion"));
    // Keeps Enter from closing the editor or saving a version through a default button.
    for (auto *b : {close_, save_, errorClose_})
        b->setAutoDefault(false);
    buttons->addWidget(close_);
    buttons->addWidget(save_);

    auto *column = new QVBoxLayout(documentPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(kit::Spacing::item);
    column->addWidget(noticeBox);
    column->addWidget(warnings_);
    column->addSpacing(kit::Spacing::field);
    column->addWidget(restoredNotice_);
    column->addWidget(field_, 1);
    column->addSpacing(kit::Spacing::field);
    column->addLayout(buttons);
    pages_->addWidget(documentPage_);
    pages_->setCurrentWidget(loadingPage_);

    // Both Close buttons go through reject(), as Escape does, so none of them can skip the
    // question about unsaved text.
    connect(close_, &QPushButton::clicked, this, &GeneratedDocumentEditor::reject);
    connect(errorClose_, &QPushButton::clicked, this, &GeneratedDocumentEditor::reject);
    connect(save_, &QPushButton::clicked, this, &GeneratedDocumentEditor::saveVersion);
    text::onLanguageChanged(this, [this] { applyTexts(); });
    updateButtons();
    // Comes last because it switches pages and its result fills the widgets built above.
    load();
}

void GeneratedDocumentEditor::applyTexts()
{
    // The draft's own title once it is loaded, a general word until then. showDocument calls this
    // again for that reason.
    setWindowTitle(document_ ? document_->title : text::tx("Brouillon", "Draft"));
    notice_->setText(text::tx("Brouillon généré à partir de votre profil validé. Relisez-le et adaptez-le avant tout envoi.",
                              "Draft generated from your validated profile. Review and adapt it before sending anything."));
    warningsHeading_->setText(
        text::tx("À vérifier : éléments absents de votre profil validé", "Check: items not found in your validated profile"));
    field_->setAccessibleName(text::tx("Texte du brouillon", "Draft text"));
    close_->setText(text::tx("Fermer", "Close"));
    errorClose_->setText(text::tx("Fermer", "Close"));
    save_->setText(text::tx("Enregistrer une version", "Save a version"));
    for (auto *button : exports_)
        button->setAccessibleDescription(text::tx("Exporter la dernière version enregistrée", "Export the last saved version"));
}

QStringList GeneratedDocumentEditor::warningLines() const
{
    QStringList out;
    // Reads the lines back from the labels on screen, bullets included; layout items that aren't
    // labels are passed over.
    for (int i = 0; i < warningLines_->count(); ++i)
        if (auto *label = qobject_cast<QLabel *>(warningLines_->itemAt(i)->widget()))
            out << label->text();
    return out;
}

QPushButton *GeneratedDocumentEditor::exportButton(const QString &format) const
{
    const qsizetype i = draftExportFormats.indexOf(format);
    // An unknown format is found at -1 and gives null.
    return i < 0 ? nullptr : exports_[std::size_t(i)];
}

// Runs for the first load and again for each retry from the error page, so it starts by putting
// the loading page back.
void GeneratedDocumentEditor::load()
{
    shown_ = Shown::loading;
    pages_->setCurrentWidget(loadingPage_);
    async::spawn(QStringLiteral("load a draft"), [this, self = QPointer<GeneratedDocumentEditor>(this)]() -> QCoro::Task<> {
        std::optional<GeneratedDocument> loaded;
        std::exception_ptr failure;
        try {
            auto client = engine::requireEngineClientForScreen(container_);
            GeneratedDocument document = co_await fetchGeneratedDocument(client, documentId_);
            loaded = std::move(document);
        } catch (...) {
            // The failure is carried out of the try block, so that success and failure both pass
            // the same check that the editor still exists before a widget is touched.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (loaded)
            showDocument(*loaded, true);
        else
            showError(failure);
    });
}

void GeneratedDocumentEditor::showError(std::exception_ptr error)
{
    shown_ = Shown::error;
    // Deleted later and not at once, because a retry starts from a button inside this very widget,
    // whose click may still be in progress.
    if (error_)
        error_->deleteLater();
    error_ = new kit::ErrorState(error, [this] { load(); });
    error_->setObjectName(QStringLiteral("editorError"));
    errorColumn_->insertWidget(1, error_);
    pages_->setCurrentWidget(errorPage_);
    if (auto *retry = error_->retryButton())
        retry->setFocus();
}

// With replaceText the field takes the document's content, as after a load. Without it only the
// title, version and warnings change, so that text typed while a version was being saved is left
// alone.
void GeneratedDocumentEditor::showDocument(const GeneratedDocument &document, bool replaceText)
{
    // Has to be read before document_ is assigned; afterwards it would always be false and the
    // field would never get the first focus.
    const bool first = !document_;
    document_ = document;
    shown_ = Shown::document;
    text::setPlainText(title_, document.title);
    text::setPlainText(version_, QStringLiteral("v") + QString::number(document.currentVersion));
    while (QLayoutItem *item = warningLines_->takeAt(0)) {
        // takeAt hands over only the layout item. The label belongs to its parent widget and would
        // stay on screen if it weren't deleted too.
        delete item->widget();
        delete item;
    }
    // The flags come from the first entry of versions; without any versions there are no flags,
    // and the warnings box stays hidden.
    const QStringList flags = document.versions.empty() ? QStringList() : document.versions.front().integrityFlags;
    for (const QString &flag : flags) {
        auto *line = text::plainLabel(QStringLiteral("• ") + draftFlagText(flag));
        line->setWordWrap(true);
        line->setFont(kit::textStylesOf().bodyMedium);
        warningLines_->addWidget(line);
    }
    warnings_->setVisible(!flags.isEmpty());
    if (replaceText) {
        filling_ = true;
        field_->setPlainText(document.content);
        // The order matters: filling_ must be off again and edited_ cleared before typed text is
        // restored, since the restored text has to pass through textChanged and set edited_ again.
        filling_ = false;
        edited_ = false;
        // Typed text (edited_ and kept again through textChanged) over the saved version.
        if (kit::restoreTypedText(field_, *texts_, unsentKey()))
            restoredNotice_->showRestored();
    }
    applyTexts();
    pages_->setCurrentWidget(documentPage_);
    updateButtons();
    if (first)
        field_->setFocus();
}

kit::UnsentKey GeneratedDocumentEditor::unsentKey() const
{
    // The id is copied, but the saved text is looked up through the editor each time it is asked
    // for, so it follows document_ when a new version arrives. Such a key must therefore not be
    // used after the editor is gone.
    return {.kind = QString::fromLatin1(kUnsentDraftKind),
            .item = [id = documentId_] { return id; },
            .saved = [this] { return document_ ? document_->content : QString(); }};
}

void GeneratedDocumentEditor::discardRestoredText()
{
    // Forgotten first, then the field is refilled under filling_; otherwise the refill would count
    // as typing and put text back in the store.
    texts_->forget(QString::fromLatin1(kUnsentDraftKind), documentId_);
    filling_ = true;
    field_->setPlainText(document_ ? document_->content : QString());
    filling_ = false;
    edited_ = false;
    updateButtons();
    field_->setFocus();
}

void GeneratedDocumentEditor::updateButtons()
{
    // An unedited draft at rest allows exports only, an edited one allows saving only, and while
    // loading or busy neither is allowed. An export and a save can thus never be offered together.
    const bool ready = shown_ == Shown::document && !busy_;
    for (auto *button : exports_)
        button->setEnabled(ready && !edited_);
    save_->setEnabled(ready && edited_);
}

void GeneratedDocumentEditor::saveVersion()
{
    if (busy_ || !edited_)
        return;
    // A snapshot, because the field stays editable while the request runs; it is later compared
    // with what the field holds by then.
    const QString sent = field_->toPlainText();
    QPointer<GeneratedDocumentEditor> self(this);
    // Carries the engine's reply from the work to onSuccess. It is shared because both run after
    // this function has returned.
    auto answer = std::make_shared<std::optional<GeneratedDocument>>();
    auto action = editorAction(QStringLiteral("save a draft version"), this, [self](bool running) {
        if (!self)
            return;
        self->busy_ = running;
        self->updateButtons();
    });
    action.successText = [] { return text::tx("Version enregistrée", "Version saved"); };
    action.title = [] { return text::tx("Enregistrer une version", "Save a version"); };
    action.onSuccess = [self, answer, sent] {
        if (!self || !*answer)
            return;
        // Leaves the field as it is, since the user may have typed on.
        self->showDocument(**answer, false);
        self->restoredNotice_->hide();
        // What was typed while the version was on its way is still unsaved.
        self->edited_ = self->field_->toPlainText() != sent;
        // If "Dear" was sent and the field now holds "Dear Ms", edited_ stays true and another
        // version can be saved. If the texts are equal, the exports become available once the
        // action is no longer busy.
        self->updateButtons();
    };
    // The work captures the store and the id instead of the editor, so it can finish and clear the
    // kept text after the editor has closed.
    kit::runScreenAction(this, container_, std::move(action),
                         [c = &container_, texts = texts_, id = documentId_, sent, answer]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*c);
                             GeneratedDocument saved = co_await createDraftVersion(client, id, sent);
                             *answer = std::move(saved);
                             // Saved even when the editor has gone meanwhile: nothing to offer again.
                             texts->sent(QString::fromLatin1(kUnsentDraftKind), id, sent);
                         });
}

void GeneratedDocumentEditor::exportAs(const QString &format)
{
    // The engine exports by draft id and never sees the field, so an edited text has to be saved
    // as a version first.
    if (busy_ || edited_)
        return;
    // Busy from the click on, so that a second click starts nothing; the buttons are disabled
    // only once the action runs, which keeps the focus on the button it started from (disabled
    // before the file is chosen, the button would pass the focus on to Close).
    busy_ = true;
    // The file is proposed under the draft's title.
    const QString name = kit::safeFileName(document_ ? document_->title : QString(), QStringLiteral("document")) + QLatin1Char('.') + format;
    async::spawn(QStringLiteral("export a draft"), [this, self = QPointer<GeneratedDocumentEditor>(this), format, name]() -> QCoro::Task<> {
        auto asked = kit::askSavePath(container_, this, name);
        const std::optional<QString> path = co_await std::move(asked);
        if (!self)
            co_return;
        // busy_ has been set since the click, so every way out with the editor still open must
        // clear it. This one function serves the action's own start and end, a cancelled file
        // dialog and an action that did not start.
        const auto done = [self](bool running) {
            if (!self)
                return;
            self->busy_ = running;
            self->updateButtons();
        };
        if (!path || path->isEmpty()) {
            done(false);
            co_return;
        }
        auto action = editorAction(QStringLiteral("export a draft"), this, done);
        action.successText = [] { return text::tx("Export enregistré", "Export saved"); };
        const bool started = kit::runScreenAction(this, container_, std::move(action),
                                                  [c = &container_, id = documentId_, format, target = *path]() -> QCoro::Task<> {
                                                      auto client = engine::requireEngineClientForScreen(*c);
                                                      // The export is fetched in full before the target is
                                                      // touched, so a failed fetch leaves an existing file
                                                      // as it was.
                                                      const QByteArray bytes = co_await fetchDraftExport(client, id, format);
                                                      kit::writeFileOrThrow(target, bytes);
                                                  });
        // An action that was not started reports no end, so the buttons are released here.
        if (!started)
            done(false);
    });
}

void GeneratedDocumentEditor::reject()
{
    // Nothing unsaved, so the editor closes without a question.
    if (!edited_) {
        QDialog::reject();
        return;
    }
    // The question is answered asynchronously, and Escape or Close can arrive again in the
    // meantime; a second request must not open a second question.
    if (asking_)
        return;
    asking_ = true;
    async::spawn(QStringLiteral("close the draft editor"), [this, self = QPointer<GeneratedDocumentEditor>(this)]() -> QCoro::Task<> {
        const bool discard = co_await kit::confirmAction(
            this, text::tx("Abandonner les modifications ?", "Discard the changes?"),
            text::tx("Le texte modifié n'a pas été enregistré comme version.", "The changed text has not been saved as a version."),
            text::tx("Abandonner", "Discard"), discardOptions());
        if (!self)
            co_return;
        // Cleared for both answers, so that after the user chooses to go on editing, the next
        // attempt to close asks again.
        asking_ = false;
        if (!discard)
            co_return;
        // Without this the next editor of the same draft would restore the text that the user has
        // just discarded.
        texts_->forget(QString::fromLatin1(kUnsentDraftKind), documentId_);
        // Calls the base class directly: edited_ is still true here, so the editor's own reject()
        // would ask the same question again.
        QDialog::reject();
    });
}

} // namespace tsy::tracking
