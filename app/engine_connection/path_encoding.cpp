#include "engine_connection/path_encoding.h"

#include <QByteArray>
#include <QLatin1String>

#include <stdexcept>

namespace tsy::engine {

QString encodePathSegment(const QString &id)
{
    if (id.isEmpty())
        throw std::invalid_argument("an engine path was built from an empty id");
    // QUrl turns %2E back into "." when it sends the request, so "." and ".." would move
    // the request to another path whatever the escaping: refuse them as well.
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        throw std::invalid_argument("an engine path was built from a dot segment");
    return QString::fromLatin1(id.toUtf8().toPercentEncoding());
}

} // namespace tsy::engine
