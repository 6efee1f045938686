// The start protocol: engine output cut into lines from chunks of any size (the first
// byte picks the chunk size), each line read as PORT or STAGE; and the rest of the input
// judged as a /health answer.
#include "engine_connection/engine_launch.h"
#include "engine_connection/engine_output_lines.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    if (size == 0)
        return 0;
    const std::size_t chunk = std::size_t(data[0] % 64) + 1;
    constexpr qsizetype maxLine = 256; // small, so the fuzzer reaches the cut
    engine::EngineOutputLines lines(maxLine);
    QStringList all;
    for (std::size_t at = 1; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        all << lines.take(QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(n)), false);
    }
    all << lines.take({}, true);
    for (const QString &line : all) {
        if (line.contains(QLatin1Char('\n')))
            fuzz::broken("a line holds a line break");
        if (line.size() > maxLine + 80)
            fuzz::broken("a line longer than its cap and the mark");
        if (const auto port = engine::portOfLine(line); port && (*port < 1 || *port > 65535))
            fuzz::broken("a port outside 1..65535");
        engine::stageOfLine(line);
    }
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto health = engine::readHealthAnswer(200, body);
    if (health.health.has_value() == !health.refusal.isEmpty())
        fuzz::broken("a health answer both accepted and refused, or neither");
    return 0;
}
