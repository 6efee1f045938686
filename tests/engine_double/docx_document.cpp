/*
 * Builds a small DOCX in memory from three parts, with the title and then the content's lines as
 * plain paragraphs, in the form that textOfDocx reads back.
 */
#include "docx_document.h"

#include "zip_archive.h"

#include <QStringList>

namespace tsy::enginedouble {

namespace {
// Without escaping, a line such as "R & D" would make the document part invalid XML.
QString escapedXml(const QString &text) { return text.toHtmlEscaped(); }

} // namespace

QByteArray docxOf(const QString &title, const QString &content)
{
    QString paragraphs;
    // Empty lines stay as empty paragraphs: title "T" with content "a\n\nb" gives four.
    const QStringList lines = QStringList{title} + content.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        paragraphs += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(escapedXml(line));
    // The override is needed because the default for "xml" would declare the main document as
    // plain XML.
    const QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/>"
        "</Relationships>";
    const QByteArray document =
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                   "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>")
        + paragraphs.toUtf8() + QByteArray("</w:body></w:document>");
    // The part names have to match the override and the relationship target above, which is how a
    // reader finds the document.
    return makeZip({{QStringLiteral("[Content_Types].xml"), contentTypes},
                    {QStringLiteral("_rels/.rels"), rels},
                    {QStringLiteral("word/document.xml"), document}});
}

} // namespace tsy::enginedouble
