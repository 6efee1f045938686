// The two blocks of the tracking sheet and the dashboard: side by side (3 parts left, 2 right, 24 apart, tops
// aligned) when the body is wider than 1000, else the left block above the right, 16 apart.
// Each block is a column of cards.
#pragma once

#include "kit/pageparts/two_columns.h"

class QVBoxLayout;

namespace tsy::kit {

class SheetBlocks : public TwoColumns {
    Q_OBJECT
public:
    static constexpr int kSideBySideAbove = 1000;

    explicit SheetBlocks(QWidget *parent = nullptr);
    QVBoxLayout *left() const { return left_; }
    QVBoxLayout *right() const { return right_; }

private:
    QVBoxLayout *left_;
    QVBoxLayout *right_;
};

} // namespace tsy::kit
