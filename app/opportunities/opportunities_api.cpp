/*
 * Converts the JSON of an opportunity into the summary used by lists, and derives its badges and
 * detail location from it. readOpportunitySummaries runs the single reader on each item through
 * readEach, which keeps a failure to its own item.
 */
#include "opportunities/opportunities_api.h"

#include "kit/navigation/locations.h"

namespace tsy::opportunities {

using namespace tsy::kit;

std::optional<AmountRange> readAmountRange(const boost::json::object &object, std::string_view key)
{
    const auto amount = readMap(object, key);
    // No amount object gives nullopt, while an object with unusable numbers still gives a range,
    // so callers can tell the two apart.
    if (!amount)
        return std::nullopt;
    AmountRange range{readInt(*amount, "min_minor"), readInt(*amount, "max_minor"), readString(*amount, "currency")};
    // One wrong bound drops both: a minimum of 5000 with a maximum of 3000 leaves only the
    // currency.
    if (!amountRangeSound(range.minMinor, range.maxMinor))
        range.minMinor = range.maxMinor = std::nullopt;
    return range;
}

OpportunitySummary readOpportunitySummary(const boost::json::object &object)
{
    OpportunitySummary o;
    o.id = readString(object, "id");
    o.title = readStringOr(object, "title");
    o.organizationName = readString(object, "organization_name");
    o.category = readString(object, "category");
    o.countryCode = readString(object, "country_code");
    o.deadlineOn = readDate(object, "deadline_on");
    o.daysLeft = readDayCount(object, "days_left");
    o.amount = readAmountRange(object, "amount");
    // The count is a plain number, so it ends at 0 when no value could be read.
    o.sourcesCount = readCount(object, "sources_count").orWhenMissing(0).value_or(0);
    o.summary = readString(object, "summary");
    o.badges = readStringList(object, "badges");
    o.isNew = readBool(object, "is_new");
    o.isSaved = readBool(object, "is_saved");
    o.score = readPercent(object, "score");
    return o;
}

std::vector<kit::ItemRead<OpportunitySummary>> readOpportunitySummaries(const kit::MapList &items)
{
    return kit::readEach<OpportunitySummary>(items, readOpportunitySummary);
}

QStringList cardBadges(const OpportunitySummary &opportunity)
{
    QStringList badges;
    if (opportunity.isNew)
        badges << QStringLiteral("new");
    badges << opportunity.badges;
    return badges;
}

std::optional<QString> opportunityLocation(const OpportunitySummary &opportunity)
{
    // Without an id no location is built, and the caller has nothing to open.
    if (!opportunity.id)
        return std::nullopt;
    return kit::locations::opportunity(*opportunity.id);
}

} // namespace tsy::opportunities
