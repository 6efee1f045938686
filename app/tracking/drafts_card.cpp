/*
 * Shows the drafts of one saved opportunity and runs the steps that create and edit them. Two
 * watched cells drive the card: one tells whether AI can be used, the other brings the list, which
 * render turns into rows. Choosing a type in the menu waits for the first, asks for the source if
 * AI is usable, posts the request, then invalidates the list and opens the new draft. The creation
 * and editing coroutines can outlast the card, so they hold a QPointer to it and test that after
 * waiting, before touching members.
 */
#include "tracking/drafts_card.h"

#include "ai/ai_api.h"
#include "ai/ai_consent.h"
#include "engine_connection/engine_client.h"
#include "kit/a11y/focus_carry.h"
#include "kit/format/action_text.h"
#include "kit/dialogs/dialogs.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/compact_row.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/unreadable_row.h"
#include "opportunities/opportunity_detail_api.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/draft_editor.h"
#include "tracking/sheet_parts.h"
#include "tracking/tracking_api.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tsy::tracking {

namespace {


// A choice of the source dialog: its icon, its label and the line under it, as one button.
QPushButton *choiceButton(kit::Icon icon, const QString &objectName)
{
    auto *button = new QPushButton;
    button->setObjectName(objectName);
    // Qt makes push buttons inside a dialog auto-default, which lets Enter press them. Turned off,
    // neither choice becomes the dialog's default button.
    button->setAutoDefault(false);
    button->setFlat(true);
    button->setIcon(kit::glyphIcon(icon, 24, kit::currentTheme().scheme.primary));
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; }"));
    return button;
}

} // namespace

DraftSourceDialog::DraftSourceDialog(const QString &docTypeLabel, QWidget *parent) : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("DraftSourceDialog"));
    setModal(true);
    setWindowTitle(docTypeLabel);
    auto *heading = kit::styledLabel(docTypeLabel, &kit::TextStyles::headlineSmall);
    kit::markHeading(heading);
    template_ = choiceButton(kit::icons::viewQuilt, QStringLiteral("builtInTemplate"));
    ai_ = choiceButton(kit::icons::autoAwesome, QStringLiteral("draftWithAi"));
    using namespace kit::layout;
    auto *box = Column{heading, template_, ai_}.spacing(Gap::item).attachTo(this);
    forDialog(box, Gap::section);
    // Ties the dialog to its size hint, so it grows or shrinks when a language change gives the
    // buttons longer or shorter texts.
    box->setSizeConstraint(QLayout::SetFixedSize);
    // Each button stores its answer before accept(), because createGeneratedDraft reads choice()
    // once the dialog has finished: false is the template, true is AI, and no value means the
    // dialog was closed without choosing.
    connect(template_, &QPushButton::clicked, this, [this] {
        choice_ = false;
        accept();
    });
    connect(ai_, &QPushButton::clicked, this, [this] {
        choice_ = true;
        accept();
    });
    // The only place where the buttons get their texts. Name and explanation share the visible
    // text, split by a newline, while the accessible name and description keep them apart for
    // screen readers.
    text::onLanguageChanged(this, [this] {
        const QString templateName = text::tx("Modèle intégré", "Built-in template");
        const QString templateLine = text::tx("Rédigé localement à partir de votre profil.", "Written locally from your profile.");
        const QString aiName = text::tx("Rédiger avec l'IA", "Draft with AI");
        const QString aiLine = text::tx("À partir de votre profil anonymisé ; les ajouts non présents dans le profil sont signalés.",
                                        "From your anonymised profile; additions not in the profile are flagged.");
        template_->setText(templateName + QLatin1Char('\n') + templateLine);
        template_->setAccessibleName(templateName);
        template_->setAccessibleDescription(templateLine);
        ai_->setText(aiName + QLatin1Char('\n') + aiLine);
        ai_->setAccessibleName(aiName);
        ai_->setAccessibleDescription(aiLine);
    });
    template_->setFocus();
}

// language_ starts as the interface language and is sent as the language of a new draft. sheet_ is
// where errors of a creation are shown, with the card itself as the fallback.
GeneratedDraftsCard::GeneratedDraftsCard(cells::Container &container, QWidget *sheet, QString savedId, QWidget *parent)
    : QFrame(parent), container_(container), sheet_(sheet), savedId_(std::move(savedId)),
      language_(opportunities::uiLanguageCode(text::current()))
{
    setObjectName(QStringLiteral("GeneratedDraftsCard"));
    create_ = kit::makeIconButton(QStringLiteral("createDraft"), kit::icons::create, [] { return text::tx("Créer un brouillon", "Create a draft"); });
    create_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(create_);
    // The entries start without text and carry their type code as data; applyTexts makes the
    // labels from that code, so a language change needs no new menu.
    for (const QString &code : generatedDocTypeOrder) {
        QAction *entry = menu_->addAction(QString());
        entry->setData(code);
        connect(entry, &QAction::triggered, this, [this, code] { createGeneratedDraft(code); });
    }
    create_->setMenu(menu_);

    auto *body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(kit::Spacing::hairline);
    // Built with its texts: a card made without a title has no header to take one later.
    card_ = new kit::SectionCard({.title = text::tx("Documents générés", "Generated documents"),
                                  .subtitle = text::tx("Brouillons modifiables, avec historique des versions",
                                                       "Editable drafts with version history"),
                                  .child = body,
                                  .trailing = create_});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    // Watched for as long as the card lives, so that the answer is at hand when a type is chosen.
    cells::watch(this, container_, ai::aiUsableProvider, [this](const cells::AsyncValue<bool> &value) {
        // Stored before the signal goes out, since awaitAiUsable reads aiUsable_ again when it
        // wakes. A loading value is stored too but wakes nobody.
        aiUsable_ = value;
        if (!value.isLoading())
            Q_EMIT aiUsableSettled();
    });
    // Comes after the menu, body_ and card_ are made: render fills the body and ends in
    // applyTexts, which uses all three.
    cells::watch(this, container_, generatedDraftsProvider(savedId_),
                 [this](const cells::AsyncValue<kit::ItemReads<GeneratedDraft>> &value) { render(value); });
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void GeneratedDraftsCard::applyTexts()
{
    card_->setTitle(text::tx("Documents générés", "Generated documents"));
    card_->setSubtitle(text::tx("Brouillons modifiables, avec historique des versions", "Editable drafts with version history"));
    for (QAction *entry : menu_->actions())
        entry->setText(kit::actionText(generatedDocTypeLabel(text::current(), entry->data().toString())));
    if (empty_)
        empty_->setText(text::tx("Aucun brouillon pour cette opportunité.", "No draft for this opportunity."));
    const auto l = text::current();
    // rows_ and drafts_ are matched by index, and both bounds are checked because render empties
    // and refills them at different moments. A cover letter at version 3 reads "Cover letter · v3
    // · " and its date in English.
    for (std::size_t i = 0; i < rows_.size() && i < drafts_.size(); ++i) {
        const GeneratedDraft &d = drafts_[i];
        rows_[i]->setSubtitle(generatedDocTypeLabel(l, d.docType) + QStringLiteral(" · v") + QString::number(d.currentVersion)
                              + QStringLiteral(" · ") + kit::formatDateTime(l, d.updatedAt));
    }
}

void GeneratedDraftsCard::clearBody()
{
    // empty_, error_ and rows_ point to widgets of this layout, so they are reset with it;
    // otherwise applyTexts would write to widgets already taken out. drafts_ is left for render to
    // replace.
    kit::layout::clearLayout(body_);
    empty_ = nullptr;
    error_ = nullptr;
    rows_.clear();
}

void GeneratedDraftsCard::render(const cells::AsyncValue<kit::ItemReads<GeneratedDraft>> &value)
{
    // A refresh keeps the list shown until the new one comes.
    if (value.isRefreshing() && (!rows_.empty() || empty_ || error_))
        return;
    // The list made again keeps the focus on its row (a closed editor gives it back to the row
    // that opened it, which this replaces): it never falls to the next card.
    QWidget *shown = body_->parentWidget();
    // Made before clearBody, while the old row still has the focus, and given back on both ways
    // out once the new content is in place.
    const kit::a11y::FocusCarry carry(shown);
    clearBody();
    if (value.hasError() && !value.isLoading()) {
        // The callback only invalidates the cell; the watch set up in the constructor then brings
        // the new value back here.
        error_ = new kit::ErrorState(value.error(), [this] { container_.invalidate(generatedDraftsProvider(savedId_)); });
        error_->setObjectName(QStringLiteral("draftsError"));
        body_->addWidget(error_);
        drafts_.clear();
        carry.giveTo(shown);
        return;
    }
    const kit::ItemReads<GeneratedDraft> entries =
        value.hasData() && !value.isLoading() ? value.value() : kit::ItemReads<GeneratedDraft>{};
    if (entries.empty()) {
        empty_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        empty_->setObjectName(QStringLiteral("draftsEmpty"));
        empty_->setWordWrap(true);
        body_->addWidget(empty_);
    }
    // The builder adds to rows_ while drafts_ still holds the old list, so the subtitles are left
    // empty here and filled by applyTexts once both are new. The id is copied into the click
    // handler because entries ends with this call.
    drafts_ = kit::addRows(body_, entries, [this](const GeneratedDraft &d) -> QWidget * {
        auto *row = new kit::CompactRow(new kit::IconGlyph(kit::icons::description, 22), text::oneLine(d.title), QString(),
                                              [this, id = d.id] { openDraft(id); });
        row->setObjectName(QStringLiteral("draftRow"));
        rows_.push_back(row);
        return row;
    });
    applyTexts();
    carry.giveTo(shown);
}

QCoro::Task<bool> GeneratedDraftsCard::awaitAiUsable()
{
    QPointer<GeneratedDraftsCard> self(this);
    // Checks again after each signal, since the value may be loading once more by the time this
    // resumes. self is tested first because aiUsable_ belongs to the card.
    while (self && aiUsable_.isLoading()) {
        auto settled = async::signalOrTimeout(this, &GeneratedDraftsCard::aiUsableSettled, std::chrono::minutes(5));
        if (!co_await std::move(settled))
            break;
    }
    // A wait of five minutes without an answer, or a card that is gone, counts as no AI:
    // createGeneratedDraft then goes on with the template without asking, or stops if the card is
    // gone.
    if (!self || aiUsable_.isLoading())
        co_return false;
    // Thrown on to the catch in createGeneratedDraft, which shows it, so a failed check creates no
    // draft.
    if (aiUsable_.hasError())
        std::rethrow_exception(aiUsable_.error());
    co_return aiUsable_.value();
}

void GeneratedDraftsCard::createGeneratedDraft(const QString &docType)
{
    // Stays disabled until the run ends, so a second creation cannot start from the menu
    // meanwhile. Each way out with the card still alive must enable it again.
    create_->setEnabled(false);
    async::spawn(QStringLiteral("create a draft"), [this, self = QPointer<GeneratedDraftsCard>(this), docType, savedId = savedId_]() -> QCoro::Task<> {
        std::optional<QString> opened;
        try {
            bool useAi = false;
            auto usable = awaitAiUsable();
            const bool aiUsable = co_await std::move(usable);
            if (self && aiUsable) {
                QPointer<DraftSourceDialog> dialog = new DraftSourceDialog(generatedDocTypeLabel(text::current(), docType), this);
                co_await async::openAndWait(dialog);
                // The dialog is a child of the card and dies with it, so the QPointer may be null
                // here. That reads as no choice, and deleting the null pointer below does nothing.
                const std::optional<bool> choice = dialog ? dialog->choice() : std::nullopt;
                delete dialog.data();
                if (!self || !choice) {
                    if (self)
                        create_->setEnabled(true);
                    co_return;
                }
                useAi = *choice;
            }
            if (!self)
                co_return;
            // A copy of the address, because container_ cannot be reached through the card once it
            // is destroyed, and the list is still invalidated then.
            cells::Container *c = &container_;
            // Only builds a function; nothing is posted until it is called. The consent step gets
            // two: one with the user's choice and one with use_ai false. After choosing the
            // template both make the same request.
            const auto post = [c, saved = savedId_, docType, language = language_](bool ai) {
                return std::function<QCoro::Task<GeneratedDraft>()>([c, saved, docType, language, ai]() -> QCoro::Task<GeneratedDraft> {
                    auto client = engine::requireEngineClientForScreen(*c);
                    GeneratedDraft made = co_await tracking::createGeneratedDraft(client, saved, docType, language, ai);
                    co_return made;
                });
            };
            auto running = ai::runWithAiConsent<GeneratedDraft>(this, c, post(useAi), post(false));
            const std::optional<GeneratedDraft> created = co_await std::move(running);
            // An empty result means nothing was created: the list is not fetched again, no editor
            // opens, and the button simply comes back.
            if (created) {
                // The card may be gone by now: its id was copied before the first wait.
                c->invalidate(generatedDraftsProvider(savedId));
                opened = created->id;
            }
        } catch (...) {
            // Without the card there is nowhere to show the error, and it is dropped.
            if (self)
                kit::showErrorSnackbar(sheet_ ? sheet_ : this, std::current_exception());
        }
        if (!self)
            co_return;
        create_->setEnabled(true);
        if (opened)
            openDraft(*opened, create_);
    });
}

void GeneratedDraftsCard::openDraft(QString documentId, QWidget *opener)
{
    // One editor at a time: a call made while one is open is ignored, not queued.
    if (editor_)
        return;
    // A click on a row passes no opener, so the focused widget is taken if it lies inside this
    // card. Focus elsewhere leaves it null, and Qt's own choice stands after closing.
    if (!opener)
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            opener = focused;
    auto *editor = new GeneratedDocumentEditor(container_, std::move(documentId), this);
    editor_ = editor;
    async::spawn(QStringLiteral("edit a draft"), [this, self = QPointer<GeneratedDraftsCard>(this),
                                                  editor = QPointer<GeneratedDocumentEditor>(editor),
                                                  back = QPointer<QWidget>(opener)]() -> QCoro::Task<> {
        co_await async::openAndWait(editor);
        // If the card was destroyed during the wait, it took the editor, its child, along; the
        // pointer is then null and the delete does nothing.
        delete editor.data();
        if (!self)
            co_return;
        editor_ = nullptr;
        // Qt gives the focus back to what had it when the editor opened, which after a creation
        // is wherever the disabled Create button sent it: the opener takes it instead.
        if (back && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
        // Done after every closing, saved or not, as a saved version changes the number and date
        // in the row. It follows the focus step so that render finds the focus on the old row and
        // can carry it to the new one.
        container_.invalidate(generatedDraftsProvider(savedId_));
    });
}

} // namespace tsy::tracking
