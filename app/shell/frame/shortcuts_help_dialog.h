// The dialog that lists the keyboard shortcuts of the signed-in frame.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

namespace tsy::shell {

// The dialog of the keyboard shortcuts.
class ShortcutsHelpDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit ShortcutsHelpDialog(QWidget *parent);
};

// Opens the shortcuts dialog over the window of `context`; finishes when it is closed.
QCoro::Task<> showShortcutsHelp(QWidget *context);

} // namespace tsy::shell
