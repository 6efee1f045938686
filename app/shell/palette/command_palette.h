// The command palette: a modal overlay over the window with a search field and the
// commands that match it.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "shell/palette/palette_commands.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QFrame;
class QScrollArea;
class QVBoxLayout;

namespace tsy::shell {

class CommandPalette : public kit::Dialog {
    Q_OBJECT
public:
    // Covers `window` (the top-level window of the screen that opens it).
    CommandPalette(std::vector<PaletteCommand> commands, QWidget *window);

    // The command the dialog closed with; none after Esc or a click outside.
    const std::optional<PaletteCommand> &chosen() const { return chosen_; }

    // Exposed for tests.
    QLineEdit *field() const { return field_; }
    int highlighted() const;
    std::vector<PaletteCommand> matches() const { return matches_; }
    QWidget *rowAt(int index) const;
    QLabel *emptyLabel() const { return empty_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void updateHighlight();
    void choose(int matchIndex);
    void placePanel();

    std::vector<PaletteCommand> commands_;
    std::vector<PaletteCommand> matches_;
    int selectedIndex_ = 0;
    std::optional<PaletteCommand> chosen_;
    QFrame *panel_ = nullptr;
    QLineEdit *field_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QLabel *empty_ = nullptr;
};

// Opens the palette over the window of `context`; when it closes with a command, runs that
// command's action (after the dialog has closed). Finishes when the dialog is gone.
QCoro::Task<> showCommandPalette(QWidget *context, std::vector<PaletteCommand> commands);

} // namespace tsy::shell
