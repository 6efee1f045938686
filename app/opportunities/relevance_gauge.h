// A relevance score 0 to 100 as a ring filled to the score, the number in its middle
// ("—" without a score). Green from 70, amber from 45, the theme's error colour below;
// the outline colour and an empty ring without a score.
#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace tsy::opportunities {

class RelevanceGauge : public QWidget {
    Q_OBJECT
public:
    RelevanceGauge(std::optional<std::int64_t> score, qreal size, QWidget *parent = nullptr);

    std::optional<std::int64_t> score() const { return score_; }
    // The ring's colour for a score in the current theme.
    static QColor ringColor(std::optional<std::int64_t> score);
    // "87", or "—" without a score.
    QString centreText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<std::int64_t> score_;
    qreal size_;
};

} // namespace tsy::opportunities
