// A row layout that wraps: items are placed left to right (right to left in a
// right-to-left layout) and go on to a new line when the width runs out. Its height
// follows its width, so a label row or a row of chips grows downwards as needed.
#pragma once

#include <QLayout>
#include <QList>

namespace tsy::kit {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalGap = -1, int verticalGap = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    int horizontalGap() const;
    int verticalGap() const;
    // Removes and deletes every item and its widget.
    void clear();

private:
    // Lays the items out in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int horizontalGap_;
    int verticalGap_;
};

} // namespace tsy::kit
