/*
 * Keeps one list of licence entries for the whole program, filled by the register functions and
 * read through licenceEntries(). Each entry holds a function that reads its embedded text on
 * demand.
 */
#include "kit/licences/licences.h"

#include <QFile>

namespace tsy::kit {
namespace {
// A local static is created on first use, so entries can be added even while other statics are
// initialised.
std::vector<LicenceEntry> &entries()
{
    static std::vector<LicenceEntry> list;
    return list;
}

// The embedded text at `path`; empty when it cannot be read.
std::function<QString()> resourceText(QString path)
{
    // The path is captured by value because the closure outlives this call. Each call reads the
    // file again.
    return [path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
}
} // namespace

void addLicenceEntry(LicenceEntry entry) { entries().push_back(std::move(entry)); }

const std::vector<LicenceEntry> &licenceEntries() { return entries(); }

void registerFontLicence()
{
    static const bool registered = [] {
        addLicenceEntry({{QStringLiteral("Inter (font)")}, resourceText(QStringLiteral(":/assets/fonts/Inter-OFL.txt"))});
        return true;
    }();
    Q_UNUSED(registered);
}

void registerComponentLicences()
{
    // A static's initialiser runs only once, so repeated calls add no duplicates.
    static const bool registered = [] {
        const auto add = [](const char *package, const char *file) {
            addLicenceEntry({{QString::fromUtf8(package)},
                             resourceText(QStringLiteral(":/assets/licences/") + QString::fromUtf8(file))});
        };
        add("Material Icons (font)", "material-icons.txt");
        add("Qt", "qt.txt");
        add("QCoro", "qcoro.txt");
        add("Boost", "boost.txt");
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace tsy::kit
