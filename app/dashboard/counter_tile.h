// One counter of the dashboard: a raised card with an icon, the count in a large headline
// and its label on one line. A press, Enter or Space goes to its route.
#pragma once

#include "kit/theme/icons.h"
#include "kit/widgets/card.h"

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;

namespace tsy::dashboard {

class CounterTile : public kit::Card {
    Q_OBJECT
public:
    // A count of none reads "—".
    CounterTile(kit::Icon icon, std::optional<std::int64_t> count, std::function<void()> onClick, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QString label() const { return label_; }
    QString countText() const;
    void click() { activate(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void elide();
    QLabel *count_;
    QLabel *labelText_;
    QString label_;
};

} // namespace tsy::dashboard
