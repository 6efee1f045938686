// Cuts the engine's output, a byte stream, into UTF-8 lines ending at "\n", "\r\n"
// or "\r". Only the bytes not yet scanned are looked at, so a long line arriving in
// many chunks costs no more than short lines. A line is kept up to `maxLineBytes`;
// the rest of it is dropped, and the kept part ends with a mark that says how much.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tsy::engine {

class EngineOutputLines {
public:
    static constexpr qsizetype kDefaultMaxLineBytes = 64 * 1024;
    explicit EngineOutputLines(qsizetype maxLineBytes = kDefaultMaxLineBytes) : maxLineBytes_(maxLineBytes) {}

    // The lines that `chunk` completes; with `final`, the unfinished last line too.
    QStringList take(const QByteArray &chunk, bool final);

private:
    void append(const char *data, qsizetype size);
    QString finishLine();

    qsizetype maxLineBytes_;
    QByteArray pending_;
    qint64 dropped_ = 0;
    bool pendingCr_ = false; // a "\r" ended the last line; a "\n" right after belongs to it
};

// The start protocol's lines. "PORT:<n>": the port when the rest, trimmed, is a decimal
// integer from 1 to 65535. "STAGE:<name> <anything>": the name, up to the first blank.
bool isPortLine(const QString &line);
std::optional<int> portOfLine(const QString &line);
std::optional<QString> stageOfLine(const QString &line);

} // namespace tsy::engine
