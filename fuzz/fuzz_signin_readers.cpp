// The sign-in readers on any JSON value: each either reads it or refuses it with
// MalformedAnswer; nothing else escapes.
#include "accounts/accounts_api.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    const auto value = fuzz::jsonOf(data, size);
    if (!value)
        return 0;
    const auto attempt = [](auto read) { fuzz::tolerate<accounts::MalformedAnswer>(read); };
    attempt([&] { accounts::readAccount(*value); });
    attempt([&] { accounts::readLocalProfile(*value); });
    attempt([&] { accounts::readSessionAnswer(*value); });
    accounts::readPasswordStrength(*value);
    if (const auto *object = value->if_object()) {
        attempt([&] { accounts::readAuthStatus(*object); });
        attempt([&] { accounts::readLocalProfiles(*object); });
    }
    return 0;
}
