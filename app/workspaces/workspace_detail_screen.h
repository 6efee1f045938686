// "/workspaces/:id": one workspace's opportunities (ticked to compare them), its saved
// searches (run again), its notes, and its menu: share, archive or unarchive, delete.
// A workspace read again refills the page in place, so the note being typed stays. The
// opportunities ticked have a bar below the page, which stays in view while the page
// scrolls, with Compare.
#pragma once

#include "kit/forms/form_field.h"
#include "kit/pageparts/frames.h"
#include "platform/cells/cells.h"

#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QMenu;

namespace tsy::kit {
class AsyncView;
} // namespace tsy::kit

namespace tsy::workspaces {

struct WorkspaceDetail;

class WorkspaceDetailScreen : public QWidget {
    Q_OBJECT
public:
    WorkspaceDetailScreen(cells::Container &container, QString id, QWidget *parent = nullptr);

    QString workspaceId() const { return id_; }
    kit::AsyncView *view() const { return view_; }
    // The ids ticked, in the order they were ticked.
    const QStringList &selection() const { return selection_; }
    // The parts of the page once the workspace is shown (null before).
    kit::PageScaffold *page() const { return page_; }
    QPushButton *searchButton() const { return search_; }
    QPushButton *compareButton() const { return compare_; }
    // Below the scrolling page, shown while an opportunity is ticked: how many, and Compare.
    QWidget *selectionBar() const { return selectionBar_; }
    QLabel *selectionText() const { return selectionText_; }
    // "Shared with …" under the title while the workspace is shared; hidden when it is personal.
    QLabel *sharedLine() const { return sharedText_; }
    QToolButton *menuButton() const { return menu_; }
    QAction *shareAction() const { return share_; }
    QAction *archiveAction() const { return archive_; }
    QAction *deleteAction() const { return delete_; }
    kit::MultiLineField *noteField() const { return note_; }
    QPushButton *addNoteButton() const { return addNote_; }

    void searchInWorkspace();
    void compareSelected();
    void addNote();
    void shareWithOrganisation();
    void toggleArchived();
    void deleteThisWorkspace();

private:
    QWidget *build(const WorkspaceDetail &detail);
    void fill(const WorkspaceDetail &detail);
    void select(const QString &id, bool on);
    void refreshHeader();
    void showSharing();

    cells::Container &container_;
    QString id_;
    QStringList selection_;
    kit::AsyncView *view_;
    QPointer<kit::PageScaffold> page_;
    QPointer<QPushButton> search_;
    QPointer<QPushButton> compare_;
    QPointer<QWidget> selectionBar_;
    QPointer<QLabel> selectionText_;
    QPointer<QWidget> shared_;
    QPointer<QLabel> sharedText_;
    QPointer<QToolButton> menu_;
    QPointer<QAction> share_;
    QPointer<QAction> archive_;
    QPointer<QAction> delete_;
    QPointer<kit::MultiLineField> note_;
    QPointer<QPushButton> addNote_;
    QPointer<QBoxLayout> opportunities_;
    QPointer<QBoxLayout> queries_;
    QPointer<QBoxLayout> notes_;
    // What the page shows now.
    QString name_;
    bool archived_ = false;
    bool hasFilters_ = false;
    std::optional<QString> organisationId_;
    // The organisations, read only while the workspace is shared, for its organisation's name.
    cells::Subscription organisations_;
    bool watchingOrganisations_ = false;
    QHash<QString, QString> organisationNames_; // id → name
    std::shared_ptr<WorkspaceDetail> detail_;
};

} // namespace tsy::workspaces
