// The free notes of a saved opportunity: a text box, "Add a note", and the list the card
// fetches itself (only the answer of its latest fetch is shown; a failed fetch shows the
// error with Retry). The text typed stays across the sheet's refetches.
#pragma once

#include "tracking/sheet_parts.h"
#include "tracking/tracking_api.h"

#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

class QPlainTextEdit;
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
    // Fetches the list again; an answer of an earlier fetch is dropped.
    void fetch();

private:
    void showNotes(kit::ItemReads<Note> notes);
    void showError(std::exception_ptr error);
    void clearList();
    void addNote();
    void deleteNote(const QString &id, QWidget *button);

    SheetContext sheet_;
    QPlainTextEdit *field_;
    QPushButton *add_;
    QWidget *list_;
    QVBoxLayout *listLayout_;
    std::vector<Note> notes_;
    Shown shown_ = Shown::nothing;
    std::uint64_t generation_ = 0;
};

} // namespace tsy::tracking
