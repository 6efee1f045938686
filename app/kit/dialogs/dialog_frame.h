// The frame of every dialog of the program. A window manager maps a window at the size it
// has when it is first shown and keeps it, so a dialog whose form sits in a scroll area
// (which takes its content only once shown) would open at the scroll area's empty size,
// with both scroll bars and its fields cut off. kit::Dialog sizes itself before it is
// mapped: its minimum size is what its content asks (the scroll areas' content included),
// clamped to the screen's available geometry, and it grows with its content (a refused
// value's message) within the screen. It puts the focus in its first field (unless it
// names a control of its own, setInitialFocus), and Escape cancels.
//
//   auto *dialog = new kit::Dialog(parent);
//   const auto frame = kit::buildDialogFrame(dialog, {.title = [] { return text::tx("…", "…"); },
//                                                     .body = form,
//                                                     .confirm = [] { return text::tx("Créer", "Create"); }});
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace tsy::kit {

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget *parent = nullptr);
    // The control that has the focus when the dialog opens (Cancel of a destructive
    // confirmation), instead of the first field.
    void setInitialFocus(QWidget *control) { initialFocus_ = control; }
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Follows what the dialog's scroll areas hold: their content growing (a field that takes
    // its lines once styled) asks no new layout of the dialog itself.
    void watchScrolledContent();
    void refitSoon();

    QPointer<QWidget> initialFocus_;
    bool fitting_ = false;
    bool refitQueued_ = false;
};

// Sizes `dialog` to its content within its screen: the minimum size is the content's size
// hint (a scroll area's content counted whole), clamped to the screen's available geometry.
void fitDialogToContent(QDialog *dialog);
// The dialog's first field (a line, a text, a choice, a number) in Tab order, or null.
QWidget *firstDialogField(QDialog *dialog);

struct DialogFrameArgs {
    std::function<QString()> title;        // the heading and the window's title
    QWidget *body = nullptr;               // the form or the content, under the heading
    std::function<QString()> confirm = {}; // the confirm button's label; none: Close alone
    bool acceptOnConfirm = true;           // false: the dialog connects the button itself
    bool destructive = false;              // the confirm button in the error colours
};
struct DialogFrame {
    QLabel *title;
    QPushButton *dismiss; // Cancel, or Close when there is no confirm button
    QPushButton *confirm; // null without a confirm label
    QBoxLayout *buttons;
};
// Lays the dialog out: its title as a heading, the body, then the buttons at the right
// (Cancel or Close, the confirm button the default). Texts follow the language.
DialogFrame buildDialogFrame(QDialog *dialog, DialogFrameArgs args);

} // namespace tsy::kit
