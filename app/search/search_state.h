// The one search in progress: an immutable SearchState changed only through copyWith,
// and the helpers that read it.
#pragma once

#include "search/search_records.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace tsy::search {

enum class SearchStage { idle, editing, interpreting, running, done };
// "SearchStage.idle", …
QString toString(SearchStage stage);

struct SearchState;

// What copyWith changes: a given field replaces the old value, an absent one keeps it.
// The optional fields of the state also have a clear flag, since keeping a value and
// setting it to none are not the same change.
struct SearchStateChange {
    std::optional<SearchStage> stage = {};
    std::optional<QString> queryText = {};
    std::optional<SearchFilters> filters = {};
    std::optional<SearchRunRecord> run = {};
    std::optional<std::vector<SearchResult>> items = {};
    std::optional<int> total = {};
    std::optional<QString> nextCursor = {};
    bool clearNextCursor = false;
    std::optional<QString> sort = {};
    std::optional<int> minScore = {};
    bool clearMinScore = false;
    std::optional<QString> badge = {};
    bool clearBadge = false;
    std::exception_ptr error = {};
    bool clearError = false;
    std::optional<bool> loadingMore = {};
    std::optional<bool> interpretedByAi = {};
    std::optional<EngineObject> consentRequest = {};
    bool clearConsentRequest = false;
    std::optional<bool> localResults = {};
    std::optional<bool> restored = {};
    std::optional<bool> readingResults = {};
};

struct SearchState {
    SearchStage stage = SearchStage::idle;
    QString queryText;                          // the sentence
    std::optional<SearchFilters> filters;       // the criteria to edit and to start a run with
    std::optional<SearchRunRecord> run;         // the last answer of GET /search/runs/<id>
    std::vector<SearchResult> items;      // the results read so far, pages in order
    int total = 0;                              // the count reported with the first page
    std::optional<QString> nextCursor;          // none: no further page
    QString sort = QStringLiteral("relevance");
    std::optional<int> minScore;                // sent as "min_score"
    std::optional<QString> badge;               // sent as "badge"
    std::exception_ptr error;                   // the last error of an operation that stores errors
    bool loadingMore = false;                   // a further page is being read
    bool interpretedByAi = false;
    std::optional<EngineObject> consentRequest; // the extra fields of "ai_consent_required"
    bool localResults = false;                  // items come from the stored-results search
    // The sentence and criteria were put back after the user was signed in again (an engine
    // restart or a lock ended the search); the search page says so once.
    bool restored = false;
    // The first page of the results of a run that just ended is on its way: the count of
    // the run is not known yet.
    bool readingResults = false;

    SearchState copyWith(SearchStateChange change) const;
};

// "run" → "id" of the loaded run record; none when no run is loaded.
std::optional<QString> searchRunId(const SearchState &state);
// "run" → "status"; "" when there is no run or no status.
QString searchRunStatus(const SearchState &state);
// "queued" or "running".
bool isSearchRunActive(const SearchState &state);
// The sentence and the keywords of the criteria, blank entries left out, joined by spaces.
QString searchKeywordsQuery(const SearchState &state);
// The code of the stored error when it is an ApiException, else "" (none, or another error).
QString searchErrorCode(const SearchState &state);
// The results asked for (a first page, after a new sort or filter) could not be read: the
// list shown before is not the one asked for, so the error with Retry takes its place.
bool resultsUnread(const SearchState &state);

} // namespace tsy::search
