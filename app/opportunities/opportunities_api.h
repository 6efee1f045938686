// The opportunity summary as every list of opportunities receives it, and its reader.
#pragma once

#include "kit/format/item_read.h"
#include "kit/format/json_readers.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tsy::opportunities {

struct AmountRange {
    std::optional<std::int64_t> minMinor;
    std::optional<std::int64_t> maxMinor;
    std::optional<QString> currency;
    bool operator==(const AmountRange &) const = default;
};

struct OpportunitySummary {
    std::optional<QString> id;
    QString title;
    std::optional<QString> organizationName;
    std::optional<QString> category;
    std::optional<QString> countryCode;
    kit::Checked<QString> deadlineOn;   // a year out of range is malformed
    kit::Checked<std::int64_t> daysLeft;
    std::optional<AmountRange> amount;
    std::int64_t sourcesCount = 0;
    std::optional<QString> summary;
    QStringList badges;
    bool isNew = false;
    bool isSaved = false;
    kit::Checked<std::int64_t> score; // 0..100
    bool operator==(const OpportunitySummary &) const = default;
};

// The amount object under `key`: "min_minor", "max_minor", "currency". A negative amount or a
// maximum below the minimum is malformed: the range keeps its currency but no amount, so it
// reads "—".
std::optional<AmountRange> readAmountRange(const boost::json::object &object, std::string_view key);

// Reads the keys a card shows; a present value of another type throws kit::JsonTypeError.
OpportunitySummary readOpportunitySummary(const boost::json::object &object);
// Every item of a list answer, each read on its own: one unreadable item does not take the others.
std::vector<kit::ItemRead<OpportunitySummary>> readOpportunitySummaries(const kit::MapList &items);

// The badges a card shows: "new" first when the item is new, then its badges as received.
QStringList cardBadges(const OpportunitySummary &opportunity);

// The location of the opportunity's detail, or nothing when it has no id that can be one.
std::optional<QString> opportunityLocation(const OpportunitySummary &opportunity);

} // namespace tsy::opportunities
