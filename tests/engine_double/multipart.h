// multipart/form-data bodies as the double receives them (uploads).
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

// Splits a multipart/form-data body into its parts, in order.
std::vector<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body);

} // namespace tsy::enginedouble
