// The multipart/form-data bodies of uploads, as the double reads them.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace tsy::enginedouble {

struct FormPart {
    QString name;
    QString fileName; // as written in the header (the client percent-encodes '%', '"', '\\' and line breaks)
    QByteArray data;
};

// Splits a multipart/form-data body into its parts, in order.
std::vector<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body);

} // namespace tsy::enginedouble
