/*
 * Derives each new search state from the old one and a set of changes, and reads facts out of a
 * state for the screen. copyWith lays the change over a full copy, so the state it is called on
 * stays as it was. The readers accept a state without a run: searchRunStatus then gives an empty
 * text, which isSearchRunActive takes as not active.
 */
#include "search/search_state.h"

#include "engine_connection/api_exception.h"
#include "kit/format/json_readers.h"

namespace tsy::search {

QString toString(SearchStage stage)
{
    switch (stage) {
    case SearchStage::idle: return QStringLiteral("SearchStage.idle");
    case SearchStage::editing: return QStringLiteral("SearchStage.editing");
    case SearchStage::interpreting: return QStringLiteral("SearchStage.interpreting");
    case SearchStage::running: return QStringLiteral("SearchStage.running");
    case SearchStage::done: return QStringLiteral("SearchStage.done");
    }
    return {};
}

namespace {
// Tests whether a value was given, not what it is: false, 0 or an empty list still replaces the
// field.
template <class T>
void replace(T &field, std::optional<T> &value)
{
    if (value)
        field = std::move(*value);
}
// The flag wins over a value given with it: clearMinScore together with a minScore of 40 leaves no
// minimum.
template <class T>
void replaceOrClear(std::optional<T> &field, std::optional<T> &value, bool clear)
{
    if (clear)
        field.reset();
    else if (value)
        field = std::move(value);
}
} // namespace

SearchState SearchState::copyWith(SearchStateChange c) const
{
    SearchState next = *this;
    replace(next.stage, c.stage);
    replace(next.queryText, c.queryText);
    // Filters and run have no clear flag, so copyWith can replace them but not take them away.
    if (c.filters)
        next.filters = std::move(c.filters);
    if (c.run)
        next.run = std::move(c.run);
    replace(next.items, c.items);
    replace(next.total, c.total);
    replaceOrClear(next.nextCursor, c.nextCursor, c.clearNextCursor);
    replace(next.sort, c.sort);
    replaceOrClear(next.minScore, c.minScore, c.clearMinScore);
    replaceOrClear(next.badge, c.badge, c.clearBadge);
    // A null exception_ptr in the change means "keep", so only the flag can remove a stored error.
    if (c.clearError)
        next.error = nullptr;
    else if (c.error)
        next.error = c.error;
    replace(next.loadingMore, c.loadingMore);
    replace(next.interpretedByAi, c.interpretedByAi);
    replaceOrClear(next.consentRequest, c.consentRequest, c.clearConsentRequest);
    replace(next.localResults, c.localResults);
    replace(next.restored, c.restored);
    replace(next.readingResults, c.readingResults);
    return next;
}

namespace {
// The helpers are read by widgets at every change: a mistyped value reads as missing
// rather than failing there.
template <class F, class T>
auto orFallback(F read, T fallback) -> decltype(read())
{
    try {
        return read();
    } catch (const kit::JsonTypeError &) {
        return fallback;
    }
}
} // namespace

std::optional<QString> searchRunId(const SearchState &state)
{
    if (!state.run)
        return std::nullopt;
    return state.run->id;
}

QString searchRunStatus(const SearchState &state) { return state.run ? state.run->status : QString(); }

bool isSearchRunActive(const SearchState &state)
{
    const QString status = searchRunStatus(state);
    return status == QLatin1String("queued") || status == QLatin1String("running");
}

QString searchKeywordsQuery(const SearchState &state)
{
    // Blank entries would leave double spaces: "bourse" with the keywords "France" and " " gives
    // "bourse France".
    QStringList parts{state.queryText};
    if (state.filters)
        parts += state.filters->texts("keywords");
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept << p;
    return kept.join(QLatin1Char(' ')).trimmed();
}

QString searchErrorCode(const SearchState &state)
{
    if (!state.error)
        return {};
    // The type behind an exception_ptr shows only when it is rethrown; the last catch keeps other
    // errors from escaping.
    try {
        std::rethrow_exception(state.error);
    } catch (const engine::ApiException &e) {
        return e.code();
    } catch (...) {
        return {};
    }
}

bool resultsUnread(const SearchState &state)
{
    // A failed further page leaves the earlier items in place, so this is false and the list
    // stays.
    return state.stage == SearchStage::done && state.error && state.items.empty() && !state.localResults;
}

} // namespace tsy::search
