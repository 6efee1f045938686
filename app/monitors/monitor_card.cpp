/*
 * Lays out one monitor as a row of switch, texts and icon buttons, from a record it holds and does
 * not change. A press calls the matching action and leaves the card as it was: new values need a
 * new card. The constructor builds the widgets that the record calls for, and applyTexts fills in
 * whatever depends on the language.
 */
#include "monitors/monitor_card.h"

#include "kit/widgets/card.h"
#include "kit/format/labelled.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::monitors {

namespace {

} // namespace

// The card keeps its own record and actions, as the click handlers and applyTexts use them long
// after construction. No action is tested before it is called, and an empty std::function throws
// std::bad_function_call, so the caller sets each one that a shown button can reach.
MonitorCard::MonitorCard(MonitorRecord monitor, Actions actions, QWidget *parent)
    : QFrame(parent), monitor_(std::move(monitor)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("monitorCard"));
    kit::markCard(this);
    switch_ = new kit::ToggleSwitch(this);
    switch_->setObjectName(QStringLiteral("monitorEnabled"));
    switch_->setChecked(monitor_.enabled);
    // The switch shows the engine's value: it moves once the list has been read again.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool wanted) {
        // The button has already flipped when clicked arrives, so this puts it back before the
        // action runs. From off, a press gives wanted = true: the switch returns to off and
        // onToggle(true) is called. setChecked does not emit clicked, so the handler is not
        // entered again.
        switch_->setChecked(!wanted);
        actions_.onToggle(wanted);
    });
    name_ = kit::styledLabel(monitor_.name, &kit::TextStyles::titleMedium, &kit::ColorScheme::onSurface, this);
    name_->setObjectName(QStringLiteral("monitorName"));
    kit::markHeading(name_); // each card is a section of the list, found by its name
    // Made empty, like the next-run and last-run labels: applyTexts writes their lines.
    schedule_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    nextRun_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::Spacing::hairline);
    texts->addWidget(name_);
    texts->addWidget(schedule_);
    texts->addWidget(nextRun_);
    if (monitor_.lastRun) {
        lastRun_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
        texts->addWidget(lastRun_);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::Padding::tile);
    row->setSpacing(kit::Spacing::field);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // Two conditions: a last run without a search run still gets its text line above, but no
    // button, and view_ stays null.
    if (monitor_.lastRun && monitor_.lastRun->searchRunId) {
        view_ = new kit::IconButton(kit::icons::visibility, QString(), this);
        view_->setObjectName(QStringLiteral("monitorViewResults"));
        view_->setRole(&kit::ColorScheme::primary);
        connect(view_, &QToolButton::clicked, this, [this] { actions_.onViewResults(); });
        row->addWidget(view_);
    }
    run_ = new kit::IconButton(kit::icons::playArrow, QString(), this);
    run_->setObjectName(QStringLiteral("monitorRunNow"));
    run_->setRole(&kit::ColorScheme::primary);
    connect(run_, &QToolButton::clicked, this, [this] { actions_.onRunNow(); });
    row->addWidget(run_);
    delete_ = new kit::IconButton(kit::icons::remove, QString(), this);
    delete_->setObjectName(QStringLiteral("monitorDelete"));
    delete_->setRole(&kit::ColorScheme::error);
    connect(delete_, &QToolButton::clicked, this, [this] { actions_.onDelete(); });
    row->addWidget(delete_);

    // Comes last because applyTexts uses the switch and the buttons, whose pointers hold no valid
    // value until they are created above.
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void MonitorCard::applyTexts()
{
    const text::AppLocalizations l = text::current();
    text::setPlainText(schedule_, monitorScheduleLine(l, monitor_));
    text::setPlainText(nextRun_, monitorNextRunLine(l, monitor_));
    if (lastRun_)
        text::setPlainText(lastRun_, monitorLastRunLine(l, monitor_));
    // The tooltip is the bare action; the name says which monitor, as every card has the same three.
    const auto name = [](QToolButton *button, const QString &label, const QString &named) {
        // Only view_ can be null here; the other two buttons exist on every card.
        if (!button)
            return;
        button->setToolTip(text::plainToolTip(label));
        button->setAccessibleName(named);
    };
    const QString &title = monitor_.name;
    name(view_, l.pick("Voir les résultats", "View results"),
         l.pick("Voir les résultats de « %1 »", "View the results of '%1'").arg(title));
    name(run_, l.pick("Exécuter maintenant", "Run now"), l.pick("Exécuter « %1 » maintenant", "Run '%1' now").arg(title));
    name(delete_, l.pick("Supprimer", "Delete"), l.pick("Supprimer « %1 »", "Delete '%1'").arg(title));
    // The switch has no text of its own, so its accessible name joins the action and the monitor's
    // name.
    switch_->setAccessibleName(kit::labelled(l, {"Activer ou désactiver", "Turn on or off"}, monitor_.name));
    setAccessibleName(monitor_.name);
}

} // namespace tsy::monitors
