#include "cv/cv_edit_form.h"

#include "cv/cv_api.h"
#include "cv/cv_editor_copy.h"
#include "cv/cv_section_editor.h"
#include "kit/forms/form_field.h"
#include "kit/format/json_readers.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/styled.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tsy::cv {

namespace json = boost::json;

namespace {

json::object &identityOf(CvData &data)
{
    json::value &slot = data["identity"];
    if (!slot.is_object())
        slot = json::object{};
    return slot.as_object();
}

// A card whose content is made inside it, titled in the active language.
kit::SectionCard *titledCard(std::function<QString()> title, QWidget *parent)
{
    auto *card = new kit::SectionCard({.title = title()}, parent);
    text::onLanguageChanged(card, [card, title = std::move(title)] { card->setTitle(title()); });
    return card;
}

// Widgets side by side, three a row, 12 apart.
QWidget *wrapRow(QWidget *row, const std::vector<QWidget *> &widgets)
{
    kit::layout::Grid{}.flow(widgets, 3).spacing(12, 12).attachTo(row);
    return row;
}

} // namespace

CvEditForm::CvEditForm(CvEditorCopy &copy, Hooks hooks, QWidget *parent)
    : QWidget(parent), copy_(copy), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("cvEditForm"));
}

CvSectionEditor *CvEditForm::section(const QString &key) const
{
    for (CvSectionEditor *section : sections_)
        if (QLatin1String(section->section().key) == key)
            return section;
    return nullptr;
}

int CvEditForm::entryCount() const
{
    int count = 0;
    for (const CvSectionEditor *section : sections_)
        count += section->entryCount();
    return count;
}

int CvEditForm::builtEntryCount() const
{
    int count = 0;
    for (const CvSectionEditor *section : sections_)
        for (int i = 0; i < section->entryCount(); ++i)
            count += section->isBuilt(i) ? 1 : 0;
    return count;
}

void CvEditForm::focusTitleWhenBuilt()
{
    focusTitle_ = true;
    if (title_)
        QTimer::singleShot(0, title_, [edit = title_] { edit->setFocus(Qt::OtherFocusReason); });
}

QScrollArea *CvEditForm::area() const
{
    QWidget *viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
}

void CvEditForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!built_ && copy_.working)
        build();
}

void CvEditForm::build()
{
    built_ = true;
    auto *column = kit::layout::Column{}.spacing(kit::layout::Gap::field).padding({16, 16, 16, 16}).attachTo(this);
    // Each block is whole before it shows: its widgets are shown and styled with it, once.
    const auto place = [column](QWidget *block) {
        column->addWidget(block);
        block->show();
    };
    place(templateCard());
    place(identityCard());
    place(textCard("summary"));
    place(textCard("goals"));
    const CvSectionEditor::Hooks sectionHooks{.onFieldChanged = [this](bool structural) { hooks_.changed(structural); },
                                              .onEntriesChanged = [this] { hooks_.changed(true); }};
    for (const CvSectionSpec &spec : cvSections()) {
        auto *section = new CvSectionEditor(spec, copy_, sectionHooks, this);
        sections_.push_back(section);
        place(section);
    }
    place(interestsCard());
    place(referencesRow());
    column->addStretch();

    if (QScrollArea *scroll = area()) {
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CvEditForm::scheduleFill);
        scroll->viewport()->installEventFilter(this);
    }
    // What the first frame shows has its fields.
    fillView(30);
    if (focusTitle_)
        focusTitleWhenBuilt();
}

bool CvEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        scheduleFill();
    return QWidget::eventFilter(watched, event);
}

void CvEditForm::scheduleFill()
{
    if (fillPending_)
        return;
    fillPending_ = true;
    // A timer, not a posted call: the frame in between is painted, and input is taken.
    QTimer::singleShot(0, this, [this] {
        fillPending_ = false;
        fillView(8);
    });
}

void CvEditForm::fillView(int budgetMs)
{
    QScrollArea *scroll = area();
    if (!scroll)
        return;
    // The geometry as the next frame will have it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar *bar = scroll->verticalScrollBar();
    const int top = bar->value();
    const int view = std::max(scroll->viewport()->height(), 200);
    const int from = top - view / 2;
    const int to = top + 2 * view;

    // What the view shows first is kept in place: entries made above it grow or shrink.
    QWidget *anchor = nullptr;
    int anchorY = 0;
    const auto yOf = [this](QWidget *w) { return w->mapTo(this, QPoint(0, 0)).y(); };
    for (CvSectionEditor *section : sections_) {
        for (int i = 0; i < section->entryCount() && !anchor; ++i) {
            QFrame *card = section->entryCard(i);
            if (yOf(card) + card->height() > top)
                anchor = card;
        }
        if (anchor)
            break;
    }
    if (anchor)
        anchorY = yOf(anchor);

    QElapsedTimer clock;
    clock.start();
    bool made = false;
    bool more = false;
    for (CvSectionEditor *section : sections_) {
        for (int i = 0; i < section->entryCount(); ++i) {
            if (section->isBuilt(i))
                continue;
            QFrame *card = section->entryCard(i);
            const int y = yOf(card);
            if (y > to)
                break;
            if (y + card->height() < from)
                continue;
            if (clock.elapsed() >= budgetMs) {
                more = true;
                break;
            }
            section->buildEntry(i);
            made = true;
        }
        if (more)
            break;
    }
    if (made) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (anchor && anchorY < top)
            bar->setValue(bar->value() + yOf(anchor) - anchorY);
    }
    if (more || made)
        scheduleFill();
}

QWidget *CvEditForm::templateCard()
{
    auto *card = titledCard([] { return text::tx("Modèle", "Template"); }, this);
    auto *row = new QWidget(card);
    auto *title = new kit::TextField([] { return text::tx("Titre du CV", "CV title"); }, row);
    title->setObjectName(QStringLiteral("cvTitle"));
    title->setFixedWidth(320);
    title->lineEdit()->setText(copy_.title);
    title_ = title->lineEdit();
    connect(title->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) {
        copy_.title = typed;
        hooks_.titleChanged();
        hooks_.changed(false);
    });
    auto *templates = new QComboBox(row);
    templates->setObjectName(QStringLiteral("cvTemplate"));
    templates->setFixedWidth(280);
    for (const QString &id : cvTemplateIds())
        templates->addItem(cvTemplateLabel(text::current(), id), id);
    templates->setCurrentIndex(templates->findData(copy_.templateId));
    connect(templates, &QComboBox::activated, this, [this, templates](int index) {
        if (index < 0)
            return;
        copy_.templateId = templates->itemData(index).toString();
        hooks_.changed(false);
    });
    auto *languages = new QComboBox(row);
    languages->setObjectName(QStringLiteral("cvLanguage"));
    languages->setFixedWidth(200);
    for (const QString &code : cvLanguageCodes())
        languages->addItem(cvLanguageLabel(text::current(), code), code);
    languages->setCurrentIndex(languages->findData(copy_.language));
    connect(languages, &QComboBox::activated, this, [this, languages](int index) {
        if (index < 0)
            return;
        copy_.language = languages->itemData(index).toString();
        hooks_.changed(false);
    });
    text::onLanguageChanged(row, [templates, languages] {
        templates->setAccessibleName(text::tx("Modèle", "Template"));
        languages->setAccessibleName(text::tx("Langue", "Language"));
        for (int i = 0; i < templates->count(); ++i)
            templates->setItemText(i, cvTemplateLabel(text::current(), templates->itemData(i).toString()));
        for (int i = 0; i < languages->count(); ++i)
            languages->setItemText(i, cvLanguageLabel(text::current(), languages->itemData(i).toString()));
    });
    card->addChild(wrapRow(row, {title, templates, languages}));
    return card;
}

QWidget *CvEditForm::identityCard()
{
    // Six texts; the identity's links are kept as they are.
    auto *card = titledCard([] { return cvSectionTitle(text::current(), QStringLiteral("identity")); }, this);
    auto *row = new QWidget(card);
    std::vector<QWidget *> fields;
    for (const char *key : {"full_name", "headline", "email", "phone", "city", "country"}) {
        const QString name = QString::fromLatin1(key);
        auto *field = new kit::TextField([name] { return cvFieldLabel(text::current(), name); }, row);
        field->setObjectName(QStringLiteral("cvIdentity_") + name);
        field->setFixedWidth(280);
        field->lineEdit()->setText(cvShownText(identityOf(*copy_.working).if_contains(key)));
        connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, key](const QString &typed) {
            identityOf(*copy_.working)[key] = kit::jsonString(typed);
            hooks_.changed(false);
        });
        fields.push_back(field);
    }
    card->addChild(wrapRow(row, fields));
    return card;
}

QWidget *CvEditForm::textCard(const char *key)
{
    const QString name = QLatin1String(key);
    const bool summary = std::string_view(key) == "summary";
    auto *card = titledCard([name] { return cvSectionTitle(text::current(), name); }, this);
    auto *area = new QPlainTextEdit(card);
    area->setObjectName(QStringLiteral("cv_") + name);
    area->setTabChangesFocus(true);
    area->setPlainText(cvShownText(copy_.working->if_contains(key)));
    area->setFixedHeight(summary ? 96 : 56);
    text::onLanguageChanged(area, [area, name] { area->setAccessibleName(cvSectionTitle(text::current(), name)); });
    connect(area, &QPlainTextEdit::textChanged, this, [this, area, key, summary] {
        (*copy_.working)[key] = kit::jsonString(area->toPlainText().left(summary ? 1200 : 600));
        hooks_.changed(false);
    });
    card->addChild(area);
    return card;
}

QWidget *CvEditForm::interestsCard()
{
    // Comma-separated.
    auto *card = titledCard([] { return cvSectionTitle(text::current(), QStringLiteral("interests")); }, this);
    auto *interests = new kit::TextField([] { return cvSectionTitle(text::current(), QStringLiteral("interests")); }, card);
    interests->setObjectName(QStringLiteral("cvInterests"));
    interests->setHint([] { return text::tx("Séparés par des virgules", "Comma-separated"); });
    QStringList items;
    if (const json::value *list = copy_.working->if_contains("interests"); list && list->is_array())
        for (const json::value &item : list->get_array())
            items << cvShownText(&item);
    interests->lineEdit()->setText(items.join(QStringLiteral(", ")));
    connect(interests->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) {
        json::array parts;
        for (const QString &part : typed.split(QLatin1Char(',')))
            if (!part.trimmed().isEmpty())
                parts.emplace_back(kit::jsonString(part.trimmed()));
        (*copy_.working)["interests"] = std::move(parts);
        hooks_.changed(false);
    });
    card->addChild(interests);
    return card;
}

QWidget *CvEditForm::referencesRow()
{
    auto *row = new QWidget(this);
    auto *references = new kit::ToggleSwitch(row);
    references->setObjectName(QStringLiteral("cvReferencesOnRequest"));
    references->setChecked(kit::readBool(*copy_.working, "references_on_request"));
    connect(references, &QAbstractButton::toggled, this, [this](bool on) {
        (*copy_.working)["references_on_request"] = on;
        hooks_.changed(true);
    });
    auto *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, row);
    text::onLanguageChanged(row, [references, label] {
        const QString name = text::tx("Références disponibles sur demande", "References available on request");
        references->setAccessibleName(name);
        label->setText(name);
    });
    kit::layout::Row{references, label, kit::layout::Stretch{}}.spacing(kit::layout::Gap::item).attachTo(row);
    return row;
}

} // namespace tsy::cv
