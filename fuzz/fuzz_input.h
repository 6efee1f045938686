// What every fuzz target reads its input as: the bytes as text (decoded the way engine
// text is), or as JSON. A target aborts only on a real fault: a reader may refuse its
// input, never crash on it or break what it promises.
#pragma once

#include "platform/text/text.h"

#include <QString>

#include <boost/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace tsy::fuzz {

inline std::string_view bytesOf(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

inline QString textOf(const std::uint8_t *data, std::size_t size) { return text::fromUtf8Text(bytesOf(data, size)); }

inline std::optional<boost::json::value> jsonOf(const std::uint8_t *data, std::size_t size)
{
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(bytesOf(data, size), error);
    if (error)
        return std::nullopt;
    return value;
}

// Runs `read`; the reader's own refusal (an exception of type Refusal) is a fine outcome,
// anything else that escapes is a fault and reaches the fuzzer.
template <class Refusal, class Read>
void tolerate(Read read)
{
    try {
        read();
    } catch (const Refusal &) {
    }
}

// A broken promise: say which, then abort so the fuzzer keeps the input.
[[noreturn]] inline void broken(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace tsy::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
