// The readers of the privacy report, the backups list, the storage report and the two
// checks' answers on any JSON object: each either reads it or refuses it with
// kit::JsonTypeError; nothing else escapes. A list read is whole: as many backups as items.
#include "fuzz_input.h"
#include "kit/format/json_readers.h"
#include "settings/maintenance_api.h"
#include "settings/privacy_api.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tsy;
    const auto value = fuzz::jsonOf(data, size);
    if (!value || !value->is_object())
        return 0;
    const boost::json::object &object = value->get_object();
    const auto attempt = [](auto read) { fuzz::tolerate<kit::JsonTypeError>(read); };
    attempt([&] {
        const settings::PrivacyReport report = settings::readPrivacyReport(object);
        if (report.counts.size() != settings::storedDataCounts().size())
            std::abort();
    });
    attempt([&] {
        const settings::BackupsPage page = settings::readBackupsPage(object);
        if (page.items.size() != object.at("items").as_array().size())
            std::abort();
        for (const auto &entry : page.items)
            if (const auto *item = kit::recordOf(entry); item && !item->createdAt.isValid())
                std::abort();
    });
    attempt([&] { settings::readStorageUsage(object); });
    attempt([&] {
        const settings::CheckOutcome outcome = settings::readCheckOutcome(object);
        if (outcome.sound() && (!outcome.problems.empty() || outcome.status != QLatin1String("ok")))
            std::abort();
        if (settings::checkProblemLines(outcome).isEmpty())
            std::abort();
    });
    return 0;
}
