/*
 * Shows how complete a profile is: a title with the percentage, a thin bar and the first few
 * things still to fill in. Texts are picked in the active language while filling, so a change of
 * language needs a refill. The hint labels are not stored: fill names them, and missingLines finds
 * them again under body_ by that name.
 */
#include "profile/completeness_card.h"

#include "kit/format/code_labels.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tsy::profile {

namespace {

// More keys than this are left for later: the list says what to do next, not everything.
constexpr int kShownMissing = 4;

} // namespace

// The phrases start in lower case because they continue the lead sentence that ends with a colon.
QString completenessMissingLabel(const text::AppLocalizations &l, const QString &key)
{
    static const kit::CodeLabel table[] = {
        {"identity", "votre nom et votre pays", "your name and country"},
        {"status", "votre situation professionnelle", "your professional status"},
        {"education", "votre formation", "your education"},
        {"experience", "votre expérience", "your experience"},
        {"skills", "vos compétences", "your skills"},
        {"languages", "vos langues", "your languages"},
        {"objectives", "vos objectifs", "your objectives"},
        {"preferences", "vos préférences de localisation", "your location preferences"},
    };
    return kit::codeLabelOr(l, table, key);
}

ProfileCompletenessCard::ProfileCompletenessCard(cells::Container &container, Profile profile, QWidget *parent)
    : ProfileCard(container, std::move(profile), QStringLiteral("completenessCard"), parent)
{
    // The callback also runs at once, so this line gives the card its first refill as well as the
    // later ones.
    text::onLanguageChanged(this, [this] { refill(); });
}

void ProfileCompletenessCard::fill(QVBoxLayout *body)
{
    const double raw = profile_.completenessPercent;
    // Converting NaN or infinity to an integer is undefined, so both count as 0. Truncating keeps
    // 99.9 at 99: the title says 100 only once it is reached.
    const qint64 percent = std::isfinite(raw) ? qint64(std::trunc(raw)) : 0;
    const QString title = text::tx(QStringLiteral("Profil complété à %1 %").arg(percent),
                                   QStringLiteral("Profile %1% complete").arg(percent));
    setTitle(title);

    bar_ = new QProgressBar(body_);
    bar_->setObjectName(QStringLiteral("completenessBar"));
    bar_->setRange(0, 100);
    // QProgressBar ignores a value outside its range, hence the clamp: 120 fills the bar, while
    // the title still says 120.
    bar_->setValue(int(std::clamp<qint64>(percent, 0, 100)));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    // The bar draws no text of its own, so its accessible name carries the percentage.
    bar_->setAccessibleName(title);
    kit::themedStyleSheet(bar_, [](const kit::Theme &t) {
        return QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                              "QProgressBar::chunk { border-radius: 4px; background: %2; }")
            .arg(t.scheme.surfaceContainerHighest.name(), t.scheme.primary.name());
    });
    body->addWidget(bar_);

    const QStringList &missing = profile_.completenessMissing;
    if (missing.isEmpty())
        return;
    body->addSpacing(kit::Spacing::field);
    auto *lead = kit::styledLabel(text::tx("Pour des résultats plus pertinents, complétez :", "For more relevant results, complete:"),
                                  &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, body_);
    lead->setWordWrap(true);
    body->addWidget(lead);
    const auto l = text::current();
    // Keeps the order of the profile's list: of six missing keys the first four are shown, and a
    // shorter list is taken whole.
    for (const QString &key : missing.mid(0, kShownMissing)) {
        auto *line = kit::styledLabel(QStringLiteral("• ") + completenessMissingLabel(l, key), &kit::TextStyles::bodyMedium,
                                      &kit::ColorScheme::onSurfaceVariant, body_);
        line->setObjectName(QStringLiteral("missingLine"));
        body->addWidget(line);
    }
}

QStringList ProfileCompletenessCard::missingLines() const
{
    QStringList out;
    // The name must match the one set in fill. Hidden labels are skipped, and each text comes back
    // with its bullet, in the language it was filled in.
    for (auto *label : body_->findChildren<QLabel *>(QStringLiteral("missingLine")))
        if (!label->isHidden())
            out << label->text();
    return out;
}

} // namespace tsy::profile
