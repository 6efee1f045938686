/*
 * Shows one notification as a list row with an icon for its kind, its title, its date and an
 * optional expandable body. The row owns a copy of the item and fills the base ListRow from it on
 * construction. Fonts are set again on a theme change, and the date and accessible texts on a
 * language change, both from that stored state.
 */
#include "monitors/notification_row.h"

#include "kit/widgets/card.h"
#include "kit/format/formatters.h"
#include "kit/format/isolate.h"
#include "kit/format/json_readers.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "kit/widgets/expandable_text.h"
#include "platform/text/text.h"

#include <QLabel>

namespace tsy::monitors {

namespace {
// Both failure kinds share the warning icon, and an unknown kind gets the general one, so a new
// kind from the engine still has an icon.
kit::Icon kindIcon(const QString &kind)
{
    if (kind == QLatin1String("deadline"))
        return kit::icons::alarm;
    if (kind == QLatin1String("new_opportunities"))
        return kit::icons::star;
    if (kind == QLatin1String("opportunity_changed"))
        return kit::icons::edit;
    if (kind == QLatin1String("source_failure") || kind == QLatin1String("monitor_failed"))
        return kit::icons::warning;
    return kit::icons::notifications;
}

kit::ExpandableText *bodyOf(const NotificationItem &item)
{
    // A missing body and an empty one are treated alike: null means the row has no body widget.
    if (!item.body || item.body->isEmpty())
        return nullptr;
    auto *body = new kit::ExpandableText(
        *item.body, {.style = &kit::TextStyles::bodySmall, .role = &kit::ColorScheme::onSurfaceVariant});
    body->setObjectName(QStringLiteral("notificationBody"));
    return body;
}
} // namespace

// Delegates so that bodyOf runs once and the same widget reaches both the base row and body_. The
// item is copied, not moved, because bodyOf reads it in the same call and the order of arguments
// is not fixed.
NotificationRow::NotificationRow(NotificationItem item, QWidget *parent) : NotificationRow(item, bodyOf(item), parent) {}

// The base is initialised before the members, so it reads the item while it is still whole; only
// then is it moved into item_.
NotificationRow::NotificationRow(NotificationItem item, kit::ExpandableText *body, QWidget *parent)
    : kit::ListRow({.leading = new kit::IconGlyph(kindIcon(item.kind), 24,
                                                  item.unread ? &kit::ColorScheme::primary : &kit::ColorScheme::onSurfaceVariant),
                    .title = item.title,
                    .onActivate = [this] { emit opened(); },
                    .padding = kit::Padding::tile,
                    .body = body,
                    .ringRadius = 14},
                   parent),
      item_(std::move(item)), body_(body)
{
    setObjectName(QStringLiteral("notificationRow"));
    kit::markCard(this);
    // The cast holds because leading is the IconGlyph given to the base above.
    icon_ = static_cast<kit::IconGlyph *>(leading());
    titleLabel()->setObjectName(QStringLiteral("notificationTitle"));
    subtitleLabel()->setObjectName(QStringLiteral("notificationSubtitle"));
    const bool unread = item_.unread;
    kit::onThemeChanged(this, [this, unread] {
        // Starts from the current theme's font each time, then applies the weight for the read
        // state.
        QFont font = kit::textStylesOf().titleSmall;
        font.setWeight(unread ? QFont::DemiBold : QFont::Normal);
        titleLabel()->setFont(font);
    });
    text::onLanguageChanged(this, [this] {
        const auto l = text::current();
        const QString when = kit::formatDateTime(l, item_.createdAt);
        // A date that cannot be shown formats as the no-value text, so comparing with it tells
        // whether there is a date.
        const bool dated = when != kit::noValueText();
        // An empty subtitle leaves no line under the title.
        setSubtitle(dated ? when : QString());
        // Named by its title alone: the state, the source and the date are its description.
        setAccessibleName(item_.title);
        // Bold is all the screen shows of the unread state: readers get it in words. A missing
        // date is left out rather than read as a dash.
        QStringList said{item_.unread ? l.pick("Non lue", "Unread") : l.pick("Lue", "Read")};
        if (item_.body && !item_.body->isEmpty())
            said << *item_.body;
        if (dated)
            said << when;
        // An unread item with a body and a date is described as "Unread", the body and the date,
        // in that order.
        setAccessibleDescription(kit::joinLine(said));
    });
}

} // namespace tsy::monitors
