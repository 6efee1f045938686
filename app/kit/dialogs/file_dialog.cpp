#include "kit/dialogs/file_dialog.h"

#include "platform/async/async.h"

#include <QFileDialog>
#include <QPointer>

namespace tsy::kit {

QCoro::Task<std::optional<QString>> openFileDialog(QWidget *parent, FileDialogRequest request)
{
    auto *dialog = new QFileDialog(parent, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (request.mode == FileDialogRequest::Mode::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(request.suggestedName);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.nameFilter.isEmpty())
        dialog->setNameFilter(request.nameFilter);
    QPointer<QFileDialog> guard(dialog);
    const int result = co_await async::openAndWait(dialog);
    if (result != QDialog::Accepted || !guard || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return guard->selectedFiles().front();
}

const cells::Provider<FileDialog> fileDialogProvider{"fileDialog", [](cells::Ref) { return FileDialog(openFileDialog); }};

QCoro::Task<std::optional<QString>> askSavePath(cells::Container &container, QWidget *parent, QString suggestedName)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::save;
    request.suggestedName = suggestedName;
    // Read before the first suspension: the dialog is the one in force when asked.
    auto asked = container.read(fileDialogProvider)(parent, request);
    const std::optional<QString> path = co_await std::move(asked);
    co_return path;
}

} // namespace tsy::kit
