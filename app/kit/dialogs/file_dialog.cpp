/*
 * Asks the user for a file without blocking and remembers, per kind of file, the folder to start
 * in next time. The request is reduced to a kind, the kind gives a start folder, and the chosen
 * path goes back to the caller. A folder opened from is recorded at once; one saved to waits until
 * the code that writes the file reports through fileWriteEnded, which reaches all live records
 * through a static list. The providers tie the dialog to one container's record, and a separate
 * helper turns free text into a usable file name.
 */
#include "kit/dialogs/file_dialog.h"

#include "platform/async/async.h"

#include <QDir>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tsy::kit {

QString fileKindOf(const FileDialogRequest &request)
{
    // Only the last extension counts: "data.tar.GZ" gives "gz".
    const QString suffix = QFileInfo(request.suggestedName).suffix();
    if (!suffix.isEmpty())
        return suffix.toLower();
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()]+)"));
    QStringList extensions;
    for (auto it = pattern.globalMatch(request.nameFilter); it.hasNext();)
        extensions << it.next().captured(1).toLower();
    // Sorted and without repeats, so filters that list the same types differently share a folder:
    // "Images (*.PNG *.jpg *.png)" gives "jpg png".
    extensions.sort();
    extensions.removeDuplicates();
    return extensions.join(QLatin1Char(' '));
}

namespace {

// The records alive, each told how the writes of the files it saw chosen ended. All on the
// UI thread, as the dialogs are.
QList<RecentFolders *> &liveRecords()
{
    // Created on first use, so it is ready even for a record built during static initialisation.
    static QList<RecentFolders *> records;
    return records;
}

// Makes two spellings of a path comparable as text: "/home/u/a/../b.csv" becomes "/home/u/b.csv".
// Symbolic links are not resolved.
QString samePathForm(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

} // namespace

// The list holds plain pointers, so each record must leave it when destroyed; a copy would escape
// this registration, which is why copying is deleted.
RecentFolders::RecentFolders() { liveRecords().append(this); }

RecentFolders::~RecentFolders() { liveRecords().removeOne(this); }

std::optional<QString> RecentFolders::folderFor(const QString &kind) const
{
    const auto found = folders_.constFind(kind);
    if (found == folders_.constEnd())
        return std::nullopt;
    return *found;
}

void RecentFolders::remember(const QString &kind, const QString &chosenPath)
{
    folders_.insert(kind, QFileInfo(chosenPath).absolutePath());
}

void RecentFolders::rememberOnceWritten(const QString &kind, const QString &chosenPath)
{
    // One path waits per kind: a second save dialog of that kind replaces the first path, whose
    // write then no longer counts.
    awaitingWrite_.insert(kind, samePathForm(chosenPath));
}

void RecentFolders::fileWriteEnded(const QString &path, bool written)
{
    if (path.isEmpty())
        return;
    // Must be the path the dialog returned. A writer that adds an extension and reports the new
    // name matches no waiting entry.
    const QString same = samePathForm(path);
    for (RecentFolders *record : liveRecords())
        record->writeEnded(same, written);
}

void RecentFolders::writeEnded(const QString &path, bool written)
{
    for (auto it = awaitingWrite_.begin(); it != awaitingWrite_.end();) {
        if (it.value() != path) {
            ++it;
            continue;
        }
        // remember changes only folders_, so the iterator over awaitingWrite_ stays valid. The
        // entry is erased either way, and after a failure the previous folder stays in force.
        if (written)
            remember(it.key(), path);
        it = awaitingWrite_.erase(it);
    }
}

const cells::Provider<std::shared_ptr<RecentFolders>> recentFoldersProvider{
    "recentFolders", [](cells::Ref) { return std::make_shared<RecentFolders>(); }};

QString startFolder(const std::optional<QString> &recent, const QString &documents, const QString &home)
{
    // A remembered folder may have been deleted or its drive removed since, so it is checked at
    // each use. Home is the last resort and is returned unchecked.
    if (recent && !recent->isEmpty() && QFileInfo(*recent).isDir())
        return *recent;
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return home;
}

QCoro::Task<std::optional<QString>> openFileDialog(QWidget *parent, FileDialogRequest request,
                                                   std::shared_ptr<RecentFolders> folders)
{
    // Worked out once, before the dialog opens, so the folder is stored under the key it was
    // looked up by, even if the user types another extension.
    const QString kind = fileKindOf(request);
    const QString folder = startFolder(folders ? folders->folderFor(kind) : std::nullopt,
                                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
    // Not deleted on close: the chosen path is read once the dialog has finished, after
    // openAndWait resumes from the event loop, so the dialog must still be there.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, request.title, folder);
    if (request.mode == FileDialogRequest::Mode::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(request.suggestedName);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.nameFilter.isEmpty())
        dialog->setNameFilter(request.nameFilter);
    const int result = co_await async::openAndWait(dialog.data());
    // Gone only when its parent went while it was open.
    if (!dialog)
        co_return std::nullopt;
    // A dialog still alive here means its parent is too, since the parent owns it; that makes the
    // use of parent below valid.
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    // Runs after a cancel as well, and on the next turn, once the dialog has finished closing. The
    // timer is dropped if the parent dies first.
    if (parent)
        QTimer::singleShot(0, parent, [parent] { takeBackActivation(parent); });
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty())
        co_return std::nullopt;
    if (folders) {
        // A save's folder is worth offering again only once the file is there.
        if (request.mode == FileDialogRequest::Mode::save)
            folders->rememberOnceWritten(kind, chosen.front());
        else
            folders->remember(kind, chosen.front());
    }
    co_return chosen.front();
}

FileDialog systemFileDialog(cells::Ref ref)
{
    auto folders = ref.read(recentFoldersProvider);
    // The lambda shares ownership of the record, so the folders live as long as the function does.
    return FileDialog([folders](QWidget *parent, FileDialogRequest request) { return openFileDialog(parent, std::move(request), folders); });
}

const cells::Provider<FileDialog> fileDialogProvider{"fileDialog", [](cells::Ref ref) { return systemFileDialog(ref); }};

QCoro::Task<std::optional<QString>> askSavePath(cells::Container &container, QWidget *parent, QString suggestedName)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::save;
    request.suggestedName = suggestedName;
    // Read before the first suspension: the dialog is the one in force when asked.
    auto asked = container.read(fileDialogProvider)(parent, request);
    // The container isn't used after this wait.
    const std::optional<QString> path = co_await std::move(asked);
    co_return path;
}

void takeBackActivation(QWidget *widget)
{
    // Acts only when the system's focus is on this window while Qt still holds it inactive;
    // otherwise it does nothing, so calling it again is harmless.
    QWidget *top = widget->window();
    if (top->isVisible() && !top->isActiveWindow() && QGuiApplication::focusWindow() == top->windowHandle()
        && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
        QApplication::setActiveWindow(top);
}

QString safeFileName(const QString &wanted, const QString &fallback)
{
    QString name;
    name.reserve(wanted.size());
    for (const QChar c : wanted) {
        // Tabs and line breaks become spaces here and simplified() then folds the runs, so words
        // on two lines stay apart. "CV: Data/IT" comes out as "CV- Data-IT".
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSpace())
            name += QLatin1Char(' ');
        else if (QStringLiteral("/\\:*?\"<>|").contains(c))
            name += QLatin1Char('-');
        else
            name += c;
    }
    name = name.simplified();
    // Windows drops trailing dots and spaces; a leading dot hides the file elsewhere.
    static const QRegularExpression edges(QStringLiteral("^[. ]+|[. ]+$"));
    name.remove(edges);
    constexpr int kMost = 120;
    if (name.size() > kMost) {
        // Sizes count UTF-16 units. If the 120th is the first half of a surrogate pair, the cut is
        // made at 119 so as not to leave half a character.
        const bool splitsPair = name.at(kMost - 1).isHighSurrogate();
        name.truncate(splitsPair ? kMost - 1 : kMost);
        // The cut can expose a dot or space that was inside the name, so the ends are stripped
        // again.
        name.remove(edges);
    }
    // The fallback is returned as given, so the caller must pass a name that is already fit.
    if (name.isEmpty())
        return fallback;
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Reserved names count with an extension too, so the mark goes before the first dot: "con.txt"
    // becomes "con_.txt" and "LPT1" becomes "LPT1_", while "console" is left alone.
    if (reserved.match(name).hasMatch()) {
        const int dot = int(name.indexOf(QLatin1Char('.')));
        name.insert(dot < 0 ? name.size() : dot, QLatin1Char('_'));
    }
    return name;
}

} // namespace tsy::kit
