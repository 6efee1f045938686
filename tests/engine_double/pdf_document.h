// Documents the double exports as PDF: a title and lines of text on A4 pages, drawn
// with QPdfWriter. It needs a QGuiApplication (the program runs one on the offscreen
// platform; the tests run a QApplication).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tsy::enginedouble {

QByteArray renderPdf(const QString &title, const QStringList &lines);

} // namespace tsy::enginedouble
