// The start-up screen's sign of life: a thin track with a segment sliding along it.
// The screen can stay up for minutes when the engine is slow or stuck, so the bar
// paints few frames: a steady pace at first, then a slow one, stopped while hidden.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace tsy::connection {

class BusyBar : public QWidget {
    Q_OBJECT
public:
    // 12.5 frames a second for the first half minute, then 4: under 1 % of a core either way.
    static constexpr std::chrono::milliseconds kBriskFrame{80};
    static constexpr std::chrono::milliseconds kSlowFrame{250};
    static constexpr std::chrono::milliseconds kBriskFor{30000};

    explicit BusyBar(QWidget *parent = nullptr);
    // The wait between two frames now; zero while not animating.
    std::chrono::milliseconds frameInterval() const;
    bool animating() const { return timer_.isActive(); }
    QSize sizeHint() const override { return {220, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void step();

    QTimer timer_;
    QElapsedTimer shown_;
    int phase_ = 0; // 0..99: where the segment is
};

} // namespace tsy::connection
