#include "kit/licences/licences.h"

#include <QFile>

namespace tsy::kit {
namespace {
std::vector<LicenceEntry> &entries()
{
    static std::vector<LicenceEntry> list;
    return list;
}
} // namespace

void addLicenceEntry(LicenceEntry entry) { entries().push_back(std::move(entry)); }

const std::vector<LicenceEntry> &licenceEntries() { return entries(); }

void registerFontLicence()
{
    static const bool registered = [] {
        addLicenceEntry({{QStringLiteral("Inter (font)")}, [] {
                             QFile file(QStringLiteral(":/assets/fonts/Inter-OFL.txt"));
                             return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
                         }});
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace tsy::kit
