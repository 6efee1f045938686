// The one way screens ask the user for a file: a function cell, so that tests give
// the answer instead of a native dialog.
//
//   auto chosen = co_await container.read(kit::fileDialogProvider)(this, {title, filter});
//   if (!guard || !chosen) co_return;   // cancelled
#pragma once

#include "platform/cells/cells.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace tsy::kit {

struct FileDialogRequest {
    enum class Mode { openExisting, save };
    QString title;
    QString nameFilter;    // "Tessaryn (*.tsybak)"; empty for every file
    Mode mode = Mode::openExisting;
    QString suggestedName; // the name a save dialog starts with
};

// The chosen path; nothing when the user cancelled.
using FileDialog = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, FileDialogRequest request)>;

// The system's file dialog, awaited without a nested event loop.
QCoro::Task<std::optional<QString>> openFileDialog(QWidget *parent, FileDialogRequest request);

extern const cells::Provider<FileDialog> fileDialogProvider;

// Asks through fileDialogProvider where to save a file of any type, starting with
// `suggestedName`; nothing when the user cancelled.
QCoro::Task<std::optional<QString>> askSavePath(cells::Container &container, QWidget *parent, QString suggestedName);

} // namespace tsy::kit
