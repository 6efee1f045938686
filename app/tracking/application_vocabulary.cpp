/*
 * Turns the codes for application statuses, channels, reminders, priorities, interests and event
 * types into French or English labels, and statuses into icons too. Constant tables pair each code
 * with its labels, and four of them also supply the public order lists. The status table sets the
 * order for everything about statuses: the icon lookup uses a code's position, and
 * orderedTransitions() sorts by it.
 */
#include "tracking/application_vocabulary.h"

#include "kit/format/code_labels.h"
#include "kit/theme/icons.h"

#include <QImage>
#include <QPixmap>

#include <array>

namespace tsy::tracking {

namespace {

using kit::CodeLabel;

// Row order matters: it becomes applicationStatusOrder and the index into kStatusGlyphs. A new
// status needs its glyph at the same position there, and both array sizes raised; a size raised
// without a matching entry compiles and leaves an empty element.
constexpr std::array<CodeLabel, 11> kStatuses{{
    {"discovered", "Découverte", "Discovered"},
    {"to_review", "À examiner", "To review"},
    {"preparing", "En préparation", "Preparing"},
    {"ready", "Prête à soumettre", "Ready to submit"},
    {"submitted", "Soumise", "Submitted"},
    {"interview", "Entretien", "Interview"},
    {"accepted", "Acceptée", "Accepted"},
    {"rejected", "Refusée", "Rejected"},
    {"withdrawn", "Retirée", "Withdrawn"},
    {"expired", "Expirée", "Expired"},
    {"archived", "Archivée", "Archived"},
}};

// Glyphs of the Material icon font, one per status in the order above.
constexpr std::array<kit::Icon, 11> kStatusGlyphs{
    kit::icons::explore,
    kit::icons::rateReview,
    kit::icons::edit,
    kit::icons::doneAll,
    kit::icons::send,
    kit::icons::forum,
    kit::icons::thumbUp,
    kit::icons::thumbDown,
    kit::icons::undo,
    kit::icons::eventBusy,
    kit::icons::archive,
};

// Codes must be in the form applicationChannelLabel() produces, lower case with underscores; a key
// with a capital, space or hyphen would never match. Several spellings may share a label, as
// "portal" and "online_portal" do.
constexpr CodeLabel kChannels[] = {
    {"online_form", "Formulaire en ligne", "Online form"},
    {"online_portal", "Portail en ligne", "Online portal"},
    {"portal", "Portail en ligne", "Online portal"},
    {"email", "E-mail", "E-mail"},
    {"e_mail", "E-mail", "E-mail"},
    {"post", "Courrier postal", "Post"},
    {"postal_mail", "Courrier postal", "Post"},
    {"in_person", "Dépôt en personne", "In person"},
    {"platform", "Plateforme de candidature", "Application platform"},
    {"website", "Site web", "Website"},
    {"phone", "Téléphone", "Phone"},
};

// Different codes may share a label: "pending" and "scheduled" both read "Planned", "sent" and
// "delivered" both read "Sent".
constexpr CodeLabel kReminderStatuses[] = {
    {"pending", "Prévu", "Planned"},
    {"scheduled", "Prévu", "Planned"},
    {"sent", "Envoyé", "Sent"},
    {"delivered", "Envoyé", "Sent"},
    {"dismissed", "Ignoré", "Dismissed"},
    {"cancelled", "Annulé", "Cancelled"},
    {"failed", "Échec de l'envoi", "Failed"},
};

// priorityLabel() repeats the wording of "medium" as its fallback, so change both together.
constexpr std::array<CodeLabel, 3> kPriorities{{
    {"high", "Haute", "High"},
    {"medium", "Moyenne", "Medium"},
    {"low", "Basse", "Low"},
}};

constexpr std::array<CodeLabel, 3> kInterests{{
    {"interested", "Intéressante", "Interested"},
    {"undecided", "À décider", "Undecided"},
    {"ineligible", "Non éligible", "Not eligible"},
}};

constexpr std::array<CodeLabel, 6> kEventTypes{{
    {"interview", "Entretien", "Interview"},
    {"test", "Test", "Test"},
    {"follow_up", "Relance", "Follow-up"},
    {"call", "Appel", "Call"},
    {"meeting", "Rendez-vous", "Meeting"},
    {"other", "Autre", "Other"},
}};

} // namespace

// These lists are filled during static initialization, so static initializers in other source
// files must not depend on them. The tables they read are constexpr and already in place.
const QStringList applicationStatusOrder = kit::codeLabelCodes(kStatuses);
const QStringList priorityOrder = kit::codeLabelCodes(kPriorities);
const QStringList interestOrder = kit::codeLabelCodes(kInterests);
const QStringList eventTypeOrder = kit::codeLabelCodes(kEventTypes);

QString applicationStatusLabel(const text::AppLocalizations &l, const QString &code) { return kit::codeLabelOr(l, kStatuses, code); }

// "submitted" is at index 4, which gives the send glyph. An unknown code has index -1 and gets the
// unchecked circle, so the array is never read out of range.
kit::Icon applicationStatusIcon(const QString &code)
{
    const qsizetype at = applicationStatusOrder.indexOf(code);
    return at < 0 ? kit::icons::radioButtonUnchecked : kStatusGlyphs[std::size_t(at)];
}

// These two statuses use the send and undo glyphs, which point in a direction.
bool applicationStatusIconMirrored(const QString &code)
{
    return code == QLatin1String("submitted") || code == QLatin1String("withdrawn");
}

// Only a right-to-left layout combined with a directional glyph needs the flip; everything else
// returns the plain icon.
QIcon applicationStatusQIcon(const QString &code, int pixelSize, const QColor &color, Qt::LayoutDirection direction)
{
    const QIcon icon = kit::glyphIcon(applicationStatusIcon(code), pixelSize, color);
    if (direction != Qt::RightToLeft || !applicationStatusIconMirrored(code))
        return icon;
    // The arguments flip left to right, not top to bottom.
    const QImage image = icon.pixmap(pixelSize, pixelSize).toImage().mirrored(true, false);
    return QIcon(QPixmap::fromImage(image));
}

// Puts the allowed codes in display order. Known codes come first in table order, then unknown
// ones in the order given: "archived", "x", "ready" becomes "ready", "archived", "x". Duplicates
// are dropped in both passes.
QStringList orderedTransitions(const QStringList &allowed)
{
    QStringList out;
    for (const QString &code : applicationStatusOrder)
        if (allowed.contains(code))
            out << code;
    for (const QString &code : allowed)
        if (!applicationStatusOrder.contains(code) && !out.contains(code))
            out << code;
    return out;
}

// Normalizes before the lookup: " Online-Form " becomes "online_form" and reads "Online form". An
// unknown channel is returned exactly as received, not in its normalized form.
QString applicationChannelLabel(const text::AppLocalizations &l, const QString &channel)
{
    QString code = channel.trimmed().toLower();
    code.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    const CodeLabel *label = kit::findCodeLabel(kChannels, code);
    return label ? l.pick(label->fr, label->en) : channel;
}

QString reminderStatusLabel(const text::AppLocalizations &l, const QString &status)
{
    return kit::codeLabelOr(l, kReminderStatuses, status);
}

// An unknown or empty code reads as medium priority.
QString priorityLabel(const text::AppLocalizations &l, const QString &code)
{
    const CodeLabel *e = kit::findCodeLabel(kPriorities, code);
    return e ? l.pick(e->fr, e->en) : l.pick("Moyenne", "Medium");
}

QString priorityHeading(const text::AppLocalizations &l) { return l.pick("Priorité", "Priority"); }

QString interestLabel(const text::AppLocalizations &l, const QString &code) { return kit::codeLabelOr(l, kInterests, code); }

QString interestHeading(const text::AppLocalizations &l) { return l.pick("Intérêt", "Interest"); }

QString eventTypeLabel(const text::AppLocalizations &l, const QString &code) { return kit::codeLabelOr(l, kEventTypes, code); }

} // namespace tsy::tracking
