// ZIP archives the double answers with (the personal-data export, the log export),
// made and read with libzip, so that what the application saves is a real archive.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tsy::enginedouble {

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// An archive holding the entries, in order, compressed.
QByteArray makeZip(const ZipEntries &entries);
// The entries of an archive, in order; nothing when the bytes are not a ZIP archive.
std::optional<ZipEntries> readZip(const QByteArray &archive);

} // namespace tsy::enginedouble
