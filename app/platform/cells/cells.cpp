#include "platform/cells/cells.h"

#include "platform/async/async.h"
#include "platform/logging/logging.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace tsy::cells {

namespace {

const log::Logger &cellsLog()
{
    static const log::Logger logger(QStringLiteral("cells"));
    return logger;
}

// A change going on to the cells that depend on the changed one, on this thread (cells
// live on their container's thread and a change goes through them synchronously).
struct Propagation {
    int depth = 0;
    QString failure; // the build failure logged during it
};
thread_local Propagation propagation;

struct PropagationScope {
    PropagationScope() { ++propagation.depth; }
    ~PropagationScope()
    {
        if (--propagation.depth == 0)
            propagation.failure.clear();
    }
    PropagationScope(const PropagationScope &) = delete;
    PropagationScope &operator=(const PropagationScope &) = delete;
};

} // namespace

void detail::runListener(const ProviderBase &provider, const std::function<void()> &callback)
{
    try {
        callback();
    } catch (...) {
        cellsLog().warning(QStringLiteral("a listener of %1 threw: %2")
                               .arg(QString::fromUtf8(provider.name()), async::detail::describeCurrentException()));
    }
}

NodeBase::NodeBase(Container &container, const ProviderBase &provider)
    : container_(&container), provider_(&provider)
{
}

NodeBase::~NodeBase() = default;

void NodeBase::ensureBuilt()
{
    if (disposed_)
        throw std::logic_error(std::string("cell used after disposal: ") + provider_->name());
    if (!dirty_)
        return;
    if (building_)
        throw std::logic_error(std::string("cell depends on itself: ") + provider_->name());
    building_ = true;
    dirty_ = false;
    const bool explicitRefresh = std::exchange(pendingExplicit_, false);
    try {
        build(explicitRefresh);
    } catch (...) {
        building_ = false;
        dirty_ = true;
        // Whatever the failed build left is not this cell's value: the next use builds again.
        clearValue();
        throw;
    }
    building_ = false;
}

void NodeBase::tearDownBuild()
{
    ++generation_;
    auto disposers = std::move(disposers_);
    disposers_.clear();
    for (auto &d : disposers)
        d();
    buildListeners_.clear();
    releaseDependencies();
}

void NodeBase::invalidate(bool explicitRefresh)
{
    if (disposed_ || building_)
        return;
    auto keep = shared_from_this();
    tearDownBuild();
    dirty_ = true;
    pendingExplicit_ = explicitRefresh;
    if (observed()) {
        try {
            ensureBuilt();
        } catch (...) {
            // Nobody asked for this build: the one who changed a dependency must not get
            // the failure. It is logged (once, however many cells it goes through); the
            // cell stays unbuilt, so a reader gets the error, and the cells built on this
            // one are rebuilt (and fail to a reader in the same way).
            container_->logBuildFailure(*provider_, std::current_exception());
            invalidateDependents();
            return;
        }
        notifyChanged();
    } else if (provider_->autoDispose()) {
        container_->scheduleDisposalCheck(keep);
    }
}

void NodeBase::invalidateDependents()
{
    std::vector<std::shared_ptr<NodeBase>> dependents;
    for (auto &w : dependents_)
        if (auto d = w.lock())
            dependents.push_back(std::move(d));
    PropagationScope scope;
    for (auto &d : dependents)
        d->invalidate(false);
}

void NodeBase::notifyChanged()
{
    if (disposed_)
        return;
    auto keep = shared_from_this();
    invalidateDependents();

    std::vector<std::uint64_t> ids;
    ids.reserve(listeners_.size());
    for (auto &[id, _] : listeners_)
        ids.push_back(id);
    for (auto id : ids) {
        if (disposed_)
            return;
        auto it = listeners_.find(id);
        if (it == listeners_.end())
            continue;
        auto callback = it->second; // the callback may remove itself
        // One listener that throws does not keep the change from the others.
        detail::runListener(*provider_, callback);
    }
}

std::uint64_t NodeBase::addListener(std::function<void()> callback)
{
    const auto id = nextListenerId_++;
    listeners_.emplace(id, std::move(callback));
    return id;
}

void NodeBase::removeListener(std::uint64_t id)
{
    listeners_.erase(id);
    if (!disposed_ && !observed() && provider_->autoDispose())
        container_->scheduleDisposalCheck(shared_from_this());
}

bool NodeBase::observed() const
{
    if (!listeners_.empty())
        return true;
    return std::any_of(dependents_.begin(), dependents_.end(), [](const auto &w) { return !w.expired(); });
}

void NodeBase::watchDependency(const std::shared_ptr<NodeBase> &dependency)
{
    if (dependency.get() == this)
        throw std::logic_error(std::string("cell watches itself: ") + provider_->name());
    if (std::find(dependencies_.begin(), dependencies_.end(), dependency) != dependencies_.end())
        return;
    dependencies_.push_back(dependency);
    dependency->dependents_.push_back(weak_from_this());
}

void NodeBase::releaseDependencies()
{
    auto deps = std::move(dependencies_);
    dependencies_.clear();
    for (auto &dep : deps) {
        auto &list = dep->dependents_;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const auto &w) {
                                      auto p = w.lock();
                                      return !p || p.get() == this;
                                  }),
                   list.end());
        dep->dependentGone();
    }
}

void NodeBase::dependentGone()
{
    if (!disposed_ && !observed() && provider_->autoDispose())
        container_->scheduleDisposalCheck(shared_from_this());
}

void NodeBase::rewatched()
{
    if (!kept_)
        return;
    kept_ = false;
    ++keepEpoch_; // its disposal timer no longer applies
    // Kept unbuilt (as an explicit invalidation leaves a cell), the build that comes next
    // reads again and keeps the data meanwhile. Built since (read while kept), it reads
    // again unless that read is still going on.
    if (!dirty_ && !awaitingResult()) {
        tearDownBuild();
        dirty_ = true;
        pendingExplicit_ = true;
    }
}

void NodeBase::dispose()
{
    if (disposed_)
        return;
    auto keep = shared_from_this();
    tearDownBuild();
    disposed_ = true;
    listeners_.clear();
    clearValue();
}

// ---------------------------------------------------------------------------

Container::Container(QObject *parent) : QObject(parent) {}

Container::~Container()
{
    destroying_ = true;
    // Newest first: a cell built later may use an older one while it tears down.
    std::vector<std::shared_ptr<NodeBase>> nodes;
    nodes.reserve(nodes_.size());
    for (auto &[_, n] : nodes_)
        nodes.push_back(n);
    std::sort(nodes.begin(), nodes.end(), [](const auto &a, const auto &b) { return a->order_ > b->order_; });
    for (auto &n : nodes)
        n->dispose();
    nodes_.clear();
}

std::shared_ptr<NodeBase> Container::nodeBaseFor(const ProviderBase &provider)
{
    if (auto it = nodes_.find(&provider); it != nodes_.end())
        return it->second;
    auto o = overrides_.find(&provider);
    auto node = provider.createNode(*this, o == overrides_.end() ? nullptr : &o->second);
    node->order_ = nextOrder_++;
    nodes_.emplace(&provider, node);
    if (provider.autoDispose())
        scheduleDisposalCheck(node); // a cell only read, never watched, goes on the next turn
    return node;
}

void Container::invalidate(const ProviderBase &provider)
{
    if (auto it = nodes_.find(&provider); it != nodes_.end())
        it->second->invalidate(true);
}

void Container::invalidateDataCells()
{
    // Collected first: a rebuild may create or dispose cells while the others are invalidated.
    std::vector<std::shared_ptr<NodeBase>> data;
    for (const auto &[provider, node] : nodes_)
        if (provider->loadsData())
            data.push_back(node);
    std::sort(data.begin(), data.end(), [](const auto &a, const auto &b) { return a->order_ < b->order_; });
    for (const auto &node : data)
        if (!node->disposed())
            node->invalidate(true);
}

void Container::logBuildFailure(const ProviderBase &provider, std::exception_ptr error)
{
    // The cells built on a failed one fail the same way as the change goes on through
    // them: one line for the fault, not one per cell.
    // Called while the failure is being handled, so it is the current exception.
    const QString what = async::detail::describeCurrentException();
    if (propagation.depth > 0 && what == propagation.failure)
        return;
    propagation.failure = what;
    lastBuildFailure_ = error;
    cellsLog().warning(QStringLiteral("rebuilding %1 failed: %2").arg(QString::fromUtf8(provider.name()), what));
}

void Container::scheduleDisposalCheck(const std::shared_ptr<NodeBase> &node)
{
    if (destroying_)
        return;
    pendingDisposal_.push_back(node);
    if (disposalScheduled_)
        return;
    disposalScheduled_ = true;
    QMetaObject::invokeMethod(this, &Container::runDisposalChecks, Qt::QueuedConnection);
}

void Container::runDisposalChecks()
{
    while (!pendingDisposal_.empty()) {
        auto pending = std::move(pendingDisposal_);
        pendingDisposal_.clear();
        for (auto &weak : pending) {
            auto node = weak.lock();
            if (!node || node->disposed() || node->observed() || !node->provider().autoDispose())
                continue;
            if (keepable(*node)) {
                if (!node->kept_)
                    keepUnwatched(node);
                continue;
            }
            disposeNode(node);
        }
    }
    disposalScheduled_ = false;
}

bool Container::keepable(const NodeBase &node) const
{
    // Only data is worth keeping: a plain cell is computed again at no cost, a failed or
    // unfinished read shows its state again anyway, and a cell whose inputs changed has
    // nothing left that is still true.
    return keepFor_ > std::chrono::milliseconds::zero() && node.provider().loadsData() && node.holdsData() &&
           (!node.dirty_ || node.pendingExplicit_);
}

void Container::keepUnwatched(const std::shared_ptr<NodeBase> &node)
{
    // The cell lets go of what its build holds (its inputs, listeners, a read in flight) and
    // keeps its data, like a cell invalidated with nobody watching: the next watch reads again.
    node->kept_ = true;
    if (!node->dirty_) {
        node->tearDownBuild();
        node->dirty_ = true;
    }
    node->pendingExplicit_ = true;
    const auto epoch = ++node->keepEpoch_;
    std::weak_ptr<NodeBase> weak = node;
    QTimer::singleShot(keepFor_, this, [this, weak, epoch] {
        auto kept = weak.lock();
        if (!kept || kept->disposed() || !kept->kept_ || kept->keepEpoch_ != epoch || kept->observed())
            return;
        disposeNode(kept);
    });
}

void Container::disposeNode(const std::shared_ptr<NodeBase> &node)
{
    auto it = nodes_.find(&node->provider());
    if (it != nodes_.end() && it->second == node)
        nodes_.erase(it);
    node->dispose();
}

} // namespace tsy::cells
