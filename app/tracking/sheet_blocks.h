// The two blocks of the tracking sheet: side by side (3 parts left, 2 right, 24 apart, tops
// aligned) when the body is wider than 1000, else the left block above the right, 16 apart.
#pragma once

#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

namespace tsy::tracking {

class SheetBlocks : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideAbove = 1000;

    explicit SheetBlocks(QWidget *parent = nullptr);
    QVBoxLayout *left() const { return left_; }
    QVBoxLayout *right() const { return right_; }
    QWidget *leftBlock() const { return leftBlock_; }
    QWidget *rightBlock() const { return rightBlock_; }
    bool sideBySide() const { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    QBoxLayout *outer_;
    QWidget *leftBlock_;
    QWidget *rightBlock_;
    QVBoxLayout *left_;
    QVBoxLayout *right_;
    bool sideBySide_ = false;
};

} // namespace tsy::tracking
