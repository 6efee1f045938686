// One destination of the sidebar: its icon and label, selected or not, collapsed to
// the icon alone.
#pragma once

#include "shell/frame/sidebar_destinations.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace tsy::shell {

class SidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    // Where an expanded item's icon is centred, from the item's left edge.
    static constexpr int kExpandedIconCentre = 26;
    SidebarItem(SidebarDestination destination, QWidget *parent = nullptr);
    void setDestination(SidebarDestination destination);
    void setSelected(bool selected);
    void setCollapsed(bool collapsed);
    bool selected() const { return selected_; }
    const SidebarDestination &destination() const { return destination_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    void updateAccessibility();
    SidebarDestination destination_;
    bool selected_ = false;
    bool collapsed_ = false;
    qreal highlight_ = 0; // 0 → 1 while the selected background fades in
    QVariantAnimation *fade_;
};

} // namespace tsy::shell
