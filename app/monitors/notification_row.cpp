#include "monitors/notification_row.h"

#include "kit/a11y/accessibility.h"
#include "kit/format/formatters.h"
#include "kit/format/isolate.h"
#include "kit/format/json_readers.h"
#include "kit/pageparts/icons.h"
#include "kit/pageparts/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/expandable_text.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tsy::monitors {

namespace {
kit::Icon kindIcon(const QString &kind)
{
    if (kind == QLatin1String("deadline"))
        return kit::Icon{0xe855}; // alarm
    if (kind == QLatin1String("new_opportunities"))
        return kit::Icon{0xe838}; // star (new)
    if (kind == QLatin1String("opportunity_changed"))
        return kit::Icon{0xe3c9}; // edit
    if (kind == QLatin1String("source_failure") || kind == QLatin1String("monitor_failed"))
        return kit::icons::warning;
    return kit::Icon{0xe7f4}; // notifications
}
} // namespace

NotificationRow::NotificationRow(NotificationItem item, QWidget *parent) : QFrame(parent), item_(std::move(item))
{
    setObjectName(QStringLiteral("notificationRow"));
    setProperty(kit::kVariant, "card");
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const bool unread = item_.unread;
    icon_ = new kit::IconGlyph(kindIcon(item_.kind), 24, unread ? &kit::ColorScheme::primary : &kit::ColorScheme::onSurfaceVariant, this);
    title_ = kit::styledLabel(item_.title, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface, this);
    title_->setObjectName(QStringLiteral("notificationTitle"));
    subtitle_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    subtitle_->setObjectName(QStringLiteral("notificationSubtitle"));
    subtitle_->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::Spacing::hairline);
    texts->addWidget(title_);
    if (item_.body && !item_.body->isEmpty()) {
        body_ = new kit::ExpandableText(
            *item_.body, {.maxLines = 3, .style = &kit::TextStyles::bodySmall, .role = &kit::ColorScheme::onSurfaceVariant}, this);
        body_->setObjectName(QStringLiteral("notificationBody"));
        texts->addWidget(body_);
    }
    texts->addWidget(subtitle_);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::Padding::tile);
    row->setSpacing(kit::Spacing::field);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    kit::a11y::setKind(this, kit::a11y::Kind::button);
    kit::a11y::setPressAction(this, [this] { emit opened(); });
    kit::onThemeChanged(this, [this, unread] {
        QFont font = kit::textStylesOf().titleSmall;
        font.setWeight(unread ? QFont::DemiBold : QFont::Normal);
        title_->setFont(font);
    });
    text::onLanguageChanged(this, [this] {
        const auto l = text::current();
        const QString when = kit::formatDateTime(l, item_.createdAt);
        const bool dated = when != kit::noValueText();
        text::setPlainText(subtitle_, when);
        subtitle_->setVisible(dated);
        setAccessibleName(item_.title);
        // Bold is all the screen shows of the unread state: readers get it in words. A missing
        // date is left out rather than read as a dash.
        QStringList said{item_.unread ? l.pick("Non lue", "Unread") : l.pick("Lue", "Read")};
        if (item_.body && !item_.body->isEmpty())
            said << *item_.body;
        if (dated)
            said << when;
        setAccessibleDescription(kit::joinLine(said));
    });
}

void NotificationRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit opened();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void NotificationRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && !event->isAutoRepeat()) {
        event->accept();
        emit opened();
        return;
    }
    QFrame::keyPressEvent(event);
}

void NotificationRow::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::drawFocusRing(painter, QRectF(rect()), 14);
}

} // namespace tsy::monitors
