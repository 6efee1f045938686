// The relevance weights: one slider per known criterion, from 0 to 1 in steps of 0.05.
// The editor keeps its own copy of every weight it was given (unknown criteria too) and
// sends them all on Save. A weight the user did not move goes back exactly as it came,
// even when the slider could not show it (0.33, or 1.4 shown at the end of the range).
#pragma once

#include "settings/settings_api.h"

#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QPushButton;
class QSlider;

namespace tsy::settings {

struct ScoreCriterion {
    const char *key;
    const char *fr;
    const char *en;
};
// The criteria shown, in their order.
const std::vector<ScoreCriterion> &scoreCriteria();

class ScoreWeightsEditor : public QWidget {
    Q_OBJECT
public:
    ScoreWeightsEditor(ScoreWeights weights, std::function<void(ScoreWeights)> onSave, QWidget *parent = nullptr);

    QSlider *slider(const QString &criterion) const;
    QLabel *valueLabel(const QString &criterion) const;
    QPushButton *saveButton() const { return save_; }
    const ScoreWeights &weights() const { return weights_; }

private:
    ScoreWeights weights_;
    std::function<void(ScoreWeights)> onSave_;
    std::map<QString, QSlider *> sliders_;
    std::map<QString, QLabel *> values_;
    QPushButton *save_;
};

} // namespace tsy::settings
