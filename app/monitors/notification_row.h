// One notification in its card: the icon of its kind (accented while unread), the title
// (semi-bold while unread), the body on a few lines ("Show more" when it is longer) and the
// date. A press, or Enter or Space with the focus, opens it.
#pragma once

#include "monitors/monitors_api.h"

#include <QFrame>

class QLabel;

namespace tsy::kit {
class ExpandableText;
class IconGlyph;
}

namespace tsy::monitors {

class NotificationRow : public QFrame {
    Q_OBJECT
public:
    NotificationRow(NotificationItem item, QWidget *parent = nullptr);
    const NotificationItem &item() const { return item_; }
    kit::IconGlyph *icon() const { return icon_; }
    QLabel *title() const { return title_; }
    // The date line.
    QLabel *subtitle() const { return subtitle_; }
    // Null when the notification has no body.
    kit::ExpandableText *body() const { return body_; }

Q_SIGNALS:
    void opened();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    NotificationItem item_;
    kit::IconGlyph *icon_;
    QLabel *title_;
    QLabel *subtitle_;
    kit::ExpandableText *body_ = nullptr;
};

} // namespace tsy::monitors
