// The user's own statistics: submitted, response rate, average response time, accepted;
// before the first submission only a line saying they will come.
#pragma once

#include "dashboard/dashboard_api.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace tsy::dashboard {

class PersonalStatsCard : public QWidget {
    Q_OBJECT
public:
    explicit PersonalStatsCard(const PersonalStats &stats, QWidget *parent = nullptr);
    // The texts shown, in order.
    QStringList lines() const;

private:
    std::vector<QLabel *> lines_;
};

} // namespace tsy::dashboard
