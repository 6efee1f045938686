// Shows a future cell: LoadingState while it has no result or reloads after one of
// its inputs changed; ErrorState with Retry on failure; the empty state when the
// isEmpty test holds and one is given; else the builder's widget. During an explicit
// refresh (Retry, a Refresh button) the result shown before stays until the new one.
//
//   auto *view = new AsyncView(container, jobsProvider,
//       [](const MapList &jobs) { return new JobList(jobs); },
//       {.isEmpty = [](const MapList &jobs) { return jobs.empty(); },
//        .emptyState = [] { return new EmptyState(icons::inbox, text::tx("Aucune offre", "No jobs")); },
//        .update = AsyncView::updateWith(&JobList::setJobs)});
//
// A builder may also take the view as a second argument, the parent to make its widget in:
// a widget made apart is styled again, all of it, when the view takes it.
//
// Without `update` every new value builds a new widget. With it, a new value while the
// builder's widget is shown goes to that widget instead (`update(shown, value)`, shown
// being what the builder returned), so its scroll position, selection, focus and typed
// text stay; the builder runs again only after a loading, empty or error state.
//
// With a value at hand (a cell already read, or kept from a visit a moment ago) the builder
// runs inside the constructor: it must not reach the view through its owner's pointer yet.
//
// A builder, update or isEmpty that throws (a reader meeting a field of the wrong type,
// say) shows ErrorState with Retry like a failed load, and the error is logged once.
#pragma once

#include "platform/cells/cells.h"
#include "kit/pageparts/states.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

namespace tsy::kit {

class AsyncView : public QWidget {
    Q_OBJECT
public:
    enum class Shown { Nothing, Loading, Error, Empty, Data };

    template <class T>
    struct Options {
        std::function<bool(const T &)> isEmpty{};
        std::function<EmptyState *()> emptyState{};
        // What Retry does; by default it invalidates the cell.
        std::function<void()> onRetry{};
        // No Retry button at all.
        bool noRetry = false;
        // Refreshes the shown widget in place (see above); shown is the builder's widget.
        std::function<void(QWidget *shown, const T &value)> update{};
    };

    // An update step that calls a setter of the builder's widget: updateWith(&JobList::setJobs).
    template <class W, class T>
    static std::function<void(QWidget *, const T &)> updateWith(void (W::*setter)(const T &))
    {
        return [setter](QWidget *shown, const T &value) { (static_cast<W *>(shown)->*setter)(value); };
    }

    template <class T, class Builder>
    AsyncView(cells::Container &container, const cells::FutureProvider<T> &provider, Builder builder,
              Options<T> options = {}, QWidget *parent = nullptr)
        : QWidget(parent), container_(&container), provider_(&provider)
    {
        init();
        std::function<void()> retry{};
        if (!options.noRetry) {
            retry = options.onRetry ? options.onRetry : [&container, &provider] { container.invalidate(provider); };
        }
        std::function<QWidget *(const T &)> build;
        if constexpr (std::is_invocable_v<Builder &, const T &, QWidget *>)
            build = [this, builder = std::move(builder)](const T &value) mutable { return builder(value, this); };
        else
            build = std::move(builder);
        cells::watch(this, container, provider,
                     [this, build = std::move(build), options = std::move(options), retry](const cells::AsyncValue<T> &value) {
                         render<T>(value, build, options, retry);
                     });
    }

    Shown shown() const { return shown_; }
    // The widget shown now: a state panel or the builder's widget.
    QWidget *content() const { return content_; }

private:
    void init();
    void present(Shown what, QWidget *widget);
    // Runs an update of the shown widget; a part it builds again takes the focus with it.
    void updateKeepingFocus(const std::function<void()> &update);

    template <class T>
    void render(const cells::AsyncValue<T> &value, const std::function<QWidget *(const T &)> &build,
                const Options<T> &options, const std::function<void()> &retry)
    {
        if (value.isLoading()) {
            // An explicit refresh keeps what is shown; with nothing shown yet, show the kept result.
            if (!value.isRefreshing() || (shown_ != Shown::Nothing && shown_ != Shown::Loading)) {
                if (!value.isRefreshing() && shown_ != Shown::Loading)
                    present(Shown::Loading, new LoadingState);
                return;
            }
        }
        if (value.hasError()) {
            present(Shown::Error, new ErrorState(value.error(), retry));
            return;
        }
        if (!value.hasValue())
            return;
        try {
            const T &data = value.value();
            if (options.isEmpty && options.emptyState && options.isEmpty(data)) {
                present(Shown::Empty, options.emptyState());
                return;
            }
            // Read again and found the same (the cell then hands over the value shown):
            // nothing to build or lay out again.
            if (shown_ == Shown::Data && content_ && shownData_ == value.shared())
                return;
            if (options.update && shown_ == Shown::Data && content_) {
                // A part the update builds again takes the focus with it: kept on the control
                // of the same name, or the one in its place, rather than the next of the chain.
                updateKeepingFocus([&] { options.update(content_, data); });
                shownData_ = value.shared();
                return;
            }
            present(Shown::Data, build(data));
            shownData_ = value.shared();
        } catch (...) {
            // The value could not be shown: as good as a failed load, and Retry loads again.
            present(Shown::Error, new ErrorState(std::current_exception(), retry));
        }
    }

    friend void refreshShownData(QWidget *page);

    cells::Container *container_;
    const cells::ProviderBase *provider_;
    QVBoxLayout *layout_ = nullptr;
    QPointer<QWidget> content_;
    Shown shown_ = Shown::Nothing;
    // The cell's value the builder's widget shows.
    std::shared_ptr<const void> shownData_;
};

// Reads again, in place, the cells that the views of `page` show (each cell once; a read
// still going on is left to finish), and asks its parts that read without a cell
// (RefreshesInPlace) to do the same: for a page shown again after a while away.
void refreshShownData(QWidget *page);

} // namespace tsy::kit
