// One entry section of the CV's Edit tab (experience, education, skills, …): its card with
// Add, and a card per entry with Move up, Move down, Remove and one editor per field of the
// section. Its fields write into the working copy as they change.
//
// An entry's card is made only when the Edit tab asks (the entry comes into view, or Tab
// reaches it); until then a bare room of about its height holds its place, which costs no
// widget. A card made late joins the Tab chain after the entry before it and its section's
// children before the entry after it, so both stay in reading order. Everything is made in
// its final parent, so each widget is styled once.
#pragma once

#include "kit/pageparts/frames.h"

#include <functional>
#include <vector>

class QFrame;
class QPushButton;
class QBoxLayout;
class QSpacerItem;

namespace tsy::cv {

struct CvEditorCopy;
struct CvSectionSpec;

class CvSectionEditor : public kit::SectionCard {
    Q_OBJECT
public:
    struct Hooks {
        // Any change of a field; structural for a flag, whose change the entries follow.
        std::function<void(bool structural)> onFieldChanged;
        // An entry was added, moved or removed in the working copy, and the entries were
        // made again from it.
        std::function<void()> onEntriesChanged;
    };
    // `copy` outlives the editor. Made inside `parent`, which is in the window.
    CvSectionEditor(const CvSectionSpec &section, CvEditorCopy &copy, Hooks hooks, QWidget *parent);

    const CvSectionSpec &section() const { return section_; }
    QPushButton *addButton() const { return add_; }
    int entryCount() const { return int(slots_.size()); }
    // The entry's card; null until it is made.
    QFrame *entryCard(int index) const;
    bool isBuilt(int index) const { return entryCard(index) != nullptr; }
    // Where the entry is (its card or the room held for it), in this card's coordinates.
    QRect entryRect(int index) const;
    // Makes the entry's card and fields from the working copy, if they are not there yet.
    void buildEntry(int index);
    // The entry's first (or last) control that Tab stops at; null when it has none.
    QWidget *entryControl(int index, bool last) const;
    // The entry holding `widget`, or -1.
    int entryOf(const QWidget *widget) const;
    // The entries again from the working copy: those whose fields were made are made again
    // at once, and the focus stays where it was.
    void rebuildEntries();

private:
    std::vector<bool> builtFlags() const;
    void makeCards(const std::vector<bool> &built);
    void moveEntry(int from, int to);
    void removeEntry(int index);

    const CvSectionSpec &section_;
    CvEditorCopy &copy_;
    Hooks hooks_;
    struct Slot {
        QSpacerItem *room = nullptr; // until the card is made
        QFrame *card = nullptr;
        QWidget *last = nullptr;     // the card's last control in the Tab chain
    };
    QPushButton *add_;
    QWidget *list_ = nullptr;
    QBoxLayout *column_ = nullptr;
    std::vector<Slot> slots_;
};

} // namespace tsy::cv
