// A CV exported to a file the user picks: the bytes are fetched first, so that the save dialog
// opens only for a file that can be written; the file is then written whole, and a snackbar
// says so. Run inside the screen's action (runScreenAction), which shows a failure.
#pragma once

#include "platform/cells/cells.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tsy::cv {

QCoro::Task<> exportCvToFile(QWidget *parent, cells::Container *container, QString documentId, QString fileName,
                             QString format);

} // namespace tsy::cv
