/*
 * Turns a list of relevance weights into labelled sliders and collects the user's moves in a
 * single working copy. The constructor reads that copy to place each slider, then a slider move
 * writes the new weight back into it and refreshes the number beside it. Nothing leaves the editor
 * until the Save button hands the whole copy to the callback.
 */
#include "settings/score_weights_editor.h"

#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tsy::settings {

namespace {
constexpr int kSteps = 20; // 0.05 each
constexpr int kLabelWidth = 140;

// Rounds to the nearest step, then clamps to the slider's range: 0.33 gives 6.6 and lands on step
// 7, while 1.4 gives 28 and stops at 20.
int stepOf(double weight) { return std::clamp(int(std::lround(weight * kSteps)), 0, kSteps); }
QString twoDecimals(double weight) { return QString::number(weight, 'f', 2); }
} // namespace

const std::vector<ScoreCriterion> &scoreCriteria()
{
    static const std::vector<ScoreCriterion> criteria{
        {"skills", "Compétences", "Skills"},       {"education", "Formation", "Education"},
        {"experience", "Expérience", "Experience"}, {"location", "Localisation", "Location"},
        {"language", "Langues", "Languages"},       {"objectives", "Objectifs", "Goals"},
        {"deadline", "Date limite", "Deadline"},
    };
    return criteria;
}

ScoreWeightsEditor::ScoreWeightsEditor(ScoreWeights weights, std::function<void(ScoreWeights)> onSave, QWidget *parent)
    : QWidget(parent), weights_(std::move(weights)), onSave_(std::move(onSave))
{
    setObjectName(QStringLiteral("ScoreWeightsEditor"));
    auto *rows = kit::layout::Column{}.spacing(kit::layout::Gap::item).build();
    for (const ScoreCriterion &criterion : scoreCriteria()) {
        const QString key = QString::fromLatin1(criterion.key);
        // A criterion missing from the given weights is shown as 0 but is not added to them; it
        // enters the saved set only once its slider moves.
        const double weight = weights_.value(key).value_or(0.0);
        auto *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
        label->setFixedWidth(kLabelWidth);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QStringLiteral("weight:") + key);
        slider->setRange(0, kSteps);
        slider->setPageStep(2);
        slider->setValue(stepOf(weight));
        // The number comes from the weight itself, not from the slider's position, so 0.33 reads
        // 0.33 although the slider stands on the step for 0.35.
        auto *value = kit::styledLabel(twoDecimals(weight), &kit::TextStyles::labelLarge);
        value->setMinimumWidth(40);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Connected after the first position is set: only a move by the user changes the weight.
        connect(slider, &QSlider::valueChanged, this, [this, key, value](int step) {
            // Dividing by a double matters: step 7 gives 0.35, where integer division would give 0
            // for every step below the last.
            const double moved = step / double(kSteps);
            weights_.set(key, moved);
            value->setText(twoDecimals(moved));
        });
        // The label starts empty and gets its text here. The slider has no text of its own, so its
        // accessible name follows the label in each language.
        text::onLanguageChanged(label, [label, slider, criterion] {
            label->setText(text::tx(criterion.fr, criterion.en));
            slider->setAccessibleName(label->text());
        });
        rows->addLayout(kit::layout::Row{label, kit::layout::Grow{slider, 1}, value}.spacing(kit::layout::Gap::field).build());
        sliders_[key] = slider;
        values_[key] = value;
    }
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    save_->setObjectName(QStringLiteral("saveWeights"));
    kit::layout::Column{rows, kit::layout::Row{kit::layout::Stretch{}, save_}}.spacing(kit::layout::Gap::section).attachTo(this);
    text::onLanguageChanged(save_, [this] { save_->setText(text::tx("Enregistrer", "Save")); });
    // The check is needed because calling an empty std::function throws.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (onSave_)
            onSave_(weights_);
    });
}

// Gives null for a criterion that has no slider, which includes the unknown ones kept among the
// weights.
QSlider *ScoreWeightsEditor::slider(const QString &criterion) const
{
    const auto it = sliders_.find(criterion);
    return it == sliders_.end() ? nullptr : it->second;
}

QLabel *ScoreWeightsEditor::valueLabel(const QString &criterion) const
{
    const auto it = values_.find(criterion);
    return it == values_.end() ? nullptr : it->second;
}

} // namespace tsy::settings
