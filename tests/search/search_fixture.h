// What the search tests share: the page fixture (its what's-new dialog counted as seen, so
// the dialogs a test answers are its own) signed in against the double, a short poll, the
// controller, and the reads of a run.
#pragma once

#include "search/search_run_controller.h"

#include "page_fixture.h"
#include "search_store.h"

#include <QUrlQuery>

#include <chrono>

namespace tsy::testing {

class SearchFixture : public PageFixture {
public:
    static constexpr std::chrono::milliseconds kPoll{40};

    SearchFixture()
    {
        container->overrideWith(search::searchPollIntervalProvider, [](cells::Ref) { return kPoll; });
        signIn();
    }

    std::shared_ptr<search::SearchRunController> controller() { return container->notifier(search::searchRunProvider); }
    search::SearchState searchState() { return container->read(search::searchRunProvider); }
    enginedouble::SearchDouble &store() { return server->data<enginedouble::SearchDouble>(); }

    int runReads(const QString &runId) { return count("GET", QStringLiteral("/search/runs/") + runId); }
    int resultReads(const QString &runId) { return count("GET", QStringLiteral("/search/runs/") + runId + QStringLiteral("/results")); }

    // A run started from `filters` (the controller's criteria) and loaded.
    QString startRun(search::SearchFilters filters = {})
    {
        controller()->setSearchFilters(std::move(filters));
        run(controller()->startSearchRun());
        return search::searchRunId(searchState()).value_or(QString());
    }
    // Steps the run until it has ended and the controller has read its first page.
    void finishRun(const QString &runId)
    {
        for (int i = 0; i < 20 && store().findRun(runId) && (store().findRun(runId)->status == QLatin1String("queued")
                                                           || store().findRun(runId)->status == QLatin1String("running"));
             ++i)
            enginedouble::stepSearchRuns(*server, runId);
        waitUntil([&] { return searchState().stage == search::SearchStage::done && !searchState().items.empty(); });
    }
};

} // namespace tsy::testing
