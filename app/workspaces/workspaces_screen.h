// "/workspaces": the workspaces, the archived ones behind a filter chip, and "New
// workspace" from a template or blank.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QPushButton;
class QBoxLayout;

namespace tsy::kit {
class AsyncView;
class Chip;
class PageScaffold;
} // namespace tsy::kit

namespace tsy::workspaces {

struct WorkspaceSummary;
struct WorkspaceTemplate;

class WorkspacesScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspacesScreen(cells::Container &container, QWidget *parent = nullptr);

    bool archived() const { return archived_; }
    kit::Chip *archivedChip() const { return chip_; }
    QPushButton *newButton() const { return new_; }
    kit::AsyncView *listView() const { return list_; }
    // The New workspace flow: the templates read anew, the dialog, the creation.
    void createWorkspace();

private:
    void showList();
    void askNewWorkspace(kit::ItemReads<WorkspaceTemplate> templates);
    cells::Container &container_;
    kit::PageScaffold *page_;
    QBoxLayout *body_;
    kit::Chip *chip_;
    QPushButton *new_;
    QPointer<kit::AsyncView> list_;
    bool archived_ = false;
    bool asking_ = false;
};

} // namespace tsy::workspaces
