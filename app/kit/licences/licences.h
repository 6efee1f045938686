// The licence entries the application lists on its third-party licences page.
// An entry's text is read only when the list is collected, so registering costs
// nothing at start.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tsy::kit {

struct LicenceEntry {
    QStringList packages;
    std::function<QString()> text;
};

void addLicenceEntry(LicenceEntry entry);
// Every entry added so far, in the order they were added.
const std::vector<LicenceEntry> &licenceEntries();

// Adds "Inter (font)" with the font's licence from the embedded assets, once.
void registerFontLicence();

// Adds, once, the other components built into the program: the Material icon font,
// Qt, QCoro and Boost, each with the copyright file of the package it was built from
// (embedded at build time under :/assets/licences/).
void registerComponentLicences();

} // namespace tsy::kit
