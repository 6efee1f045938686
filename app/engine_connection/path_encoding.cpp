#include "engine_connection/path_encoding.h"

#include <QByteArray>

#include <stdexcept>

namespace tsy::engine {

QString encodePathSegment(const QString &id)
{
    if (id.isEmpty())
        throw std::invalid_argument("an engine path was built from an empty id");
    // "." and ".." would still move the path; escape dots when the segment is only dots.
    QByteArray encoded = id.toUtf8().toPercentEncoding();
    if (encoded == "." || encoded == "..")
        encoded.replace('.', "%2E");
    return QString::fromLatin1(encoded);
}

} // namespace tsy::engine
