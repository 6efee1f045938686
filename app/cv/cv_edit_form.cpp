/*
 * Edits a CV in place: the fields write straight into the working copy and then tell the owner
 * through hooks whether the change was structural. The form makes itself in stages to keep the
 * first frame quick: showEvent starts build for the top cards, buildRest adds the sections, and
 * fillView makes the entries near the visible part in short timed passes. Scrolling and resizing
 * ask for further passes through scheduleFill. Entries not made yet have no fields to focus, so
 * focusNextPrevChild makes the one Tab is heading for. The section list is in screen order, which
 * the search for the anchor and the Tab handling both rely on.
 */
#include "cv/cv_edit_form.h"

#include "cv/cv_api.h"
#include "cv/cv_editor_copy.h"
#include "cv/cv_section_editor.h"
#include "kit/forms/form_field.h"
#include "kit/format/json_readers.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tsy::cv {

namespace json = boost::json;

namespace {

// Never fails on odd data: operator[] adds a null when the key is missing, and anything that is
// not an object is replaced by an empty one. This writes to the data even when the caller only
// wants to read.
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
    // The title is asked for here, before the next statement moves the function into the handler.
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

// Keeps a reference to the copy, which must outlive the form. No field is made yet; that waits for
// the first show with a working copy.
CvEditForm::CvEditForm(CvEditorCopy &copy, Hooks hooks, QWidget *parent)
    : QWidget(parent), copy_(copy), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("cvEditForm"));
}

// Null for an unknown key, and for any key until buildRest has run, as the list is empty before
// that.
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

// Counts the entries that have their fields; it equals entryCount() once filling has reached them
// all.
int CvEditForm::builtEntryCount() const
{
    int count = 0;
    for (const CvSectionEditor *section : sections_)
        for (int i = 0; i < section->entryCount(); ++i)
            count += section->isBuilt(i) ? 1 : 0;
    return count;
}

// Can be called at any time. Before the title exists only the flag is set, and build calls this
// again once the field is there.
void CvEditForm::focusTitleWhenBuilt()
{
    focusTitle_ = true;
    // Runs on the next turn with the field as context, so it is dropped if the field is destroyed
    // first.
    if (title_)
        QTimer::singleShot(0, title_, [edit = title_] { edit->setFocus(Qt::OtherFocusReason); });
}

// Relies on the nesting of QScrollArea, viewport and form. Null when the form sits anywhere else,
// and callers have to handle that.
QScrollArea *CvEditForm::area() const
{
    QWidget *viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
}

void CvEditForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show that comes before the working copy is loaded builds nothing and leaves started_
    // false, so a later show tries again.
    if (!started_ && copy_.working)
        build();
}

void CvEditForm::build()
{
    started_ = true;
    column_ = kit::layout::Column{}.spacing(kit::layout::Gap::field).padding({16, 16, 16, 16}).attachTo(this);
    place(templateCard());
    place(identityCard());
    place(textCard("summary"));
    place(textCard("goals"));
    if (focusTitle_)
        focusTitleWhenBuilt();
    // The sections start below the first screen, unless the view is taller than these cards:
    // then they are made now; else on the next turn, once the first frame has painted.
    QScrollArea *scroll = area();
    // Without a scroll area there is no view to compare with, and the rest is made at once.
    if (!scroll || sizeHint().height() < scroll->viewport()->height())
        buildRest();
    else
        QTimer::singleShot(0, this, &CvEditForm::buildRest);
}

void CvEditForm::place(QWidget *block)
{
    // Each block is whole before it shows: its widgets are shown and styled with it, once.
    column_->addWidget(block);
    // A child added to a parent already on screen does not appear at once by itself.
    block->show();
}

void CvEditForm::buildRest()
{
    if (built_)
        return;
    // Set before the sections are made; together with the check above it keeps them from being
    // added twice.
    built_ = true;
    // A field says for itself whether its change is structural, while a change to the set of
    // entries always counts as such.
    const CvSectionEditor::Hooks sectionHooks{.onFieldChanged = [this](bool structural) { hooks_.changed(structural); },
                                              .onEntriesChanged = [this] { hooks_.changed(true); }};
    for (const CvSectionSpec &spec : cvSections()) {
        auto *section = new CvSectionEditor(spec, copy_, sectionHooks, this);
        // Kept in the order of the page; fillView and the Tab handling walk this list from top to
        // bottom.
        sections_.push_back(section);
        place(section);
    }
    place(interestsCard());
    place(referencesRow());
    column_->addStretch();

    if (QScrollArea *scroll = area()) {
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CvEditForm::scheduleFill);
        // A taller view can reach entries that were out of range, and only the viewport's own
        // resize event tells of that.
        scroll->viewport()->installEventFilter(this);
    }
    // What the view shows has its fields in its next frame; what is around it comes on the
    // next turns.
    fillView(30, true);
    scheduleFill();
}

// Only listens: the event goes on to its target in every case.
bool CvEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        scheduleFill();
    return QWidget::eventFilter(watched, event);
}

void CvEditForm::scheduleFill()
{
    // Several requests in one turn, such as a burst of scroll steps, end in a single pass.
    if (fillPending_)
        return;
    fillPending_ = true;
    // A timer, not a posted call: the frame in between is painted, and input is taken.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, because fillView may ask for the next one itself and that
        // request would otherwise be dropped.
        fillPending_ = false;
        fillView(8);
    });
}

// Makes missing entries within reach of the view until the time is used up, then restores the
// scroll position and asks for another pass if needed.
void CvEditForm::fillView(int budgetMs, bool viewOnly)
{
    QScrollArea *scroll = area();
    if (!scroll)
        return;
    // The geometry as the next frame will have it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar *bar = scroll->verticalScrollBar();
    const int top = bar->value();
    // The floor of 200 gives a usable range while the viewport has little or no height.
    const int view = std::max(scroll->viewport()->height(), 200);
    // With the view at 1000 and 800 high, a normal pass covers 600 to 2600, more below than above;
    // viewOnly covers 1000 to 1800.
    const int from = viewOnly ? top : top - view / 2;
    const int to = viewOnly ? top + view : top + 2 * view;
    // Entry rectangles in the form's coordinates. The form is what scrolls, so they compare
    // directly with the scroll bar's value.
    const auto rectOf = [this](CvSectionEditor *section, int i) {
        const QRect rect = section->entryRect(i);
        return QRect(section->mapTo(this, rect.topLeft()), rect.size());
    };

    // What the view shows first is kept in place: entries made above it grow or shrink.
    CvSectionEditor *anchorSection = nullptr;
    int anchorEntry = -1;
    int anchorY = 0;
    for (CvSectionEditor *section : sections_) {
        for (int i = 0; i < section->entryCount(); ++i) {
            const QRect rect = rectOf(section, i);
            // The first entry that ends at or below the view's top edge, so one that is partly
            // scrolled out counts.
            if (rect.bottom() >= top) {
                anchorSection = section;
                anchorEntry = i;
                anchorY = rect.top();
                break;
            }
        }
        if (anchorSection)
            break;
    }

    QElapsedTimer clock;
    clock.start();
    bool made = false;
    bool more = false;
    for (CvSectionEditor *section : sections_) {
        for (int i = 0; i < section->entryCount() && !more; ++i) {
            if (section->isBuilt(i))
                continue;
            const QRect rect = rectOf(section, i);
            // Later entries of this section lie lower still, so only the section is left; the
            // outer loop goes on.
            if (rect.top() > to)
                break;
            if (rect.bottom() < from)
                continue;
            // Checked before an entry is made and not during it, so a pass can overrun by the cost
            // of one entry. Reaching this point means work is left.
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
        // The new entries must be laid out before the anchor is measured again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // With the bar at 500 and the anchor at 450, growth above that moves the anchor to 620
        // sets the bar to 670: the anchor is again 50 above the edge. An anchor that starts at or
        // below the edge moves nothing.
        if (anchorSection && anchorY < top)
            bar->setValue(bar->value() + rectOf(anchorSection, anchorEntry).top() - anchorY);
    }
    // New entries change the heights and so what is in range, which calls for another look. A pass
    // that makes nothing and leaves nothing over ends the chain.
    if (more || made)
        scheduleFill();
}

// Qt calls this for Tab and Shift+Tab. It steps in only when the next stop is an entry without
// fields, and leaves the rest to Qt's own order.
bool CvEditForm::focusNextPrevChild(bool next)
{
    QWidget *focused = QApplication::focusWidget();
    if (built_ && focused && isAncestorOf(focused)) {
        // The entry Tab goes to from here, when it is one not made yet: the one after the
        // focused entry (or the first of a section from its Add); backwards, the one before
        // (or the last of the section before, from an Add or the interests).
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            CvSectionEditor *section = sections_[s];
            const int at = section->entryOf(focused);
            const bool onAdd = focused == section->addButton();
            CvSectionEditor *target = nullptr;
            int entry = -1;
            // From the last control of entry 2 the target is entry 3, and focus lands on its first
            // control. Backwards it is the reverse: from the first control to the last one of the
            // entry before.
            if (next && at >= 0 && focused == section->entryControl(at, true)) {
                target = section, entry = at + 1;
            } else if (next && onAdd) {
                target = section, entry = 0;
            } else if (!next && at > 0 && focused == section->entryControl(at, false)) {
                target = section, entry = at - 1;
            } else if (!next && onAdd && s > 0) {
                target = sections_[s - 1], entry = sections_[s - 1]->entryCount() - 1;
            } else if (!next && s + 1 == sections_.size() && focused == interests_) {
                target = section, entry = section->entryCount() - 1;
            }
            // Also catches the ends: after the last entry the index equals entryCount(), and an
            // empty section gives 0 or -1. Those cases fall through to the default.
            if (target && entry >= 0 && entry < target->entryCount() && !target->isBuilt(entry)) {
                target->buildEntry(entry);
                if (QWidget *control = target->entryControl(entry, !next)) {
                    // The reason is passed on because widgets act on it; a line edit selects its
                    // text when reached by Tab.
                    control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    if (QScrollArea *scroll = area()) {
                        // Without this the new control would still have its old position when the
                        // view scrolls to it.
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                        scroll->ensureWidgetVisible(control);
                    }
                    return true;
                }
            }
            // The focus belongs to one place only, so further sections need no look once a target
            // was found.
            if (target)
                break;
        }
    }
    return QWidget::focusNextPrevChild(next);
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
    // textEdited fires for typing but not for setText, so filling the field is not taken for a
    // change.
    connect(title->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) {
        copy_.title = typed;
        hooks_.titleChanged();
        hooks_.changed(false);
    });
    // A menu of codes shown by their labels; a pick writes the code into `value`.
    const auto menu = [this, row](const char *name, int width, std::function<QString()> accessibleName, const QStringList &codes,
                                  QString (*label)(const text::AppLocalizations &, const QString &), QString *value) {
        auto *box = new QComboBox(row);
        box->setObjectName(QLatin1String(name));
        box->setFixedWidth(width);
        for (const QString &code : codes)
            box->addItem(label(text::current(), code), code);
        // A code missing from the menu gives index -1: the box shows no selection and the stored
        // value stays until the user picks one.
        box->setCurrentIndex(box->findData(*value));
        // activated comes from the user's pick only, so the line above does not report a change.
        // The pointer leads into the copy, which has to stay in place as long as the box.
        connect(box, &QComboBox::activated, this, [this, box, value](int index) {
            if (index < 0)
                return; // no selection keeps the value
            *value = box->itemData(index).toString();
            hooks_.changed(false);
        });
        // Only the shown texts are replaced; the codes and the selection stay as they are.
        text::onLanguageChanged(box, [box, accessibleName = std::move(accessibleName), label] {
            box->setAccessibleName(accessibleName());
            for (int i = 0; i < box->count(); ++i)
                box->setItemText(i, label(text::current(), box->itemData(i).toString()));
        });
        return box;
    };
    QComboBox *templates = menu("cvTemplate", 280, [] { return text::tx("Modèle", "Template"); }, cvTemplateIds(), &cvTemplateLabel,
                                &copy_.templateId);
    QComboBox *languages = menu("cvLanguage", 200, [] { return text::tx("Langue", "Language"); }, cvLanguageCodes(),
                                &cvLanguageLabel, &copy_.language);
    card->addChild(wrapRow(row, {title, templates, languages}));
    return card;
}

QWidget *CvEditForm::identityCard()
{
    // Six texts; the identity's links are kept as they are.
    auto *card = titledCard([] { return cvSectionTitle(text::current(), QStringLiteral("identity")); }, this);
    auto *row = new QWidget(card);
    std::vector<QWidget *> fields;
    // The handlers keep these pointers, which is sound because string literals last as long as the
    // program.
    for (const char *key : {"full_name", "headline", "email", "phone", "city", "country"}) {
        const QString name = QString::fromLatin1(key);
        auto *field = new kit::TextField([name] { return cvFieldLabel(text::current(), name); }, row);
        field->setObjectName(QStringLiteral("cvIdentity_") + name);
        field->setFixedWidth(280);
        field->lineEdit()->setText(cvShownText(identityOf(*copy_.working).if_contains(key)));
        // Looks the identity up again on each edit instead of holding a reference into the JSON
        // between edits.
        connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, key](const QString &typed) {
            identityOf(*copy_.working)[key] = kit::jsonString(typed);
            hooks_.changed(false);
        });
        fields.push_back(field);
    }
    card->addChild(wrapRow(row, fields));
    return card;
}

// The key is captured as a bare pointer, so callers must pass a string literal.
QWidget *CvEditForm::textCard(const char *key)
{
    const QString name = QLatin1String(key);
    const bool summary = std::string_view(key) == "summary";
    auto *card = titledCard([name] { return cvSectionTitle(text::current(), name); }, this);
    auto *area = new QPlainTextEdit(card);
    area->setObjectName(QStringLiteral("cv_") + name);
    // Tab moves on to the next field instead of inserting a tab character.
    area->setTabChangesFocus(true);
    // Comes before the connection below: unlike textEdited, textChanged also fires when the text
    // is set from code. The limit there, 1200 or 600, applies to the stored value.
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
    // A missing value, or one that is not a list, leaves the field empty.
    QStringList items;
    if (const json::value *list = copy_.working->if_contains("interests"); list && list->is_array())
        for (const json::value &item : list->get_array())
            items << cvShownText(&item);
    interests->lineEdit()->setText(items.join(QStringLiteral(", ")));
    // Kept for the Tab handling, where stepping back from this field leads to the last entry of
    // the last section.
    interests_ = interests->lineEdit();
    // Each edit replaces the whole list: "Music, , Chess " is stored as "Music" and "Chess". The
    // field itself keeps the text as typed.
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
    // Set before the signal is connected, as toggled would also fire for this change.
    references->setChecked(kit::readBool(*copy_.working, "references_on_request"));
    connect(references, &QAbstractButton::toggled, this, [this](bool on) {
        (*copy_.working)["references_on_request"] = on;
        // Reported as structural, unlike the typed fields of the other cards.
        hooks_.changed(true);
    });
    auto *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, row);
    // The label is a separate widget, so the switch gets the same text as its accessible name.
    text::onLanguageChanged(row, [references, label] {
        const QString name = text::tx("Références disponibles sur demande", "References available on request");
        references->setAccessibleName(name);
        label->setText(name);
    });
    kit::layout::Row{references, label, kit::layout::Stretch{}}.spacing(kit::layout::Gap::item).attachTo(row);
    return row;
}

} // namespace tsy::cv
