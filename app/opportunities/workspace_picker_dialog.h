// The choice of a workspace to file an opportunity in: one option per workspace, in the
// order received; choosing one closes the dialog with its id, closing it otherwise gives nothing.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "opportunities/opportunity_detail_api.h"

#include <QDialog>
#include <QList>

#include <optional>
#include <vector>

class QPushButton;

namespace tsy::opportunities {

class WorkspacePickerDialog : public kit::Dialog {
    Q_OBJECT
public:
    WorkspacePickerDialog(std::vector<WorkspaceChoice> workspaces, QWidget *parent = nullptr);
    const QList<QPushButton *> &options() const { return options_; }
    std::optional<QString> chosenId() const { return chosen_; }

private:
    std::vector<WorkspaceChoice> workspaces_;
    QList<QPushButton *> options_;
    std::optional<QString> chosen_;
};

} // namespace tsy::opportunities
