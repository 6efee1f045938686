// The one way screens ask the user for a file: a function cell, so that tests give
// the answer instead of a native dialog.
//
//   auto chosen = co_await container.read(kit::fileDialogProvider)(this, {title, filter});
//   if (!self || !chosen) co_return;   // cancelled
//
// A dialog starts in the folder last used for its kind of file in this run, else in the
// user's Documents folder, else at home. A folder counts as used once a file was opened
// from it, or once a file chosen in a save dialog was written there: a save that failed
// (a folder the user may not write to, a full disk) is not offered again.
#pragma once

#include "platform/cells/cells.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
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

// The kind of file a request is about, which keys its start folder: the extension of
// the suggested name ("csv"), else the extensions of the name filter ("json", "pdf png"),
// else "" (any file). Lower case.
QString fileKindOf(const FileDialogRequest &request);

// The folder last used for each kind of file, kept for the run of the program.
class RecentFolders {
public:
    RecentFolders();
    ~RecentFolders();
    RecentFolders(const RecentFolders &) = delete;
    RecentFolders &operator=(const RecentFolders &) = delete;

    std::optional<QString> folderFor(const QString &kind) const;
    // Keeps the folder of `chosenPath` for `kind`.
    void remember(const QString &kind, const QString &chosenPath);
    // Keeps the folder of `chosenPath` for `kind` once a file is written at that path
    // (fileWriteEnded); a failed write there forgets it.
    void rememberOnceWritten(const QString &kind, const QString &chosenPath);

    // Every live record hears how a write at `path` ended.
    static void fileWriteEnded(const QString &path, bool written);

private:
    void writeEnded(const QString &path, bool written);
    QHash<QString, QString> folders_;
    QHash<QString, QString> awaitingWrite_; // kind → the path chosen to save at
};

extern const cells::Provider<std::shared_ptr<RecentFolders>> recentFoldersProvider;

// Where a dialog starts: `recent` while it is still a folder, else `documents` when it
// is one, else `home`.
QString startFolder(const std::optional<QString> &recent, const QString &documents, const QString &home);

// The system's file dialog, awaited without a nested event loop; it starts in the
// start folder of the request's kind and keeps the folder in `folders`: at once for a
// file to open, once the file is written for a save.
QCoro::Task<std::optional<QString>> openFileDialog(QWidget *parent, FileDialogRequest request,
                                                   std::shared_ptr<RecentFolders> folders);

// The build of fileDialogProvider: the system's dialog with this container's recent folders.
FileDialog systemFileDialog(cells::Ref ref);

extern const cells::Provider<FileDialog> fileDialogProvider;

// Asks through fileDialogProvider where to save a file of any type, starting with
// `suggestedName`; nothing when the user cancelled.
QCoro::Task<std::optional<QString>> askSavePath(cells::Container &container, QWidget *parent, QString suggestedName);

// `wanted` (a title, say) made fit to be a file's name on every system: separators and
// the characters file systems refuse become "-", controls and runs of spaces one space,
// no leading or trailing dot or space, a name Windows reserves ("CON", "LPT1") kept
// apart with "_", at most 120 characters; `fallback` when nothing is left.
QString safeFileName(const QString &wanted, const QString &fallback);

// Back from a file dialog, a window manager may hand the keyboard back to the window while the
// dialog still blocks it: the window has the system's focus, but its widgets drop that
// activation and never hear of another, so the window takes no key until clicked. Once no
// dialog or popup is open, the widgets are told. Every file dialog of openFileDialog does this
// as it closes; a screen that keeps its window busy meanwhile calls it again once done.
void takeBackActivation(QWidget *widget);

} // namespace tsy::kit
