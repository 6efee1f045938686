// "/orgs/:id": one organisation's members with their key state and roles, the
// invitations, leaving, and, for owners and administrators, the activity log. The
// user's own role comes from the list of organisations: until it holds this one the page
// is titled "Organisations" and offers only what a viewer may do.
#pragma once

#include "kit/format/item_read.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QBoxLayout;

namespace tsy::kit {
class AsyncView;
class PageScaffold;
class SectionCard;
} // namespace tsy::kit

namespace tsy::organisations {

struct Organisation;
struct OrganisationMember;
struct AuditEvent;

class OrganisationDetailScreen : public QWidget {
    Q_OBJECT
public:
    OrganisationDetailScreen(cells::Container &container, QString id, QWidget *parent = nullptr);

    QString organisationId() const { return id_; }
    bool manages() const { return manages_; }
    kit::PageScaffold *page() const { return page_; }
    QPushButton *inviteButton() const { return invite_; }
    QPushButton *leaveButton() const { return leave_; }
    kit::AsyncView *membersView() const { return members_; }
    kit::AsyncView *auditView() const { return audit_; } // null when not managing

    void inviteFlow();
    void leaveFlow();

private:
    void showOrganisation(const Organisation *organisation);
    void buildBody();
    QWidget *memberRows(const kit::ItemReads<OrganisationMember> &members);
    QWidget *auditRows(const kit::ItemReads<AuditEvent> &events);

    cells::Container &container_;
    QString id_;
    QString role_;
    bool manages_ = false;
    bool built_ = false;
    kit::PageScaffold *page_;
    QBoxLayout *body_;
    QPushButton *invite_;
    QPushButton *leave_;
    QPointer<kit::AsyncView> members_;
    QPointer<kit::AsyncView> audit_;
    QPointer<QWidget> sections_;
};

} // namespace tsy::organisations
