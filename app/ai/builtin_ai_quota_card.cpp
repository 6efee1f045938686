/*
 * Draws one snapshot of the quota. The constructor takes a colour role from the flags, sets the
 * bar and builds the labels, and apply() writes the texts again whenever the language changes.
 * Nothing replaces quota_ after construction, so a changed quota needs a new card.
 */
#include "ai/builtin_ai_quota_card.h"

#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QProgressBar>

#include <cmath>

namespace tsy::ai {

// Exhausted wins when both flags are set. The result is a pointer to a ColorScheme member, not a
// colour, so it can be applied to whichever theme is current.
kit::SchemeRole builtinQuotaRole(const BuiltinAiQuota &quota)
{
    if (quota.exhausted)
        return &kit::ColorScheme::error;
    if (quota.warning)
        return &kit::ColorScheme::tertiary;
    return &kit::ColorScheme::primary;
}

BuiltinAiQuotaCard::BuiltinAiQuotaCard(BuiltinAiQuota quota, QWidget *parent) : QWidget(parent), quota_(std::move(quota))
{
    setObjectName(QStringLiteral("builtinAiQuotaCard"));
    const kit::SchemeRole role = builtinQuotaRole(quota_);
    heading_ = kit::styledLabel({}, &kit::TextStyles::titleSmall);
    kit::markHeading(heading_);
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("builtinAiQuotaBar"));
    bar_->setRange(0, 1000);
    // The bar counts in thousandths: 2 used of 3 gives 0.6667 and a value of 667. The fraction
    // never exceeds 1, so an overdrawn quota stops at 1000, the end of the range.
    bar_->setValue(int(std::lround(builtinQuotaFraction(quota_) * 1000)));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    // The role is captured by value because the style is computed from the theme passed in,
    // possibly after the constructor has returned.
    kit::themedStyleSheet(bar_, [role](const kit::Theme &t) {
        return QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                              "QProgressBar::chunk { border-radius: 4px; background: %2; }")
            .arg(t.scheme.surfaceContainerHighest.name(), (t.scheme.*role).name());
    });
    used_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    used_->setObjectName(QStringLiteral("builtinAiQuotaUsed"));
    state_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, role);
    state_->setObjectName(QStringLiteral("builtinAiQuotaState"));
    state_->setVisible(quota_.exhausted || quota_.warning);
    note_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    kit::layout::Column{heading_, bar_, used_, state_, note_}.spacing(kit::layout::Gap::item).attachTo(this);
    text::onLanguageChanged(this, [this] { apply(); });
}

// Tests the flags in the same order as builtinQuotaRole(), so the text and its colour describe the
// same state. With neither flag set, the hidden label keeps its empty text.
void BuiltinAiQuotaCard::apply()
{
    heading_->setText(text::tx("Consommation du quota d'IA intégrée", "Built-in AI Quota Usage"));
    used_->setText(builtinQuotaLine(text::current(), quota_));
    if (quota_.exhausted)
        state_->setText(text::tx("Quota hebdomadaire épuisé. Les fonctionnalités compatibles basculeront sur votre modèle "
                                 "local ou vos clés personnelles.",
                                 "Weekly quota exhausted. Compatible tasks will fall back to local Ollama or personal keys."));
    else if (quota_.warning)
        state_->setText(text::tx("Attention : vous avez consommé plus de 80 % de votre quota hebdomadaire.",
                                 "Warning: you have consumed over 80% of your weekly quota."));
    note_->setText(text::tx("Ce quota ne s'applique qu'à l'IA cloud intégrée fournie par Tessaryn. Vos clés BYOK et l'IA "
                            "locale Ollama ne sont jamais limitées.",
                            "This quota only applies to built-in cloud AI provided by Tessaryn. Your personal BYOK keys "
                            "and local Ollama are never metered or capped."));
    // The bar draws no text, so it borrows the used line as its accessible name; this has to
    // follow the setText() on used_.
    bar_->setAccessibleName(used_->text());
}

} // namespace tsy::ai
