// The text of an uploaded document, as the engine reads a CV file: the paragraphs of a DOCX
// (word/document.xml, read with libzip), the text of a PDF's pages (poppler-cpp), a text file as
// UTF-8. Nothing when the bytes are not a document of that kind.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tsy::enginedouble {

// One line per paragraph; a tab and a line break inside a paragraph kept as such.
std::optional<QString> textOfDocx(const QByteArray &bytes);
// The pages' text, one after the other; nothing for a locked or unreadable file.
std::optional<QString> textOfPdf(const QByteArray &bytes);
// The text of a file named `fileName`: read as its extension (pdf, docx, txt) says, and only if
// its bytes are that kind of file.
std::optional<QString> textOfDocument(const QString &fileName, const QByteArray &bytes);

// An uploaded file read as the engine reads it: its text, or the code and detail of the engine's
// 422 ("file_empty" for no bytes, "file_type_mismatch" for bytes that are not what the name says
// or of a kind that is not read).
struct UploadedText {
    std::optional<QString> text;
    const char *refusalCode = nullptr;
    const char *refusalDetail = nullptr;
};
UploadedText textOfUpload(const QString &fileName, const QByteArray &bytes);

} // namespace tsy::enginedouble
