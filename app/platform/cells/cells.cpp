#include "platform/cells/cells.h"

#include <QMetaObject>

#include <algorithm>

namespace tsy::cells {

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
        ensureBuilt();
        notifyChanged();
    } else if (provider_->autoDispose()) {
        container_->scheduleDisposalCheck(keep);
    }
}

void NodeBase::notifyChanged()
{
    if (disposed_)
        return;
    auto keep = shared_from_this();
    std::vector<std::shared_ptr<NodeBase>> dependents;
    for (auto &w : dependents_)
        if (auto d = w.lock())
            dependents.push_back(std::move(d));
    for (auto &d : dependents)
        d->invalidate(false);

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
        callback();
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
            auto it = nodes_.find(&node->provider());
            if (it != nodes_.end() && it->second == node)
                nodes_.erase(it);
            node->dispose();
        }
    }
    disposalScheduled_ = false;
}

} // namespace tsy::cells
