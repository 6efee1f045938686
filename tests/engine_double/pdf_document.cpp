/*
 * Draws a title and then one fixed-height row per line of text into a PDF held in memory, going on
 * to a new page when the rows run out.
 */
#include "pdf_document.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tsy::enginedouble {

QByteArray renderPdf(const QString &title, const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter, then the writer, before the bytes are returned; the
        // document is only complete once painting has ended.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(96);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tessaryn engine double"));
        QPainter painter(&writer);
        const QRect page = painter.viewport().adjusted(48, 48, -48, -48);
        QFont heading = painter.font();
        heading.setPointSize(16);
        heading.setBold(true);
        QFont body = painter.font();
        body.setPointSize(10);
        int y = page.top();
        painter.setFont(heading);
        painter.drawText(QRect(page.left(), y, page.width(), 40), Qt::AlignLeft | Qt::AlignVCenter, title);
        y += 56;
        painter.setFont(body);
        // Measured against the writer, so the row height follows the page's resolution and not the
        // screen's.
        const int lineHeight = QFontMetrics(body, &writer).height() + 4;
        for (const QString &line : lines) {
            // A row that would cross the bottom margin moves whole to the next page. Long lines
            // are not wrapped but shortened with an ellipsis.
            if (y + lineHeight > page.bottom()) {
                writer.newPage();
                y = page.top();
            }
            painter.drawText(QRect(page.left(), y, page.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(body, &writer).elidedText(line, Qt::ElideRight, page.width()));
            y += lineHeight;
        }
    }
    return bytes;
}

} // namespace tsy::enginedouble
