/*
 * Extracts plain text from uploaded bytes, giving nothing when they cannot be read. An upload is
 * first checked for being empty, then the extension of its name picks one reader, and the reader
 * checks that the bytes really are of that kind. A missing text becomes the refusal code at the
 * outermost step, so the readers themselves need not say why they failed.
 */
#include "document_text.h"

#include "zip_archive.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>

namespace tsy::enginedouble {

std::optional<QString> textOfDocx(const QByteArray &bytes)
{
    const auto entries = readZip(bytes);
    if (!entries)
        return std::nullopt;
    // Points into `entries`, which therefore has to live until the parsing is done.
    const QByteArray *document = nullptr;
    for (const auto &[name, data] : *entries)
        if (name == QLatin1String("word/document.xml"))
            document = &data;
    if (!document)
        return std::nullopt;
    // Elements are matched by namespace and not by the "w:" prefix, so a file that uses another
    // prefix is read the same way.
    constexpr auto w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    QXmlStreamReader xml(*document);
    QString text;
    QString paragraph;
    bool inText = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.namespaceUri() == QLatin1String(w)) {
            const auto name = xml.name();
            if (name == QLatin1String("t"))
                inText = true;
            else if (name == QLatin1String("tab"))
                paragraph += QLatin1Char('\t');
            else if (name == QLatin1String("br") || name == QLatin1String("cr"))
                paragraph += QLatin1Char('\n');
        } else if (token == QXmlStreamReader::EndElement && xml.namespaceUri() == QLatin1String(w)) {
            if (xml.name() == QLatin1String("t"))
                inText = false;
            else if (xml.name() == QLatin1String("p")) {
                // The line is closed at the paragraph's end, so an empty paragraph gives an empty
                // line.
                text += paragraph + QLatin1Char('\n');
                paragraph.clear();
            }
        } else if (token == QXmlStreamReader::Characters && inText) {
            paragraph += xml.text();
        }
    }
    // A parse error also ends the loop, so without this check a damaged file would pass with the
    // text read up to that point.
    if (xml.hasError())
        return std::nullopt;
    return text + paragraph;
}

std::optional<QString> textOfPdf(const QByteArray &bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return std::nullopt;
    // Poppler writes what it cannot parse to standard error; the refusal says it instead.
    poppler::set_debug_error_function([](const std::string &, void *) {}, nullptr);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
    if (!document || document->is_locked())
        return std::nullopt;
    QString text;
    for (int i = 0; i < document->pages(); ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page)
            continue;
        const poppler::byte_array utf8 = page->text().to_utf8();
        // Separates pages only where the text so far does not already end its line. A PDF without
        // any text gives an empty string and not a refusal.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
    return text;
}

std::optional<QString> textOfDocument(const QString &fileName, const QByteArray &bytes)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".pdf")))
        return textOfPdf(bytes);
    if (lower.endsWith(QLatin1String(".docx")))
        return textOfDocx(bytes);
    // A zero byte marks binary data or UTF-16 under a .txt name, which the UTF-8 check alone could
    // let through.
    if (!lower.endsWith(QLatin1String(".txt")) || bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

UploadedText textOfUpload(const QString &fileName, const QByteArray &bytes)
{
    // Has to come first: an empty .txt would otherwise be accepted as an empty text, and an empty
    // PDF reported as a mismatch.
    if (bytes.isEmpty())
        return {std::nullopt, "file_empty", "the file is empty"};
    std::optional<QString> text = textOfDocument(fileName, bytes);
    if (!text)
        return {std::nullopt, "file_type_mismatch", "the file is not a PDF, DOCX or text file that can be read"};
    return {std::move(text), nullptr, nullptr};
}

} // namespace tsy::enginedouble
