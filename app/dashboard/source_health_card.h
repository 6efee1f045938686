// The health of the sources: how many are active, healthy and known, then each failing
// source with its run of failures; "Manage" goes to the sources screen.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace tsy::kit {
class CompactRow;
}

namespace tsy::dashboard {

class SourceHealthCard : public QWidget {
    Q_OBJECT
public:
    SourceHealthCard(cells::Container &container, const SourceHealth &sources, QWidget *parent = nullptr);
    QLabel *summaryLine() const { return line_; }
    const std::vector<kit::CompactRow *> &failingRows() const { return rows_; }
    QPushButton *manageButton() const { return manage_; }

private:
    QLabel *line_;
    std::vector<kit::CompactRow *> rows_;
    QPushButton *manage_;
};

} // namespace tsy::dashboard
