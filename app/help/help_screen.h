// The page of "/help": contact the maker. A blank request form, and the user's earlier
// requests under it. Everything is shown once the catalogue of request types came.
#pragma once

#include "help/support_request_form.h"
#include "help/support_requests_card.h"
#include "kit/widgets/display.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QWidget>

namespace tsy::help {

class HelpScreen : public QWidget {
    Q_OBJECT
public:
    explicit HelpScreen(cells::Container &container, QWidget *parent = nullptr);

    // Null until the catalogue is shown.
    SupportRequestForm *form() const { return form_; }
    SupportRequestsCard *requests() const { return requests_; }
    kit::InfoBanner *noAddressBanner() const { return noAddress_; }

private:
    cells::Container &container_;
    QPointer<SupportRequestForm> form_;
    QPointer<SupportRequestsCard> requests_;
    QPointer<kit::InfoBanner> noAddress_;
};

} // namespace tsy::help
