/*
 * Fills a section card with a title and four bullet lines in French or English; it takes nothing
 * from the engine. The label is made empty, handed to the base class as the card's content, and
 * given its text in the language callback, which is the one place where title and lines are
 * written.
 */
#include "ai/local_ai_benefits_card.h"

#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QLabel>

namespace tsy::ai {

namespace {
QLabel *benefitLines()
{
    QLabel *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface);
    label->setObjectName(QStringLiteral("localAiBenefitLines"));
    return label;
}
} // namespace

LocalAiBenefitsCard::LocalAiBenefitsCard(QWidget *parent)
    : kit::SectionCard({.title = QStringLiteral(" "),
                        .child = benefitLines()},
                       parent)
{
    setObjectName(QStringLiteral("localAiBenefits"));
    // The base constructor took the label inside its options, so the pointer is fetched back by
    // object name: the name here must match the one set in benefitLines.
    QLabel *lines = findChild<QLabel *>(QStringLiteral("localAiBenefitLines"));
    text::onLanguageChanged(this, [this, lines] {
        const text::AppLocalizations l = text::current();
        setTitle(l.pick("Pourquoi utiliser l'IA locale ?", "Why use local AI?"));
        const QStringList bullets{
            l.pick("Fonctionne totalement hors ligne, même sans connexion Internet.",
                   "Works completely offline, even without an internet connection."),
            l.pick("Vos données et CV ne quittent jamais votre machine.", "Your data and CVs never leave your computer."),
            l.pick("Aucune limite de quota hebdomadaire.", "No weekly quota limits."),
            l.pick("La vitesse dépend de la puissance de votre processeur et carte graphique.",
                   "Performance depends on your CPU and GPU capabilities.")};
        // join puts the bullet between lines, so the first line needs its own.
        if (lines)
            lines->setText(QStringLiteral("•  ") + bullets.join(QStringLiteral("\n•  ")));
    });
}

} // namespace tsy::ai
