// One notification in its card: the icon of its kind (accented while unread), the title
// (semi-bold while unread), the body on a few lines ("Show more" when it is longer) and the
// date. A press, or Enter or Space with the focus, opens it.
#pragma once

#include "kit/widgets/list_row.h"
#include "monitors/monitors_api.h"

namespace tsy::kit {
class ExpandableText;
class IconGlyph;
}

namespace tsy::monitors {

class NotificationRow : public kit::ListRow {
    Q_OBJECT
public:
    NotificationRow(NotificationItem item, QWidget *parent = nullptr);
    const NotificationItem &item() const { return item_; }
    kit::IconGlyph *icon() const { return icon_; }
    // The subtitle is the date line; the body, between the title and the date, is null
    // when the notification has none.
    kit::ExpandableText *body() const { return body_; }

Q_SIGNALS:
    void opened();

private:
    NotificationRow(NotificationItem item, kit::ExpandableText *body, QWidget *parent);

    NotificationItem item_;
    kit::IconGlyph *icon_;
    kit::ExpandableText *body_ = nullptr;
};

} // namespace tsy::monitors
