// One destination of the sidebar: its icon and label, selected or not, collapsed to
// the icon alone.
#pragma once

#include "kit/theme/laid_out_text.h"
#include "shell/frame/sidebar_destinations.h"

#include <QAbstractButton>
#include <QFont>

#include <memory>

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
    // The label as laid out for `box`: shaped again only when the label, the font, the width
    // or the direction changed, never for a frame of the fade.
    const kit::LaidOutText &laidOutLabel(const QPainter &painter, const QFont &font, const QRect &box);
    SidebarDestination destination_;
    bool selected_ = false;
    bool collapsed_ = false;
    qreal highlight_ = 0; // 0 → 1 while the selected background fades in
    QVariantAnimation *fade_;
    struct KeptLabel {
        QString label;
        QFont font;
        int width = -1;
        int dpi = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QString shown; // elided to the width
        std::unique_ptr<kit::LaidOutText> layout;
    } kept_;
};

} // namespace tsy::shell
