// The free notes of a saved opportunity: a text box, "Add a note", and the list the card
// fetches itself (only the answer of its latest fetch is shown; a failed fetch shows the
// error with Retry). The text typed stays across the sheet's refetches, and a note not
// added yet is kept in kit::UnsentTexts: the card of the same item fills it back (with a
// notice) after the sheet was left or the engine stopped, until the engine has it.
#pragma once

#include "tracking/sheet_parts.h"
#include "tracking/tracking_api.h"

#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPlainTextEdit;

namespace tsy::kit {
class RestoredTextNotice;
class UnsentTexts;
} // namespace tsy::kit
class QPushButton;
class QVBoxLayout;

namespace tsy::tracking {

class NotesCard : public QFrame {
    Q_OBJECT
public:
    NotesCard(SheetContext sheet, QWidget *parent = nullptr);

    QPlainTextEdit *noteField() const { return field_; }
    QPushButton *addButton() const { return add_; }
    // What the list shows: nothing yet, the error, or the notes.
    enum class Shown { nothing, error, notes };
    Shown shown() const { return shown_; }
    const std::vector<Note> &notes() const { return notes_; }
    QWidget *listArea() const { return list_; }
    // Shown while the field holds a note kept from an earlier visit.
    kit::RestoredTextNotice *restoredNotice() const { return restoredNotice_; }
    static constexpr const char *kUnsentNoteKind = "tracking.note";
    // Fetches the list again; an answer of an earlier fetch is dropped.
    void fetch();

private:
    void showNotes(kit::ItemReads<Note> notes);
    void showError(std::exception_ptr error);
    void clearList();
    void addNote();
    void deleteNote(const QString &id, QWidget *button);

    SheetContext sheet_;
    std::shared_ptr<kit::UnsentTexts> texts_;
    QPlainTextEdit *field_;
    kit::RestoredTextNotice *restoredNotice_;
    QPushButton *add_;
    QWidget *list_;
    QVBoxLayout *listLayout_;
    std::vector<Note> notes_;
    Shown shown_ = Shown::nothing;
    std::uint64_t generation_ = 0;
};

} // namespace tsy::tracking
