// The start-up screen's sign of life: a thin track with a segment sliding along it, then,
// once the wait has lasted a few seconds, a still bar with the time elapsed under it. The
// screen can stay up for minutes when the engine is slow or stuck: a still bar that changes
// its line once a second costs one wake-up a second, where a sliding one costs a dozen.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace tsy::connection {

class BusyBar : public QWidget {
    Q_OBJECT
public:
    // 12.5 frames a second while the segment slides.
    static constexpr std::chrono::milliseconds kFrame{80};
    // How long the segment slides before the bar settles.
    static constexpr std::chrono::milliseconds kSlidesFor{5000};
    // The elapsed time's line changes once a second.
    static constexpr std::chrono::milliseconds kTick{1000};

    explicit BusyBar(QWidget *parent = nullptr);

    // How long the segment slides after the bar is shown (tests shorten it); from the next show.
    void setSlidesFor(std::chrono::milliseconds duration) { slidesFor_ = duration; }
    // The wait between two repaints now: kFrame while sliding, about kTick once still (the
    // next whole second), zero while hidden.
    std::chrono::milliseconds frameInterval() const;
    bool animating() const { return timer_.isActive() && !settled_; }
    bool settled() const { return settled_; }
    // The line under the still bar ("Time elapsed: 1 min 05 s"); empty while the segment slides.
    QString elapsedText() const { return elapsed_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void step();
    void tick();
    void applyElapsed();
    QRect trackRect() const;

    QTimer timer_;
    QElapsedTimer shown_;
    std::chrono::milliseconds slidesFor_ = kSlidesFor;
    bool settled_ = false;
    qint64 seconds_ = 0; // shown in the line once settled
    QString elapsed_;
    int phase_ = 0; // 0..99: where the segment is
};

} // namespace tsy::connection
