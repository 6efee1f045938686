// The words of an application: its status on the road from discovery to outcome, its
// priority for the user and the user's interest in it, as the engine's lower-case codes
// become labels and icons. The engine alone knows which status may follow which; what is
// fixed here is the order statuses are shown in and the defaults of missing codes.
#pragma once

#include "kit/theme/icons.h"
#include "platform/text/text.h"

#include <QString>
#include <QStringList>

namespace tsy::tracking {

// The eleven statuses, from discovery to outcome.
extern const QStringList applicationStatusOrder;

// The status's label in the language; any other code (case counts, "" included) as it is.
QString applicationStatusLabel(const text::AppLocalizations &l, const QString &code);
// The status's own icon; every other code shares one default icon.
kit::Icon applicationStatusIcon(const QString &code);
// Whether the status's icon is drawn mirrored in a right-to-left layout.
bool applicationStatusIconMirrored(const QString &code);
// The icon as a QIcon at `pixelSize`, mirrored where the status and the direction ask for it.
QIcon applicationStatusQIcon(const QString &code, int pixelSize, const QColor &color, Qt::LayoutDirection direction);

// The codes of `allowed` that are known statuses, in the status order, then the others
// in the order received.
QStringList orderedTransitions(const QStringList &allowed);

// The channel through which one applies ("online_form" → "Online form" / "Formulaire en
// ligne"), matched without regard to case, blanks or hyphens, so "Online form" is the same
// code; any other channel as the engine wrote it.
QString applicationChannelLabel(const text::AppLocalizations &l, const QString &channel);
// A scheduled reminder's state ("pending" → "Planned" / "Prévu"); any other as it came.
QString reminderStatusLabel(const text::AppLocalizations &l, const QString &status);

// Priority: "high", "medium", "low"; a missing priority counts as "medium".
extern const QStringList priorityOrder;
inline const QString kDefaultPriority = QStringLiteral("medium");
// "High" / "Low", and "Medium" for every other value.
QString priorityLabel(const text::AppLocalizations &l, const QString &code);
QString priorityHeading(const text::AppLocalizations &l);

// Interest: "interested", "undecided", "ineligible"; a missing interest counts as "interested".
extern const QStringList interestOrder;
inline const QString kDefaultInterest = QStringLiteral("interested");
inline const QString kIneligible = QStringLiteral("ineligible");
// The label of one of the three codes; any other code as it is.
QString interestLabel(const text::AppLocalizations &l, const QString &code);
QString interestHeading(const text::AppLocalizations &l);

// Event types, in the order the add-event dialog offers them.
extern const QStringList eventTypeOrder;
QString eventTypeLabel(const text::AppLocalizations &l, const QString &code);

} // namespace tsy::tracking
