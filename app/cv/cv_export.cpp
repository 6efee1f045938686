/*
 * Fetches the exported bytes, asks for a path and writes them there, checking after each of its
 * two waits that the parent widget still exists.
 */
#include "cv/cv_export.h"

#include "cv/cv_api.h"
#include "engine_connection/engine_client.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "platform/text/text.h"

#include <QPointer>

namespace tsy::cv {

QCoro::Task<> exportCvToFile(QWidget *parent, cells::Container *container, QString documentId, QString fileName,
                             QString format)
{
    // The widget can be destroyed during a wait; `parent` is used after one only if this guard
    // still holds.
    const QPointer<QWidget> self(parent);
    const QByteArray bytes =
        co_await api::fetchCvExport(engine::requireEngineClientForScreen(*container), documentId, format);
    if (!self)
        co_return;
    kit::FileDialogRequest request;
    request.title = text::tx("Exporter le CV", "Export CV");
    request.mode = kit::FileDialogRequest::Mode::save;
    request.suggestedName = fileName;
    auto asked = container->read(kit::fileDialogProvider)(parent, request);
    const std::optional<QString> path = co_await std::move(asked);
    // A dialog closed without a path ends the export quietly, with no file and no message.
    if (!self || !path || path->isEmpty())
        co_return;
    kit::writeFileOrThrow(*path, bytes);
    kit::showMessageSnackbar(parent, text::tx("CV exporté", "CV exported"));
}

} // namespace tsy::cv
