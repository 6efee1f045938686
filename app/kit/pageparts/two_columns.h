// Two blocks laid out by the width they are given: wider than `oneColumnUpTo`, side by side
// (the left taking 3 parts of the width and the right 2, 24 apart, tops aligned); at that
// width or less, the left block above the right one, 16 apart. The blocks share the width by
// their parts alone, whatever their contents ask, so that no content widens the page.
#pragma once

#include <QWidget>

class QBoxLayout;

namespace tsy::kit {

class TwoColumns : public QWidget {
    Q_OBJECT
public:
    TwoColumns(int oneColumnUpTo, QWidget *left, QWidget *right, QWidget *parent = nullptr);

    bool sideBySide() const { return sideBySide_; }
    bool sideBySideAt(int width) const { return width > oneColumnUpTo_; }
    QWidget *leftBlock() const { return left_; }
    QWidget *rightBlock() const { return right_; }

    // The height of the arrangement that `width` gives, not of the one shown now.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    int oneColumnUpTo_;
    QWidget *left_;
    QWidget *right_;
    QBoxLayout *box_;
    bool sideBySide_ = false;
};

} // namespace tsy::kit
