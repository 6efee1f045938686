// The body the settings tabs share: their sections one under another in a list that
// scrolls vertically, at most 900 wide, at the top centre of the tab.
#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

namespace tsy::kit {
class SectionCard;
}

namespace tsy::settings {

inline constexpr int kSettingsTabMaxWidth = 900;
// Room around the list and below each section.
inline constexpr QMargins kSettingsTabPadding{32, 32, 32, 32};
inline constexpr int kSettingsSectionGap = 24;

// A section whose title (and text) the tab sets in the active language later: a card made
// without a title would have no header.
kit::SectionCard *settingsSection(QWidget *child, QWidget *trailing = nullptr);

// Takes the sections (as a rule kit::SectionCard) over.
QWidget *settingsTabLayout(const QList<QWidget *> &sections, QWidget *parent = nullptr);

} // namespace tsy::settings
