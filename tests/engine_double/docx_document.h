// DOCX files the double exports: the content types, the package relation and one
// paragraph per line, so that Word and LibreOffice open them.
#pragma once

#include <QByteArray>
#include <QString>

namespace tsy::enginedouble {
// The title as the first paragraph, then one paragraph per line of the content.
QByteArray docxOf(const QString &title, const QString &content);
} // namespace tsy::enginedouble
