/*
 * Turns a badge code into a painted pill. A lookup in one table gives the label, the tone and the
 * icon; the tone gives the colours, and badgeLook adds the font and the measures. The widget and
 * the static functions go through the same look, so a card that paints its own badges gets
 * identical pills. The widget keeps its label and measured size until a change of language or
 * theme renews them.
 */
#include "opportunities/badge_chip.h"

#include "kit/theme/icons.h"
#include "kit/widgets/pill.h"

#include <QPainter>

#include <array>

namespace tsy::opportunities {

namespace {

struct Badge {
    const char *code;
    const char *en;
    const char *fr;
    BadgeTone tone;
    kit::Icon icon;
};


// The size is written out: an entry beyond 13 does not compile, while a missing one would leave a
// last entry with a null code. Each code appears once, as the search stops at the first match.
constexpr std::array<Badge, 13> kBadges{{
    {"verified", "Verified", "Vérifiée", BadgeTone::success, kit::icons::verifiedUser},
    {"modified", "Modified", "Modifiée", BadgeTone::warning, kit::icons::edit},
    {"ai_generated", "AI-generated", "Généré par IA", BadgeTone::accent, kit::icons::autoAwesome},
    {"expired", "Expired", "Expirée", BadgeTone::danger, kit::icons::eventNote},
    {"deadline_soon", "Deadline soon", "Échéance proche", BadgeTone::warning, kit::icons::alarm},
    {"eligibility_uncertain", "Eligibility uncertain", "Éligibilité incertaine", BadgeTone::info, kit::icons::help},
    {"deadline_unknown", "Deadline unknown", "Date limite inconnue", BadgeTone::neutral, kit::icons::schedule},
    {"new", "New", "Nouvelle", BadgeTone::info, kit::icons::fresh},
    {"inferred", "Inferred", "Déduit", BadgeTone::neutral, kit::icons::lightbulb},
    {"explicit", "Explicit", "Explicite", BadgeTone::success, kit::icons::checkCircle},
    {"generated", "Generated", "Généré", BadgeTone::accent, kit::icons::autoAwesome},
    {"not_specified", "Not specified", "Non précisé", BadgeTone::neutral, kit::icons::removeCircleOutline},
    {"unverifiable", "Unverifiable", "Non vérifiable", BadgeTone::warning, kit::icons::reportProblem},
}};

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid and is not to be deleted; null means an unknown code.
const Badge *findBadge(const QString &code)
{
    for (const Badge &badge : kBadges)
        if (code == QLatin1String(badge.code))
            return &badge;
    return nullptr;
}

// Reads the current theme at each call, so a pill painted after a theme change has the new colours
// with nothing to reset here.
kit::PillLook badgeLook(BadgeTone tone, bool compact)
{
    const kit::Theme &theme = kit::currentTheme();
    const kit::StatusPair colors = toneColors(tone);
    kit::PillLook look;
    look.background = colors.background;
    look.foreground = colors.foreground;
    look.font = theme.text.labelSmall;
    look.font.setWeight(QFont::DemiBold);
    look.iconSize = compact ? 14 : 16;
    look.height = compact ? 22 : 28;
    look.padding = compact ? QMargins(8, 0, 8, 0) : QMargins(10, 0, 12, 0);
    look.gap = compact ? 4 : 6;
    return look;
}

} // namespace

QString badgeLabel(const text::AppLocalizations &l, const QString &code)
{
    // The table lists English before French, while pick takes French first.
    if (const Badge *badge = findBadge(code))
        return l.pick(badge->fr, badge->en);
    return code;
}

BadgeTone badgeTone(const QString &code)
{
    const Badge *badge = findBadge(code);
    return badge ? badge->tone : BadgeTone::neutral;
}

kit::Icon badgeIcon(const QString &code)
{
    const Badge *badge = findBadge(code);
    return badge ? badge->icon : kit::icons::label;
}

kit::StatusPair toneColors(BadgeTone tone)
{
    const kit::StatusColors &s = kit::statusColorsOf();
    // With no default case, a compiler can warn about a tone that is added but not handled.
    // Neutral leaves the switch for the return below.
    switch (tone) {
    case BadgeTone::success: return s.success;
    case BadgeTone::warning: return s.warning;
    case BadgeTone::danger: return s.danger;
    case BadgeTone::info: return s.info;
    case BadgeTone::accent: return s.accent;
    case BadgeTone::neutral: break;
    }
    return s.neutral;
}

BadgeChip::BadgeChip(const QString &code, bool compact, QWidget *parent) : QWidget(parent), code_(code), compact_(compact)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // label_ is set nowhere else. The hint is emptied before updateGeometry, so the layout that
    // asks again gets a size measured with the new label.
    text::onLanguageChanged(this, [this] {
        label_ = badgeLabel(text::current(), code_);
        hint_ = {};
        setAccessibleName(label_);
        updateGeometry();
        update();
    });
    // The font comes from the theme, so the size may change along with the colours; the label does
    // not.
    kit::onThemeChanged(this, [this] {
        hint_ = {};
        updateGeometry();
        update();
    });
}

// Give the same label and compact flag here and to paint, or the pill is drawn into a space
// measured for another one.
QSize BadgeChip::sizeFor(const QString &code, const QString &label, bool compact)
{
    return kit::pillSize(badgeLook(badgeTone(code), compact), badgeIcon(code), label);
}

void BadgeChip::paint(QPainter &painter, const QRect &rect, const QString &code, const QString &label, bool compact,
                      bool mirrored)
{
    kit::paintPill(painter, rect, badgeLook(badgeTone(code), compact), badgeIcon(code), label, 0, mirrored);
}

QSize BadgeChip::sizeHint() const
{
    // Measured on first demand and kept; an invalid size means not measured yet.
    if (!hint_.isValid())
        hint_ = sizeFor(code_, label_, compact_);
    return hint_;
}

void BadgeChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), code_, label_, compact_, layoutDirection() == Qt::RightToLeft);
}

} // namespace tsy::opportunities
