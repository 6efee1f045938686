// "Your requests": the user's earlier requests, newest as the engine orders them. A
// request not sent yet opens in the editor; any request can be deleted, after a
// confirmation.
#pragma once

#include "help/help_api.h"
#include "kit/pageparts/frames.h"
#include "platform/cells/cells.h"

#include <optional>
#include <vector>

class QBoxLayout;
class QWidget;

namespace tsy::help {

class SupportRequestsCard : public kit::SectionCard {
    Q_OBJECT
public:
    explicit SupportRequestsCard(cells::Container &container, QWidget *parent = nullptr);

    // The rows shown now (one per request), in order.
    QList<QWidget *> rows() const;

    void openSupportRequest(const SupportRequest &request);
    void deleteSupportRequest(const SupportRequest &request);

Q_SIGNALS:
    // A request was deleted in the engine.
    void requestDeleted(const QString &id);

private:
    SupportRequestsCard(cells::Container &container, QWidget *content, QWidget *parent);
    void show(const cells::AsyncValue<SupportRequests> &value);
    void clear();

    cells::Container &container_;
    QBoxLayout *column_;
};

} // namespace tsy::help
