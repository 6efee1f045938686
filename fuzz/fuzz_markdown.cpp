// The legal texts' markdown reader on any document: one block per line, none with a
// line break inside.
#include "fuzz_input.h"
#include "kit/legal/legal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    const QString document = fuzz::textOf(data, size);
    for (const auto &block : kit::parseMarkdown(document))
        if (block.text.contains(QLatin1Char('\n')))
            fuzz::broken("a block that spans lines");
    return 0;
}
