/*
 * Shows one section of the CV as a column of entry cards whose fields write straight into the
 * shared working copy. makeCards() replaces the whole column with spacers, and buildEntry() puts a
 * card in the place of one spacer. Adding, moving and removing follow one order: change the JSON
 * array, make the cards again from the flags of those already built, then call onEntriesChanged().
 * The slots match the array by index, so a change of the array made elsewhere has to be followed
 * by rebuildEntries().
 */
#include "cv/cv_section_editor.h"

#include "cv/cv_api.h"
#include "cv/cv_editor_copy.h"
#include "kit/format/action_text.h"
#include "kit/a11y/focus_carry.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/format/json_readers.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/icon_button.h"
#include "platform/text/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <map>
#include <string_view>

namespace tsy::cv {

namespace json = boost::json;

namespace {

// The height an entry's card takes once its fields are in, as the first one made in this
// run measured it; before that, a guess from its fields. Cards of one section differ only
// by the lines of their text areas.
std::map<std::string_view, int> &measuredHeights()
{
    // One map for all the editors of the run. Its keys are views of the sections' key texts, not
    // copies, so those texts must outlive it.
    static std::map<std::string_view, int> heights;
    return heights;
}

int expectedHeight(const CvSectionSpec &section)
{
    if (const auto found = measuredHeights().find(section.key); found != measuredHeights().end())
        return found->second;
    int rows = 0;
    int inRow = 0;
    int tall = 0;
    // Fields go three to a row, and each text area adds 60: five fields, two of them text areas,
    // give 24 + 40 + 2 * 78 + 2 * 60 = 340.
    for (const CvFieldSpec &field : section.fields) {
        if (inRow == 0)
            ++rows;
        inRow = (inRow + 1) % 3;
        if (field.kind == CvFieldKind::multi || field.kind == CvFieldKind::lines)
            ++tall;
    }
    return 24 + 40 + rows * 78 + tall * 60;
}

// Made before the card, to be its trailing action.
QPushButton *addButtonFor(const CvSectionSpec &section)
{
    auto *add = kit::makeButton(kit::ButtonWeight::text, kit::icons::add);
    add->setObjectName(QStringLiteral("cvAdd_") + QLatin1String(section.key));
    return add;
}

} // namespace

CvSectionEditor::CvSectionEditor(const CvSectionSpec &section, CvEditorCopy &copy, Hooks hooks, QWidget *parent)
    : kit::SectionCard({.title = cvSectionTitle(text::current(), QLatin1String(section.key)), .trailing = addButtonFor(section)},
                       parent),
      section_(section), copy_(copy), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("cvSection_") + QLatin1String(section.key));
    // The button was made while the base class was being constructed, before this member could
    // hold it, so it is found again by the name addButtonFor() gave it.
    add_ = findChild<QPushButton *>(QStringLiteral("cvAdd_") + QLatin1String(section.key));
    connect(add_, &QPushButton::clicked, this, [this] {
        // The array is looked up at each use, because a reference kept from an earlier call would
        // dangle once the body is replaced.
        json::array &list = cvSectionArray(*copy_.working, section_.key);
        list.emplace_back(newCvEntry(section_));
        // The new entry is made at once, where the keyboard and a reader can reach it.
        std::vector<bool> built = builtFlags();
        // The flags are still one short of the array, so only the new entry is added as built:
        // {true, false} becomes {true, false, true}.
        built.resize(list.size(), true);
        makeCards(built);
        hooks_.onEntriesChanged();
    });
    text::onLanguageChanged(this, [this] {
        setTitle(cvSectionTitle(text::current(), QLatin1String(section_.key)));
        add_->setText(text::tx("Ajouter", "Add"));
        add_->setAccessibleName(text::tx("Ajouter à « ", "Add to “") + cvSectionTitle(text::current(), QLatin1String(section_.key))
                                + text::tx(" »", "”"));
    });
    // No card is made yet: an entry is a spacer until buildEntry() is called for it, which spares
    // a long section the cost of all its fields at once.
    makeCards(std::vector<bool>(cvSectionArray(*copy_.working, section_.key).size(), false));
}

// Null for an index out of range and also for an entry that is still a spacer.
QFrame *CvSectionEditor::entryCard(int index) const
{
    return index >= 0 && index < entryCount() ? slots_[std::size_t(index)].card : nullptr;
}

QRect CvSectionEditor::entryRect(int index) const
{
    if (index < 0 || index >= entryCount())
        return {};
    const Slot &slot = slots_[std::size_t(index)];
    // A spacer has a place too, so the position of an entry is known before its card is made.
    const QRect inList = slot.card ? slot.card->geometry() : slot.room->geometry();
    // From the list's coordinates to the section's: a card at y 100 in a list at y 56 gives y 156.
    return inList.translated(list_->pos());
}

QWidget *CvSectionEditor::entryControl(int index, bool last) const
{
    QFrame *card = entryCard(index);
    if (!card)
        return nullptr;
    // Made in reading order, which is the order of their Tab chain.
    QWidget *found = nullptr;
    for (QWidget *w : card->findChildren<QWidget *>()) {
        // Disabled controls are passed over. In the first entry Up is disabled, so the search
        // starts at Down, or at Remove when it is the only entry.
        if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        found = w;
        if (!last)
            break;
    }
    return found;
}

// Looks at the current cards only; a widget outside them, or in a list already replaced, gives -1.
int CvSectionEditor::entryOf(const QWidget *widget) const
{
    for (int i = 0; i < entryCount(); ++i)
        if (QFrame *card = slots_[std::size_t(i)].card; card && (card == widget || card->isAncestorOf(widget)))
            return i;
    return -1;
}

void CvSectionEditor::makeCards(const std::vector<bool> &built)
{
    QWidget *old = list_;
    // Made before the list is replaced, while the focus is still in the old one; giveTo() hands it
    // on once the new cards exist.
    const kit::a11y::FocusCarry carry(old);
    list_ = new QWidget(this);
    column_ = kit::layout::Column{}.spacing(kit::layout::Gap::field).attachTo(list_);
    // Only the records go here; the old spacers and cards still belong to the old list, which is
    // deleted at the end.
    slots_.clear();
    const std::size_t count = cvSectionArray(*copy_.working, section_.key).size();
    for (std::size_t i = 0; i < count; ++i) {
        // The fixed height keeps the section near its final size, so that little moves when the
        // card takes this place.
        auto *room = new QSpacerItem(0, expectedHeight(section_), QSizePolicy::Minimum, QSizePolicy::Fixed);
        column_->addItem(room);
        slots_.push_back({room, nullptr, nullptr});
    }
    if (old) {
        // replaceWidget() returns the old layout item, which the caller must delete; the old
        // widget itself is not deleted with it.
        delete layout()->replaceWidget(old, list_);
    } else {
        addChild(list_);
    }
    // A place beyond the end of `built` stays a spacer.
    for (std::size_t i = 0; i < slots_.size() && i < built.size(); ++i)
        if (built[i])
            buildEntry(int(i));
    // Shown before the focus is handed over, since a hidden control cannot take it.
    if (isVisible())
        list_->show();
    if (old) {
        carry.giveTo(list_);
        // Out of the section at once, so that nothing finds its cards any more; deleted on the
        // next turn, since the button pressed may be one of them.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
}

std::vector<bool> CvSectionEditor::builtFlags() const
{
    std::vector<bool> built(slots_.size(), false);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        built[i] = isBuilt(int(i));
    return built;
}

// Flags go by place, not by entry: a place that had a card gets one again, and places added at the
// end start as spacers.
void CvSectionEditor::rebuildEntries()
{
    std::vector<bool> built = builtFlags();
    built.resize(cvSectionArray(*copy_.working, section_.key).size(), false);
    makeCards(built);
}

void CvSectionEditor::moveEntry(int from, int to)
{
    json::array &list = cvSectionArray(*copy_.working, section_.key);
    // An exchange of two places, which is a move only between neighbours: from 0 to 2, A B C would
    // become C B A. The buttons pass the index just before or after.
    std::swap(list[std::size_t(from)], list[std::size_t(to)]);
    // Both places show their entry's values at once.
    std::vector<bool> built = builtFlags();
    built[std::size_t(from)] = built[std::size_t(to)] = true;
    makeCards(built);
    hooks_.onEntriesChanged();
}

void CvSectionEditor::removeEntry(int index)
{
    json::array &list = cvSectionArray(*copy_.working, section_.key);
    list.erase(list.begin() + std::ptrdiff_t(index));
    // The entries after it move up one place, each card as it was.
    std::vector<bool> built = builtFlags();
    // The flags must shift as the array did: with {true, false, true}, removing entry 0 leaves
    // {false, true}.
    built.erase(built.begin() + index);
    makeCards(built);
    hooks_.onEntriesChanged();
}

// Makes the card of one entry in place of its spacer. Calling it again for the same entry, or with
// an index out of range, does nothing.
void CvSectionEditor::buildEntry(int index)
{
    if (index < 0 || index >= entryCount() || isBuilt(index))
        return;
    json::array &entries = cvSectionArray(*copy_.working, section_.key);
    // The array can be shorter than the slots when it was changed and rebuildEntries() has not run
    // yet.
    if (std::size_t(index) >= entries.size())
        return;
    auto *card = new QFrame(list_);
    card->setObjectName(QStringLiteral("cvEntry_%1_%2").arg(QLatin1String(section_.key)).arg(index));
    card->setProperty("tsyCard", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    // Replaced in the working copy itself, because the fields' writes skip an entry that is not an
    // object.
    if (!entries[std::size_t(index)].is_object())
        entries[std::size_t(index)] = json::object{};
    const json::object &entry = entries[std::size_t(index)].as_object();
    const std::size_t i = std::size_t(index);
    const CvSectionSpec &section = section_;
    const auto changed = [this] { hooks_.onFieldChanged(false); };

    auto *body = new QWidget(card);
    auto *heading = kit::styledLabel({}, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface, body);
    text::onLanguageChanged(heading, [heading, i] { heading->setText(text::tx("Entrée ", "Entry ") + QString::number(i + 1)); });
    auto *untitled = kit::styledLabel(text::tx("Non enregistrée sans intitulé", "Not saved without a title"),
                                      &kit::TextStyles::bodySmall, &kit::ColorScheme::error, body);
    untitled->setObjectName(QStringLiteral("cvUntitled"));
    text::onLanguageChanged(untitled, [untitled] {
        untitled->setText(text::tx("Non enregistrée sans intitulé", "Not saved without a title"));
    });
    // The first state comes from the stored entry; after that the title field's handler keeps it
    // up to date.
    untitled->setVisible(cvEntryUntitled(section, entry));
    auto *up = new kit::IconButton(kit::icons::arrowUpward, [] { return text::tx("Monter", "Move up"); }, body);
    up->setObjectName(QStringLiteral("cvUp"));
    auto *down = new kit::IconButton(kit::icons::arrowDownward, [] { return text::tx("Descendre", "Move down"); }, body);
    down->setObjectName(QStringLiteral("cvDown"));
    auto *remove = new kit::IconButton(kit::icons::remove, [] { return text::tx("Retirer", "Remove"); }, body);
    remove->setObjectName(QStringLiteral("cvRemove"));
    up->setEnabled(i > 0);
    down->setEnabled(i + 1 < entries.size());
    // The captured index stays right because each add, move or removal makes all the cards again.
    connect(up, &QAbstractButton::clicked, this, [this, index] { moveEntry(index, index - 1); });
    connect(down, &QAbstractButton::clicked, this, [this, index] { moveEntry(index, index + 1); });
    connect(remove, &QAbstractButton::clicked, this, [this, index] { removeEntry(index); });
    // This order becomes the Tab order: the three buttons first, then the fields as they are added
    // below.
    std::vector<QWidget *> controls{up, down, remove};

    auto *fields = new QWidget(body);
    std::vector<QWidget *> editors;
    for (const CvFieldSpec &field : section.fields) {
        const QString key = QString::fromLatin1(field.key);
        // Finds the entry by index at each write, as `entry` may no longer be valid by then. The
        // field's spec is held by reference, so it must outlive the card.
        const auto write = [this, i, &field](json::value value) {
            json::array &list = cvSectionArray(*copy_.working, section_.key);
            if (i < list.size() && list[i].is_object())
                list[i].as_object()[field.key] = std::move(value);
        };
        const json::value *value = entry.if_contains(field.key);
        switch (field.kind) {
        case CvFieldKind::text: {
            auto *edit = new kit::TextField([key] { return cvFieldLabel(text::current(), key); }, fields);
            edit->setObjectName(QStringLiteral("cvField_") + key);
            edit->setFixedWidth(field.optionalDate ? 150 : 280);
            edit->lineEdit()->setText(cvShownText(value));
            if (field.optionalDate)
                edit->setHint([] { return text::tx("AAAA ou AAAA-MM", "YYYY or YYYY-MM"); });
            // The view makes this a comparison of the texts, not of their addresses.
            const bool isTitle = std::string_view(field.key) == section.titleField;
            // textEdited comes from the user's typing and not from setText(), so filling the field
            // reports no change.
            connect(edit->lineEdit(), &QLineEdit::textEdited, this, [write, changed, untitled, isTitle](const QString &typed) {
                write(kit::jsonString(typed));
                if (isTitle)
                    untitled->setVisible(typed.trimmed().isEmpty());
                changed();
            });
            editors.push_back(edit);
            controls.push_back(edit->lineEdit());
            break;
        }
        case CvFieldKind::multi:
        case CvFieldKind::lines: {
            const bool lines = field.kind == CvFieldKind::lines;
            auto *edit = new kit::MultiLineField([key] { return cvFieldLabel(text::current(), key); }, 2, lines ? 6 : 5, fields);
            edit->setObjectName(QStringLiteral("cvField_") + key);
            edit->setFixedWidth(580);
            if (lines) {
                QStringList items;
                // Anything but an array shows no lines, and an item that is not a string shows as
                // an empty one; the stored value stays until the user edits.
                if (value && value->is_array())
                    for (const json::value &item : value->get_array())
                        items << cvShownText(&item);
                edit->edit()->setPlainText(items.join(QLatin1Char('\n')));
                edit->setHint([] { return text::tx("Un point par ligne", "One item per line"); });
            } else {
                edit->edit()->setPlainText(cvShownText(value));
            }
            // textChanged also follows setPlainText(), so it is connected only after the field has
            // been filled.
            connect(edit->edit(), &QPlainTextEdit::textChanged, this, [write, changed, edit, lines] {
                const QString typed = edit->edit()->toPlainText();
                if (lines) {
                    json::array items;
                    // Empty lines are kept as items, so a card made again shows the same lines:
                    // "a", an empty line and "b" give three items, and an emptied field gives one
                    // empty item.
                    for (const QString &line : typed.split(QLatin1Char('\n')))
                        items.emplace_back(kit::jsonString(line));
                    write(std::move(items));
                } else {
                    // At most 600 UTF-16 units go into the working copy, however long the typed
                    // text is.
                    write(kit::jsonString(typed.left(600)));
                }
                changed();
            });
            editors.push_back(edit);
            controls.push_back(edit->edit());
            break;
        }
        case CvFieldKind::flag: {
            auto *box = new QCheckBox(fields);
            box->setObjectName(QStringLiteral("cvField_") + key);
            text::onLanguageChanged(box, [box, key] { box->setText(cvFieldLabel(text::current(), key)); });
            box->setFixedWidth(200);
            // Set before toggled is connected, since that signal also follows a change made by
            // code.
            box->setChecked(kit::readBool(entry, field.key));
            connect(box, &QCheckBox::toggled, this, [this, write](bool on) {
                write(on);
                hooks_.onFieldChanged(true);
            });
            editors.push_back(box);
            controls.push_back(box);
            break;
        }
        case CvFieldKind::choice: {
            auto *menu = new QComboBox(fields);
            menu->setObjectName(QStringLiteral("cvField_") + key);
            menu->setFixedWidth(220);
            for (const QString &choice : field.choices)
                menu->addItem(kit::entryText(cvChoiceLabel(text::current(), key, choice)), choice);
            text::onLanguageChanged(menu, [menu, key, &field] {
                menu->setAccessibleName(cvFieldLabel(text::current(), key));
                for (int at = 0; at < menu->count() && std::size_t(at) < field.choices.size(); ++at)
                    menu->setItemText(at, kit::entryText(cvChoiceLabel(text::current(), key, field.choices[std::size_t(at)])));
            });
            const int at = menu->findData(cvShownText(value));
            // A missing value, one that is not a string or one not among the choices shows the
            // first choice, without writing it. The tests on `value` keep a missing one from
            // matching a choice whose data is empty.
            menu->setCurrentIndex(at < 0 || !value || !value->is_string() ? 0 : at);
            // Picking the choice shown for a missing value writes it too.
            connect(menu, &QComboBox::activated, this, [write, changed, menu](int picked) {
                if (picked < 0)
                    return;
                // The item's data is stored, not its label, which changes with the language.
                write(kit::jsonString(menu->itemData(picked).toString()));
                changed();
            });
            editors.push_back(menu);
            controls.push_back(menu);
            break;
        }
        }
    }
    // Three to a row, as expectedHeight() counts them; the two must change together.
    kit::layout::Grid{}.flow(editors, 3).spacing(12, 12).attachTo(fields);
    using namespace kit::layout;
    Column{Row{heading, untitled, Stretch{}, up, down, remove}.spacing(Gap::dense), fields}
        .spacing(Gap::item)
        .padding({12, 12, 12, 12})
        .attachTo(body);
    cardLayout->addWidget(body);

    // In the room held for it; among the section's children before the next card made, which
    // is the order readers go by.
    Slot &slot = slots_[i];
    // The column has one item per entry, spacer or card, so the entry's index is also its place in
    // the layout. takeAt() gives up the spacer, which is therefore deleted here.
    delete column_->takeAt(index);
    slot.room = nullptr;
    column_->insertWidget(index, card);
    slot.card = card;
    // With cards 0 and 4 already made, card 2 goes just before card 4. With none after it, it
    // stays last, where a new child is put.
    for (std::size_t next = i + 1; next < slots_.size(); ++next)
        if (slots_[next].card) {
            card->stackUnder(slots_[next].card);
            break;
        }
    // In the Tab chain after the entry before it (else the section's Add), wherever they were made.
    QWidget *previous = add_;
    // Counts down on an unsigned index by testing before the step: i = 2 visits 1 and 0, and i = 0
    // visits nothing.
    for (std::size_t before = i; before-- > 0;)
        if (slots_[before].last) {
            previous = slots_[before].last;
            break;
        }
    // setTabOrder() puts a control right after `previous`, so the cards further down that were
    // made earlier stay behind this one.
    for (QWidget *control : controls) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
    // The list has at least the three buttons, even for a section without fields. The next card
    // made below joins the chain here.
    slot.last = controls.back();
    if (list_->isVisible()) {
        card->show();
        // Each card made on screen replaces the figure, so the latest height serves the spacers
        // made after it; those already placed keep theirs.
        measuredHeights()[section_.key] = card->sizeHint().height();
    }
}

} // namespace tsy::cv
