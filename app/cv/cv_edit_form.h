// The CV's Edit tab: the template, identity, summary and goals cards, one CvSectionEditor per
// entry section, the interests and the references switch, over the editor's working copy.
//
// It sits in the kit's scroll area and is made once it is first shown there, in the window,
// each widget inside its final parent so that it is styled once. The cards at the top come
// before the first paint, the sections (below the first screen) on the next turn; what is in
// view gets its fields before it paints; the entries around it and further down get theirs as they
// come near the view, a slice a turn of the event loop, so that typing is never held up, or
// when Tab reaches them, so that the keyboard goes through every entry in reading
// order. The fields write into the working copy, which a save reads whole: an entry whose
// fields are not made yet is saved all the same.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QBoxLayout;

namespace tsy::cv {

struct CvEditorCopy;
class CvSectionEditor;

class CvEditForm : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // A change of the working copy; structural when entries were added, moved or removed
        // or a flag was toggled.
        std::function<void(bool structural)> changed;
        // The title was typed.
        std::function<void()> titleChanged;
    };
    // `copy` holds a working copy and outlives the form.
    CvEditForm(CvEditorCopy &copy, Hooks hooks, QWidget *parent = nullptr);

    // Made whole (the turn after it is first shown, or then when the view is taller than
    // its first cards).
    bool built() const { return built_; }
    const std::vector<CvSectionEditor *> &sections() const { return sections_; }
    CvSectionEditor *section(const QString &key) const;
    // The entries of all sections, and those whose fields are made.
    int entryCount() const;
    int builtEntryCount() const;
    // Puts the keyboard in the title once the form is made (now, when it is).
    void focusTitleWhenBuilt();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab from a control next to an entry not made yet make it and go into it.
    bool focusNextPrevChild(bool next) override;

private:
    // The cards at the top; then the sections and what follows them (buildRest).
    void build();
    void buildRest();
    void place(QWidget *block);
    QScrollArea *area() const;
    // Makes the fields of the entries in the view (and, unless `viewOnly`, a screen around
    // it), at most `budgetMs` of them at once; the rest on the next turn. Keeps what the view
    // shows where it was.
    void fillView(int budgetMs, bool viewOnly = false);
    void scheduleFill();
    QWidget *templateCard();
    QWidget *identityCard();
    QWidget *textCard(const char *key);
    QWidget *interestsCard();
    QWidget *referencesRow();

    CvEditorCopy &copy_;
    Hooks hooks_;
    bool started_ = false;
    bool built_ = false;
    QBoxLayout *column_ = nullptr;
    bool focusTitle_ = false;
    bool fillPending_ = false;
    QLineEdit *title_ = nullptr;
    QLineEdit *interests_ = nullptr;
    std::vector<CvSectionEditor *> sections_;
};

} // namespace tsy::cv
