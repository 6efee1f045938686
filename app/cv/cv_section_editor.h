// One entry section of the CV's Edit tab (experience, education, skills, …): its card with
// Add, and a card per entry with Move up, Move down, Remove and one editor per field of the
// section. Its fields write into the working copy as they change.
//
// An entry's card is made at once, empty, at about its height; its fields are made when the
// Edit tab asks (the entry comes into view) or when the card takes the focus from Tab, which
// passes it on to the entry's first (Shift+Tab: last) field. The card keeps its place in the
// Tab chain and among its section's children, so both stay in reading order however late its
// fields come. Everything is made in its final parent, so each widget is styled once.
#pragma once

#include "kit/pageparts/frames.h"

#include <functional>
#include <vector>

class QFrame;
class QPushButton;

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
    int entryCount() const { return int(cards_.size()); }
    QFrame *entryCard(int index) const;
    bool isBuilt(int index) const;
    // Makes the entry's fields from the working copy, if they are not there yet.
    void buildEntry(int index);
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
    QPushButton *add_;
    QWidget *list_ = nullptr;
    std::vector<QFrame *> cards_;
};

} // namespace tsy::cv
