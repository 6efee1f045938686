#include "cv/cv_editor.h"

#include "cv/cv_api.h"
#include "cv/cv_export.h"
#include "cv/cv_derived_tabs.h"
#include "cv/cv_review_api.h"
#include "cv/cv_versions_tab.h"
#include "cv/tailor_cv_tab.h"
#include "engine_connection/engine_client.h"
#include "kit/a11y/focus_carry.h"
#include "kit/actions/last_writes.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/forms/form_field.h"
#include "kit/forms/form_parts.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/icons.h"
#include "kit/pageparts/styled.h"
#include "kit/pageparts/tabbed_page.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <qcoro/qcorosignal.h>

namespace tsy::cv {

namespace json = boost::json;

struct CvEditorCopy {
    std::optional<CvData> working;
    QString title;
    QString templateId = QStringLiteral("ats_classic");
    QString language = QStringLiteral("fr");
};

namespace {

std::chrono::milliseconds autosaveDelay{3000};

QString shownText(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

json::array &sectionArray(CvData &data, const char *key)
{
    json::value &slot = data[key];
    if (!slot.is_array())
        slot = json::array{};
    return slot.as_array();
}

json::object &identityOf(CvData &data)
{
    json::value &slot = data["identity"];
    if (!slot.is_object())
        slot = json::object{};
    return slot.as_object();
}

QWidget *wrapRow(const std::vector<QWidget *> &widgets)
{
    auto *row = new QWidget;
    kit::layout::Grid{}.flow(widgets, 3).spacing(12, 12).attachTo(row);
    return row;
}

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
      onOpen_(std::move(onOpen)), copy_(std::make_unique<CvEditorCopy>())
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
            if (content_)
                if (auto *title = content_->findChild<kit::TextField *>(QStringLiteral("cvTitle")))
                    QTimer::singleShot(0, title->lineEdit(), [edit = title->lineEdit()] { edit->setFocus(Qt::OtherFocusReason); });
            return tabs_;
        },
        // A later answer never replaces the working copy; after a reload it fills a new one.
        {.update = [this](QWidget *, const CvDocument &document) {
             if (!copy_->working) {
                 load(document);
                 rebuildEdit();
             }
         }});

    // Edits not sent when the application quits are sent before the engine stops.
    container_.read(kit::lastWritesProvider)->add(this, [self = QPointer<CvEditor>(this)]() -> QCoro::Task<> {
        if (self && (self->state_ != CvSaveState::saved || self->line_->busy))
            co_await self->saveCvDocument();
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
    // Leaving with unsaved edits sends them once more. The body is built now, from values;
    // the PUT needs nothing of this editor, waits for one on its way, and tells a failure
    // in the window the editor was in.
    if (copy_->working && (state_ != CvSaveState::saved || line_->busy) && changes_ > 0) {
        json::object body = cvSaveBody(copy_->title, copy_->templateId, copy_->language, *copy_->working);
        async::spawn(QStringLiteral("save a CV on leaving"),
                     [container = QPointer<cells::Container>(&container_), id = documentId_, line = line_,
                      host = QPointer<QWidget>(window()), body = std::move(body)]() mutable -> QCoro::Task<> {
                         while (line->busy) {
                             co_await qCoro(line.get(), &CvSaveLine::idle);
                             // The container may have gone meanwhile (the program ending).
                             if (!container)
                                 co_return;
                         }
                         line->busy = true;
                         try {
                             co_await api::updateCvDocument(engine::requireEngineClientForScreen(*container), id, std::move(body));
                         } catch (...) {
                             line->finish();
                             if (host)
                                 kit::showErrorSnackbar(host, std::current_exception());
                             co_return;
                         }
                         line->finish();
                         if (container)
                             container->invalidate(cvDocumentsProvider);
                     });
    }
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
    state_ = state;
    stateLabel_->setText(cvSaveStateLabel(state));
}

void CvEditor::scheduleCvAutosave(bool structural)
{
    ++changes_;
    setState(CvSaveState::dirty);
    if (structural) {
        ++revision_;
        rebuildEdit();
    }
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
    editScroll_ = new QScrollArea;
    editScroll_->setObjectName(QStringLiteral("cvEditScroll"));
    editScroll_->setWidgetResizable(true);
    editScroll_->setFrameShape(QFrame::NoFrame);
    editScroll_->setFocusPolicy(Qt::NoFocus); // its fields take the Tab, not the area
    rebuildEdit();
    return editScroll_;
}

void CvEditor::rebuildEdit()
{
    if (!editScroll_ || !copy_->working)
        return;
    // A structural change builds the fields again from the working copy, where the view was.
    const int scrolled = editScroll_->verticalScrollBar()->value();
    QWidget *old = editScroll_->widget();
    const kit::a11y::FocusCarry carry(old);
    content_ = buildEdit();
    // The focus goes across before the old fields go: a button pressed (Move up, Add) or a
    // box ticked keeps the keyboard where it was.
    carry.giveTo(content_);
    editScroll_->takeWidget();
    editScroll_->setWidget(content_);
    editScroll_->verticalScrollBar()->setValue(scrolled);
    if (old)
        old->deleteLater();
}

QWidget *CvEditor::buildEdit()
{
    CvData &data = *copy_->working;
    std::vector<QWidget *> cards;
    const auto changed = [this] { scheduleCvAutosave(false); };

    // Title, template and language.
    auto *title = new kit::TextField([] { return text::tx("Titre du CV", "CV title"); });
    title->setObjectName(QStringLiteral("cvTitle"));
    title->setFixedWidth(320);
    title->lineEdit()->setText(copy_->title);
    connect(title->lineEdit(), &QLineEdit::textEdited, this, [this, changed](const QString &typed) {
        copy_->title = typed;
        refreshTitle();
        changed();
    });
    auto *templates = new QComboBox;
    templates->setObjectName(QStringLiteral("cvTemplate"));
    templates->setFixedWidth(280);
    templates->setAccessibleName(text::tx("Modèle", "Template"));
    for (const QString &id : cvTemplateIds())
        templates->addItem(cvTemplateLabel(text::current(), id), id);
    templates->setCurrentIndex(templates->findData(copy_->templateId));
    connect(templates, &QComboBox::activated, this, [this, templates, changed](int index) {
        if (index < 0)
            return;
        copy_->templateId = templates->itemData(index).toString();
        changed();
    });
    auto *languages = new QComboBox;
    languages->setObjectName(QStringLiteral("cvLanguage"));
    languages->setFixedWidth(200);
    languages->setAccessibleName(text::tx("Langue", "Language"));
    for (const QString &code : cvLanguageCodes())
        languages->addItem(cvLanguageLabel(text::current(), code), code);
    languages->setCurrentIndex(languages->findData(copy_->language));
    connect(languages, &QComboBox::activated, this, [this, languages, changed](int index) {
        if (index < 0)
            return;
        copy_->language = languages->itemData(index).toString();
        changed();
    });
    cards.push_back(new kit::SectionCard({.title = text::tx("Modèle", "Template"), .child = wrapRow({title, templates, languages})}));

    // Identity: six texts; its links are kept as they are.
    std::vector<QWidget *> identityFields;
    for (const char *key : {"full_name", "headline", "email", "phone", "city", "country"}) {
        const QString name = QString::fromLatin1(key);
        auto *field = new kit::TextField([name] { return cvFieldLabel(text::current(), name); });
        field->setObjectName(QStringLiteral("cvIdentity_") + name);
        field->setFixedWidth(280);
        field->lineEdit()->setText(shownText(identityOf(data).if_contains(key)));
        connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, key, changed](const QString &typed) {
            identityOf(*copy_->working)[key] = kit::jsonString(typed);
            changed();
        });
        identityFields.push_back(field);
    }
    cards.push_back(new kit::SectionCard({.title = cvSectionTitle(text::current(), QStringLiteral("identity")),
                                          .child = wrapRow(identityFields)}));

    // Summary and goals schedule the autosave like every other field.
    for (const char *key : {"summary", "goals"}) {
        auto *area = new QPlainTextEdit;
        area->setObjectName(QStringLiteral("cv_") + QLatin1String(key));
        area->setAccessibleName(cvSectionTitle(text::current(), QLatin1String(key)));
        area->setTabChangesFocus(true);
        area->setPlainText(shownText(data.if_contains(key)));
        area->setFixedHeight(std::string_view(key) == "summary" ? 96 : 56);
        connect(area, &QPlainTextEdit::textChanged, this, [this, area, key, changed] {
            const int limit = std::string_view(key) == "summary" ? 1200 : 600;
            const QString typed = area->toPlainText().left(limit);
            (*copy_->working)[key] = kit::jsonString(typed);
            changed();
        });
        cards.push_back(new kit::SectionCard({.title = cvSectionTitle(text::current(), QLatin1String(key)), .child = area}));
    }

    // One card per section of the table.
    for (const CvSectionSpec &section : cvSections()) {
        json::array &entries = sectionArray(data, section.key);
        auto *add = kit::makeButton(kit::ButtonWeight::text, kit::icons::add);
        add->setObjectName(QStringLiteral("cvAdd_") + QLatin1String(section.key));
        add->setText(text::tx("Ajouter", "Add"));
        connect(add, &QPushButton::clicked, this, [this, &section] {
            sectionArray(*copy_->working, section.key).emplace_back(newCvEntry(section));
            scheduleCvAutosave(true);
        });
        auto *column = new QWidget;
        auto *layout = kit::layout::Column{}.spacing(kit::layout::Gap::field).attachTo(column);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].is_object())
                entries[i] = json::object{};
            const json::object &entry = entries[i].as_object();
            auto *card = new QFrame;
            card->setObjectName(QStringLiteral("cvEntry_%1_%2").arg(QLatin1String(section.key)).arg(i));
            card->setProperty("tsyCard", true);
            auto *heading = kit::styledLabel(text::tx("Entrée ", "Entry ") + QString::number(i + 1), &kit::TextStyles::titleSmall);
            auto *untitled = kit::styledLabel(text::tx("Non enregistrée sans intitulé", "Not saved without a title"),
                                              &kit::TextStyles::bodySmall, &kit::ColorScheme::error);
            untitled->setObjectName(QStringLiteral("cvUntitled"));
            untitled->setVisible(cvEntryUntitled(section, entry));
            auto *up = new kit::IconButton(kit::icons::arrowUpward, [] { return text::tx("Monter", "Move up"); });
            up->setObjectName(QStringLiteral("cvUp"));
            auto *down = new kit::IconButton(kit::icons::arrowDownward, [] { return text::tx("Descendre", "Move down"); });
            down->setObjectName(QStringLiteral("cvDown"));
            auto *remove = new kit::IconButton(kit::icons::remove, [] { return text::tx("Retirer", "Remove"); });
            remove->setObjectName(QStringLiteral("cvRemove"));
            up->setEnabled(i > 0);
            down->setEnabled(i + 1 < entries.size());
            const auto move = [this, &section](std::size_t from, std::size_t to) {
                json::array &list = sectionArray(*copy_->working, section.key);
                std::swap(list[from], list[to]);
                scheduleCvAutosave(true);
            };
            connect(up, &QAbstractButton::clicked, this, [move, i] { move(i, i - 1); });
            connect(down, &QAbstractButton::clicked, this, [move, i] { move(i, i + 1); });
            connect(remove, &QAbstractButton::clicked, this, [this, &section, i] {
                json::array &list = sectionArray(*copy_->working, section.key);
                list.erase(list.begin() + std::ptrdiff_t(i));
                scheduleCvAutosave(true);
            });
            std::vector<QWidget *> editors;
            for (const CvFieldSpec &field : section.fields) {
                const QString key = QString::fromLatin1(field.key);
                const auto write = [this, &section, i, &field](json::value value) {
                    json::array &list = sectionArray(*copy_->working, section.key);
                    if (i < list.size() && list[i].is_object())
                        list[i].as_object()[field.key] = std::move(value);
                };
                const json::value *value = entry.if_contains(field.key);
                switch (field.kind) {
                case CvFieldKind::text: {
                    auto *edit = new kit::TextField([key] { return cvFieldLabel(text::current(), key); });
                    edit->setObjectName(QStringLiteral("cvField_") + key);
                    edit->setFixedWidth(field.optionalDate ? 150 : 280);
                    edit->lineEdit()->setText(shownText(value));
                    if (field.optionalDate)
                        edit->setHint([] { return text::tx("AAAA ou AAAA-MM", "YYYY or YYYY-MM"); });
                    const bool isTitle = std::string_view(field.key) == section.titleField;
                    connect(edit->lineEdit(), &QLineEdit::textEdited, this,
                            [write, changed, untitled, isTitle](const QString &typed) {
                                write(kit::jsonString(typed));
                                if (isTitle)
                                    untitled->setVisible(typed.trimmed().isEmpty());
                                changed();
                            });
                    editors.push_back(edit);
                    break;
                }
                case CvFieldKind::multi:
                case CvFieldKind::lines: {
                    const bool lines = field.kind == CvFieldKind::lines;
                    auto *edit = new kit::MultiLineField([key] { return cvFieldLabel(text::current(), key); }, 2, lines ? 6 : 5);
                    edit->setObjectName(QStringLiteral("cvField_") + key);
                    edit->setFixedWidth(580);
                    if (lines) {
                        QStringList items;
                        if (value && value->is_array())
                            for (const json::value &item : value->get_array())
                                items << shownText(&item);
                        edit->edit()->setPlainText(items.join(QLatin1Char('\n')));
                        edit->setHint([] { return text::tx("Un point par ligne", "One item per line"); });
                    } else {
                        edit->edit()->setPlainText(shownText(value));
                    }
                    connect(edit->edit(), &QPlainTextEdit::textChanged, this, [write, changed, edit, lines] {
                        const QString typed = edit->edit()->toPlainText();
                        if (lines) {
                            json::array items;
                            for (const QString &line : typed.split(QLatin1Char('\n')))
                                items.emplace_back(kit::jsonString(line));
                            write(std::move(items));
                        } else {
                            write(kit::jsonString(typed.left(600)));
                        }
                        changed();
                    });
                    editors.push_back(edit);
                    break;
                }
                case CvFieldKind::flag: {
                    auto *box = new QCheckBox;
                    box->setObjectName(QStringLiteral("cvField_") + key);
                    box->setText(cvFieldLabel(text::current(), key));
                    box->setFixedWidth(200);
                    box->setChecked(kit::readBool(entry, field.key));
                    connect(box, &QCheckBox::toggled, this, [this, write](bool on) {
                        write(on);
                        scheduleCvAutosave(true);
                    });
                    editors.push_back(box);
                    break;
                }
                case CvFieldKind::choice: {
                    auto *menu = new QComboBox;
                    menu->setObjectName(QStringLiteral("cvField_") + key);
                    menu->setAccessibleName(cvFieldLabel(text::current(), key));
                    menu->setFixedWidth(220);
                    for (const QString &choice : field.choices)
                        menu->addItem(cvChoiceLabel(text::current(), key, choice), choice);
                    const int at = menu->findData(shownText(value));
                    menu->setCurrentIndex(at < 0 || !value || !value->is_string() ? 0 : at);
                    // Picking the choice shown for a missing value writes it too.
                    connect(menu, &QComboBox::activated, this, [write, changed, menu](int index) {
                        if (index < 0)
                            return;
                        write(kit::jsonString(menu->itemData(index).toString()));
                        changed();
                    });
                    editors.push_back(menu);
                    break;
                }
                }
            }
            using namespace kit::layout;
            Column{Row{heading, untitled, Stretch{}, up, down, remove}.spacing(Gap::dense), wrapRow(editors)}
                .spacing(Gap::item)
                .padding({12, 12, 12, 12})
                .attachTo(card);
            layout->addWidget(card);
        }
        cards.push_back(new kit::SectionCard(
            {.title = cvSectionTitle(text::current(), QLatin1String(section.key)), .child = column, .trailing = add}));
    }

    // Interests, comma-separated.
    auto *interests = new kit::TextField([] { return cvSectionTitle(text::current(), QStringLiteral("interests")); });
    interests->setObjectName(QStringLiteral("cvInterests"));
    interests->setHint([] { return text::tx("Séparés par des virgules", "Comma-separated"); });
    {
        QStringList items;
        if (const json::value *list = data.if_contains("interests"); list && list->is_array())
            for (const json::value &item : list->get_array())
                items << shownText(&item);
        interests->lineEdit()->setText(items.join(QStringLiteral(", ")));
    }
    connect(interests->lineEdit(), &QLineEdit::textEdited, this, [this, changed](const QString &typed) {
        json::array items;
        for (const QString &part : typed.split(QLatin1Char(',')))
            if (!part.trimmed().isEmpty())
                items.emplace_back(kit::jsonString(part.trimmed()));
        (*copy_->working)["interests"] = std::move(items);
        changed();
    });
    cards.push_back(new kit::SectionCard({.title = cvSectionTitle(text::current(), QStringLiteral("interests")), .child = interests}));

    auto *references = new kit::ToggleSwitch(text::tx("Références disponibles sur demande", "References available on request"));
    references->setObjectName(QStringLiteral("cvReferencesOnRequest"));
    references->setChecked(kit::readBool(data, "references_on_request"));
    connect(references, &QAbstractButton::toggled, this, [this](bool on) {
        (*copy_->working)["references_on_request"] = on;
        scheduleCvAutosave(true);
    });
    auto *referencesLabel = kit::styledLabel(text::tx("Références disponibles sur demande", "References available on request"),
                                             &kit::TextStyles::bodyMedium);
    auto *referencesRow = new QWidget;
    kit::layout::Row{references, referencesLabel, kit::layout::Stretch{}}.spacing(kit::layout::Gap::item).attachTo(referencesRow);
    cards.push_back(referencesRow);

    auto *content = new QWidget;
    auto *column = kit::layout::Column{}.spacing(kit::layout::Gap::field).padding({16, 16, 16, 16}).attachTo(content);
    for (QWidget *card : cards)
        column->addWidget(card);
    column->addStretch();
    return content;
}

} // namespace tsy::cv
