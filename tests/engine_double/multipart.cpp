/*
 * Cuts an upload body at the boundary named in the content type and reads each part's name and
 * file name from its headers. It works on byte positions, so binary data passes through unchanged.
 * Without a boundary the result is empty, and a part with no closing delimiter is dropped while
 * those before it are kept.
 */
#include "multipart.h"

#include <QRegularExpression>

namespace tsy::enginedouble {

std::vector<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    std::vector<FormPart> parts;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    QByteArray boundary = contentType.mid(at + 9);
    if (const int semi = boundary.indexOf(';'); semi >= 0)
        boundary.truncate(semi);
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after the delimiter mark the end of the body.
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        const QByteArray headers = body.mid(pos, headerEnd - pos);
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            break;
        FormPart part;
        part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        // The leading semicolon or space keeps this from matching inside "filename=".
        static const QRegularExpression nameRe(QStringLiteral("[; ]name=\"([^\"]*)\""));
        static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
        const QString h = QString::fromUtf8(headers);
        if (auto m = nameRe.match(h); m.hasMatch())
            part.name = m.captured(1);
        if (auto m = fileRe.match(h); m.hasMatch())
            part.fileName = m.captured(1);
        parts.push_back(std::move(part));
        // Skips the line break, so the next round starts exactly on the delimiter.
        pos = next + 2;
    }
    return parts;
}

} // namespace tsy::enginedouble
