// The workspaces' dialogs: "New workspace" (a name and a template, whose name fills an
// empty field) and the choice of an organisation to share a workspace with.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "workspaces/workspaces_api.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QPushButton;

namespace tsy::kit {
class ListRow;
class TextField;
} // namespace tsy::kit

namespace tsy::organisations {
struct Organisation;
}

namespace tsy::workspaces {

class NewWorkspaceDialog : public kit::Dialog {
    Q_OBJECT
public:
    NewWorkspaceDialog(const kit::ItemReads<WorkspaceTemplate> &templates, QWidget *parent = nullptr);
    kit::TextField *nameField() const { return name_; }
    QComboBox *templateBox() const { return template_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    // Chooses the entry at `index` (0: blank), as the user does.
    void chooseTemplate(int index);
    QString name() const;                          // trimmed
    std::optional<QString> templateCode() const;   // none for a blank workspace

private:
    std::vector<WorkspaceTemplate> templates_;
    kit::TextField *name_;
    QComboBox *template_;
    QPushButton *save_;
    QPushButton *cancel_;
    std::optional<QString> chosen_;
};

class ShareWorkspaceDialog : public kit::Dialog {
    Q_OBJECT
public:
    // `current`: the organisation the workspace is shared with now.
    ShareWorkspaceDialog(const kit::ItemReads<organisations::Organisation> &organisations, std::optional<QString> current,
                         QWidget *parent = nullptr);
    const std::vector<kit::ListRow *> &rows() const { return rows_; }
    // An organisation's id; the empty text to stop sharing; none when dismissed.
    std::optional<QString> chosen() const { return chosen_; }

private:
    std::vector<kit::ListRow *> rows_;
    std::optional<QString> chosen_;
};

} // namespace tsy::workspaces
