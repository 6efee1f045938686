// The connection indicator of the frame: the state's icon in its status colours and,
// unless compact, its label. A click opens the connection status dialog.
#pragma once

#include "engine_connection/connectivity_status.h"
#include "platform/cells/cells.h"
#include "shell/pageparts/icons.h"

#include <QFrame>

class QLabel;

namespace tsy::engine {

// The icon of each state, and of an unavailable service.
shell::Icon netStateIcon(NetState state);
shell::Icon serviceUnavailableIcon();

class ConnectionStatusChip : public QFrame {
    Q_OBJECT
public:
    ConnectionStatusChip(cells::Container &container, bool compact, QWidget *parent = nullptr);

    void setCompact(bool compact);
    bool compact() const { return compact_; }
    NetState shownState() const { return state_; }
    QLabel *label() const { return label_; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    cells::Container &container_;
    bool compact_;
    NetState state_ = NetState::online;
    shell::IconGlyph *icon_;
    QLabel *label_;
    QColor background_;
};

} // namespace tsy::engine
