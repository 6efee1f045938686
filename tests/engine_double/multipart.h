// The parts of a multipart/form-data body, as the double's upload routes read them.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace tsy::enginedouble {

struct FormPart {
    QString name;
    QString fileName;
    QByteArray data;
};

// Splits a multipart/form-data body into its parts, in order; none without a boundary.
std::vector<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body);

} // namespace tsy::enginedouble
