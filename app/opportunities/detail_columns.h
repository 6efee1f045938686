// The detail's sections laid out by the width they are given: wider than 980 the listing
// (3 parts) and the assessment (2 parts) side by side, 24 apart and top-aligned; else one
// column, the listing first.
#pragma once

#include <QWidget>

class QBoxLayout;

namespace tsy::opportunities {

class DetailColumns : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOneColumnUpTo = 980;
    DetailColumns(QWidget *left, QWidget *right, QWidget *parent = nullptr);
    bool isTwoColumns() const { return two_; }
    static bool twoColumnsFor(int width) { return width > kOneColumnUpTo; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(bool two);
    QWidget *left_;
    QWidget *right_;
    QBoxLayout *box_;
    bool two_ = false;
};

} // namespace tsy::opportunities
