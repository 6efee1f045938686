#include "settings/settings_tab_layout.h"

#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::settings {

kit::SectionCard *settingsSection(QWidget *child, QWidget *trailing)
{
    return new kit::SectionCard({.title = QStringLiteral(" "), .child = child, .trailing = trailing});
}

QWidget *settingsTabLayout(const QList<QWidget *> &sections, QWidget *parent)
{
    // Made from the outside in: a widget moved under a new parent is styled again there with
    // all it holds, so the list is made where it stays and each section moves once, into it.
    // The area takes the list when it is first shown (kit::scrollArea): handed over at once,
    // the whole tab would be measured and so styled while it is put together, then styled
    // again as the tab moves into its page and the page into the window.
    auto *content = new QWidget;
    QScrollArea *area = kit::scrollArea(content, parent);
    area->setObjectName(QStringLiteral("settingsTabScroll"));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *list = new QWidget(content);
    list->setObjectName(QStringLiteral("settingsTabList"));
    list->setMaximumWidth(kSettingsTabMaxWidth);
    auto *column = new QVBoxLayout(list);
    // The gap below the last section joins the bottom padding; a hidden section (one
    // whose data has not come) takes no gap at all.
    column->setContentsMargins(kSettingsTabPadding + QMargins(0, 0, 0, kSettingsSectionGap));
    column->setSpacing(kSettingsSectionGap);
    for (QWidget *section : sections)
        column->addWidget(section);
    column->addStretch(1);

    // The list takes all the width up to its maximum; only what is left goes to the
    // two sides, equally, which centres it.
    kit::layout::Row{kit::layout::Stretch{1}, kit::layout::Grow{list, 1000}, kit::layout::Stretch{1}}.attachTo(content);
    return area;
}

} // namespace tsy::settings
