// The search's engine data as the screens hold it: the criteria of a search and one result
// of a list, each an engine object kept whole and in order behind typed accessors. This
// header does not bring Boost.JSON: the objects are read and written in .cpp files, where
// `json()` gives the object and the constructors take one.
#pragma once

#include "kit/format/item_read.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace boost::json {
class object;
} // namespace boost::json

namespace tsy::search {

// An engine object kept whole, in its key order. Copies share it until one changes.
class EngineObject {
public:
    EngineObject() = default;
    EngineObject(const boost::json::object &object);
    EngineObject(boost::json::object &&object);

    // The object; an empty one for a default EngineObject.
    const boost::json::object &json() const;
    // The object to change, no longer shared with other copies.
    boost::json::object &edit();
    bool operator==(const EngineObject &other) const;

private:
    std::shared_ptr<const boost::json::object> object_; // null: empty
};

// The criteria of a search, in the engine's key order; keys the screens do not edit go
// back to the engine unchanged, in their place. A cleared criterion keeps its key, with
// null. Every edit gives a new value.
class SearchFilters {
public:
    SearchFilters() = default;
    SearchFilters(const boost::json::object &object) : object_(object) {}
    SearchFilters(boost::json::object &&object) : object_(std::move(object)) {}

    const boost::json::object &json() const { return object_.json(); }
    bool empty() const;
    bool contains(std::string_view key) const;

    // The text at `key`; none when missing or another type.
    std::optional<QString> text(std::string_view key) const;
    // The texts of a list criterion; a value that is not a list of texts reads as empty.
    QStringList texts(std::string_view key) const;
    // The whole number at `key`; none when missing, null or another type.
    std::optional<std::int64_t> number(std::string_view key) const;
    // True for true or 1.
    bool flag(std::string_view key) const;

    // Set to the text, or null for none.
    SearchFilters withText(std::string_view key, const std::optional<QString> &text) const;
    SearchFilters withTexts(std::string_view key, const QStringList &texts) const;
    SearchFilters withFlag(std::string_view key, bool on) const;
    SearchFilters withNull(std::string_view key) const;

    bool operator==(const SearchFilters &other) const = default;

private:
    EngineObject object_;
};

// One result of a list, as the engine sent it: the cards read the opportunity from the
// whole object; the search itself reads the id and marks a saved result.
struct SearchResult {
    std::optional<QString> id; // "id"; none when missing or not a text
    EngineObject whole;

    // "is_saved" true or 1.
    bool saved() const;
    // The result with "is_saved" true, the rest unchanged.
    SearchResult markedSaved() const;
    bool operator==(const SearchResult &other) const = default;
};

// GET /search/runs/<id>/results and GET /search/local.
struct SearchResultsPage {
    std::vector<SearchResult> items;
    int total = 0;
    std::optional<QString> nextCursor;
};

// A results page asks for this many items.
inline constexpr int kResultsPageSize = 30;

// GET /search/runs/<id>: where a run stands ("run", "sources", "official_links") and the
// query it runs ("query").
struct SearchRunRecord {
    struct Source {
        QString name;
        QString status;
        QString url; // "official_search_url", "" when missing
    };
    std::optional<QString> id; // "run" → "id"; none when missing or not a text
    QString queryId;           // "run" → "query_id"
    QString status;            // "run" → "status"
    bool active = false;       // "queued" or "running"
    int done = 0;
    int total = 0; // "sources_total", else the number of listed sources
    std::vector<Source> sources;
    std::vector<Source> manual;        // failed or blocked sources, in order
    std::vector<Source> officialLinks;
    QString rawText;       // "query" → "raw_text"
    SearchFilters filters; // "query" → "filters"
};

// GET /search/runs/compare: what changed from run a to run b.
struct ComparedItem {
    QString id;
    QString title;
};
struct RunComparison {
    // Each read item by item: one that cannot be read is a failure in its place.
    kit::ItemReads<ComparedItem> added; // "new"
    kit::ItemReads<ComparedItem> modified;
    kit::ItemReads<ComparedItem> disappeared;
    bool empty() const { return added.empty() && modified.empty() && disappeared.empty(); }
};

} // namespace tsy::search
