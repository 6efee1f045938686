// The connection indicator of the frame: the state's icon in its status colours and,
// unless compact, its label. A click opens the connection status dialog.
#pragma once

#include "engine_connection/connectivity_status.h"
#include "platform/cells/cells.h"
#include "kit/theme/icons.h"
#include "kit/widgets/card.h"

class QLabel;

namespace tsy::connection {

// The icon of each state, and of an unavailable service.
kit::Icon netStateIcon(engine::NetState state);
kit::Icon serviceUnavailableIcon();

class ConnectionStatusChip : public kit::Card {
    Q_OBJECT
public:
    ConnectionStatusChip(cells::Container &container, bool compact, QWidget *parent = nullptr);

    void setCompact(bool compact);
    bool compact() const { return compact_; }
    engine::NetState shownState() const { return state_; }
    QLabel *label() const { return label_; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    cells::Container &container_;
    bool compact_;
    engine::NetState state_ = engine::NetState::online;
    kit::IconGlyph *icon_;
    QLabel *label_;
    QColor background_;
};

} // namespace tsy::connection
