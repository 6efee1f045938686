/*
 * Turns raw process output into text lines across chunk boundaries, and reads the marker lines of
 * the start protocol. The bytes of an unfinished line wait between calls of take, so the chunks of
 * one stream must arrive in order and each stream needs its own object. Decoding happens only on a
 * finished line, so a character split between two chunks stays whole.
 */
#include "engine_connection/engine_output_lines.h"
#include "platform/text/text.h"

#include <algorithm>

namespace tsy::engine {

QStringList EngineOutputLines::take(const QByteArray &chunk, bool final)
{
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char c = chunk.at(i);
        // The flag outlives the call: "a\r" followed by the chunk "\nb" gives the single line "a"
        // and keeps "b", with no empty line between.
        if (pendingCr_) {
            pendingCr_ = false;
            if (c == '\n') {
                from = i + 1;
                continue;
            }
        }
        if (c != '\n' && c != '\r')
            continue;
        append(chunk.constData() + from, i - from);
        lines << finishLine();
        pendingCr_ = c == '\r';
        from = i + 1;
    }
    append(chunk.constData() + from, chunk.size() - from);
    if (final) {
        pendingCr_ = false;
        if (!pending_.isEmpty() || dropped_ > 0)
            lines << finishLine();
    }
    return lines;
}

void EngineOutputLines::append(const char *data, qsizetype size)
{
    // With a limit of 4 and 3 bytes pending, 3 more bytes keep 1 and count 2 as dropped.
    const qsizetype kept = std::min(size, std::max<qsizetype>(0, maxLineBytes_ - pending_.size()));
    pending_.append(data, kept);
    dropped_ += size - kept;
}

QString EngineOutputLines::finishLine()
{
    QString line = text::fromUtf8Text(std::string_view(pending_.constData(), std::size_t(pending_.size())));
    if (dropped_ > 0)
        line += QStringLiteral(" […line cut: %1 more bytes dropped]").arg(dropped_);
    pending_.clear();
    dropped_ = 0;
    return line;
}

bool isPortLine(const QString &line) { return line.startsWith(QLatin1String("PORT:")); }

std::optional<int> portOfLine(const QString &line)
{
    if (!isPortLine(line))
        return std::nullopt;
    bool ok = false;
    const int port = line.mid(5).trimmed().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

std::optional<QString> stageOfLine(const QString &line)
{
    if (!line.startsWith(QLatin1String("STAGE:")))
        return std::nullopt;
    const QString rest = line.mid(6);
    qsizetype blank = 0;
    while (blank < rest.size() && rest.at(blank) != QLatin1Char(' ') && rest.at(blank) != QLatin1Char('\t'))
        ++blank;
    return rest.left(blank);
}

} // namespace tsy::engine
