// The latest runs of every monitor, newest as the engine orders them; a run with results
// to show opens them in the search screen.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "monitors/monitors_api.h"

#include "platform/cells/cells.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QToolButton;

namespace tsy::kit {
class AsyncView;
}

namespace tsy::monitors {

class MonitorRunHistoryDialog : public kit::Dialog {
    Q_OBJECT
public:
    MonitorRunHistoryDialog(cells::Container &container, QWidget *parent);

    kit::AsyncView *view() const { return view_; }
    QPushButton *closeButton() const { return close_; }
    // The rows shown, in order (each with "status" as its property and its widgets named).
    QList<QWidget *> rows() const;

private:
    QWidget *buildRuns(const MonitorRunList &runs);
    void viewResults(const QString &runId);

    cells::Container &container_;
    kit::AsyncView *view_;
    QPushButton *close_;
};

} // namespace tsy::monitors
