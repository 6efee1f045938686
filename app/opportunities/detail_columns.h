// The detail's sections laid out by the width they are given: wider than 980 the listing
// (3 parts) and the assessment (2 parts) side by side, 24 apart and top-aligned; else one
// column, the listing first.
#pragma once

#include "kit/pageparts/two_columns.h"

namespace tsy::opportunities {

class DetailColumns : public kit::TwoColumns {
    Q_OBJECT
public:
    static constexpr int kOneColumnUpTo = 980;
    DetailColumns(QWidget *left, QWidget *right, QWidget *parent = nullptr) : kit::TwoColumns(kOneColumnUpTo, left, right, parent) {}
    bool isTwoColumns() const { return sideBySide(); }
};

} // namespace tsy::opportunities
