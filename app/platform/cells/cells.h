// The state container: global cells created on first use, with dependencies,
// invalidation and disposal of cells that nothing watches any more.
//
// A cell is declared once, as a global definition, and lives in a Container:
//
//   inline const cells::Provider<int> answerProvider{"answer", [](cells::Ref) { return 42; }};
//   inline const cells::FutureProvider<Json> listProvider{"list",
//       [](cells::Ref ref) -> QCoro::Task<Json> { co_return co_await fetch(ref); },
//       cells::AutoDispose};
//
// Kinds: Provider<T> (a computed value or a service), FutureProvider<T> (an
// AsyncValue<T> that loads), NotifierProvider<N> (a long-lived state machine N
// derived from Notifier<S>) and Family<Arg, P> (one cell per argument).
//
// An AutoDispose cell goes on the next turn once nothing watches it; an AutoDispose future
// cell left with data keeps it for Container::keepUnwatchedFor() and, watched again
// meanwhile, shows it while it reads again (AsyncValue::isRefreshing()).
//
// Everything runs on the thread that owns the Container.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <any>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace tsy::cells {

class Container;
class NodeBase;
class ProviderBase;
class Ref;

enum Disposal { KeepAlive, AutoDispose };

// How long an AutoDispose future cell that nothing watches keeps its data: a screen that
// comes back within it shows that data at once while it reads again in place.
inline constexpr std::chrono::milliseconds keepUnwatchedData{std::chrono::seconds(30)};

namespace detail {
// Runs one listener of `provider`'s cell; what it throws is logged on "cells" and stops there.
void runListener(const ProviderBase &provider, const std::function<void()> &callback);
} // namespace detail

// ---------------------------------------------------------------------------
// AsyncValue: loading, data or error. While an explicitly invalidated cell
// refreshes it is loading *and* keeps the previous data or error.
template <class T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue{}; }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.loading_ = false;
        v.data_ = std::make_shared<const T>(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v.loading_ = false;
        v.error_ = std::move(error);
        return v;
    }

    // Loading while keeping what was shown before.
    AsyncValue refreshing() const
    {
        AsyncValue v = *this;
        v.loading_ = true;
        return v;
    }
    // Settled on the data held already (a read again that brought the same): the very same
    // value, so that a watcher that has shown it can tell nothing changed.
    AsyncValue settledOnSameData() const
    {
        AsyncValue v;
        v.loading_ = false;
        v.data_ = data_;
        return v;
    }

    bool isLoading() const { return loading_; }
    bool isRefreshing() const { return loading_ && (data_ || error_); }
    bool hasValue() const { return data_ != nullptr; }
    bool hasError() const { return error_ != nullptr; }
    // The value the cell settled on: data when its last result was data.
    bool hasData() const { return data_ != nullptr && !error_; }

    const T &value() const
    {
        if (!data_)
            throw std::logic_error("AsyncValue has no value");
        return *data_;
    }
    const T *valueOrNull() const { return data_.get(); }
    // The value held, shared: two results holding the very same value hold one pointer.
    std::shared_ptr<const T> shared() const { return data_; }
    std::exception_ptr error() const { return error_; }

private:
    bool loading_ = true;
    std::shared_ptr<const T> data_;
    std::exception_ptr error_;
};

// ---------------------------------------------------------------------------
// The node of one cell inside a container. Internal; use Ref and Container.
class NodeBase : public std::enable_shared_from_this<NodeBase> {
public:
    NodeBase(Container &container, const ProviderBase &provider);
    virtual ~NodeBase();

    const ProviderBase &provider() const { return *provider_; }
    Container &container() const { return *container_; }
    std::uint64_t generation() const { return generation_; }
    bool disposed() const { return disposed_; }

    // Builds the value when it is missing or stale.
    void ensureBuilt();
    // A dependency changed (explicit = false) or someone invalidated this cell.
    void invalidate(bool explicitRefresh);
    // Tells dependents and listeners that the value changed.
    void notifyChanged();

    std::uint64_t addListener(std::function<void()> callback);
    void removeListener(std::uint64_t id);
    bool observed() const;

    void addDisposer(std::function<void()> disposer) { disposers_.push_back(std::move(disposer)); }
    void watchDependency(const std::shared_ptr<NodeBase> &dependency);
    // Listeners that live as long as the current build (Ref::listen).
    void keepBuildListener(std::shared_ptr<void> subscription) { buildListeners_.push_back(std::move(subscription)); }

    void dispose();
    // Someone watches this cell again (a widget or another cell). A cell kept after it was
    // left reads its data again, keeping the data it had meanwhile.
    void rewatched();

protected:
    void invalidateDependents();
    // Computes the value. explicitRefresh tells a future cell to keep its previous result.
    virtual void build(bool explicitRefresh) = 0;
    virtual void clearValue() = 0;
    // A future cell whose last result is data (it may be reading again).
    virtual bool holdsData() const { return false; }
    // A future cell whose read is still going on.
    virtual bool awaitingResult() const { return false; }
    bool building() const { return building_; }

private:
    friend class Container;
    void tearDownBuild();
    void releaseDependencies();
    void dependentGone();

    Container *container_;
    const ProviderBase *provider_;
    std::uint64_t generation_ = 0;
    bool dirty_ = true;
    bool building_ = false;
    bool disposed_ = false;
    bool pendingExplicit_ = false;
    // Left unwatched with data, waiting for the keep delay (Container::keepUnwatched).
    bool kept_ = false;
    std::uint64_t keepEpoch_ = 0;
    std::vector<std::shared_ptr<NodeBase>> dependencies_;
    std::vector<std::weak_ptr<NodeBase>> dependents_;
    std::map<std::uint64_t, std::function<void()>> listeners_;
    std::uint64_t nextListenerId_ = 1;
    std::vector<std::function<void()>> disposers_;
    std::vector<std::shared_ptr<void>> buildListeners_;
    std::uint64_t order_ = 0;
};

// ---------------------------------------------------------------------------
// Subscription: RAII handle on a listener. Ends when destroyed or reset().
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<NodeBase> node, std::uint64_t id) : node_(std::move(node)), id_(id) {}
    Subscription(Subscription &&other) noexcept { *this = std::move(other); }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            reset();
            node_ = std::move(other.node_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { reset(); }

    void reset()
    {
        if (auto node = node_.lock(); node && id_)
            node->removeListener(id_);
        node_.reset();
        id_ = 0;
    }
    bool active() const { return id_ != 0 && !node_.expired(); }

private:
    std::weak_ptr<NodeBase> node_;
    std::uint64_t id_ = 0;
};

// ---------------------------------------------------------------------------
class ProviderBase {
public:
    ProviderBase(const char *name, Disposal disposal) : name_(name), disposal_(disposal) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    const char *name() const { return name_; }
    bool autoDispose() const { return disposal_ == AutoDispose; }
    // True for a future cell: data read from outside, which invalidateDataCells reads again.
    virtual bool loadsData() const { return false; }
    virtual std::shared_ptr<NodeBase> createNode(Container &container, const std::any *overrideBuilder) const = 0;

private:
    const char *name_;
    Disposal disposal_;
};

template <class T>
class ValueNode;

// ---------------------------------------------------------------------------
// Container: owns every cell. One per application; tests make a fresh one.
class Container : public QObject {
    Q_OBJECT
public:
    explicit Container(QObject *parent = nullptr);
    ~Container() override;

    // Replaces a cell's build function. Must come before the cell is first used.
    template <class P>
    void overrideWith(const P &provider, typename P::Builder builder)
    {
        overrides_[&provider] = std::any(std::move(builder));
    }
    // Replaces a plain cell by a fixed value.
    template <class T, class P>
    void overrideWithValue(const P &provider, T value)
    {
        overrideWith(provider, typename P::Builder([value](auto) { return value; }));
    }

    template <class P>
    auto read(const P &provider) -> typename P::Value
    {
        auto node = nodeFor(provider);
        return node->value();
    }

    // The notifier object of a NotifierProvider.
    template <class P>
    auto notifier(const P &provider) -> std::shared_ptr<typename P::NotifierType>
    {
        return nodeFor(provider)->notifier();
    }

    // Calls back on every change. With fireImmediately the callback also runs now.
    template <class P, class F>
    Subscription listen(const P &provider, F &&callback, bool fireImmediately = false)
    {
        auto node = watchedNodeFor(provider);
        std::weak_ptr<std::remove_reference_t<decltype(*node)>> weak = node;
        auto cb = std::make_shared<std::decay_t<F>>(std::forward<F>(callback));
        auto id = node->addListener([weak, cb]() {
            if (auto n = weak.lock())
                (*cb)(n->value());
        });
        Subscription sub(node, id);
        if (fireImmediately) {
            auto value = node->value();
            detail::runListener(provider, [&cb, &value] { (*cb)(value); });
        }
        return sub;
    }

    void invalidate(const ProviderBase &provider);
    // Invalidates every future cell that exists now (family members included), as
    // Retry would: for when the data behind all of them was replaced at once.
    // Services and state machines are left as they are.
    void invalidateDataCells();
    bool exists(const ProviderBase &provider) const { return nodes_.count(&provider) != 0; }
    std::size_t cellCount() const { return nodes_.size(); }
    // How long an unwatched AutoDispose future cell keeps its data (keepUnwatchedData by
    // default); zero disposes it on the next turn like the other AutoDispose cells.
    void setKeepUnwatchedFor(std::chrono::milliseconds delay) { keepFor_ = delay; }
    std::chrono::milliseconds keepUnwatchedFor() const { return keepFor_; }

    // Internal.
    void logBuildFailure(const ProviderBase &provider, std::exception_ptr error);
    void scheduleDisposalCheck(const std::shared_ptr<NodeBase> &node);
    std::shared_ptr<NodeBase> nodeBaseFor(const ProviderBase &provider);

private:
    template <class P>
    auto nodeFor(const P &provider)
    {
        auto base = nodeBaseFor(provider);
        base->ensureBuilt();
        return std::static_pointer_cast<typename P::Node>(base);
    }
    template <class P>
    auto watchedNodeFor(const P &provider)
    {
        auto base = nodeBaseFor(provider);
        base->rewatched();
        base->ensureBuilt();
        return std::static_pointer_cast<typename P::Node>(base);
    }
    void runDisposalChecks();
    bool keepable(const NodeBase &node) const;
    void keepUnwatched(const std::shared_ptr<NodeBase> &node);
    void disposeNode(const std::shared_ptr<NodeBase> &node);

    std::unordered_map<const ProviderBase *, std::shared_ptr<NodeBase>> nodes_;
    std::unordered_map<const ProviderBase *, std::any> overrides_;
    std::vector<std::weak_ptr<NodeBase>> pendingDisposal_;
    bool disposalScheduled_ = false;
    bool destroying_ = false;
    std::chrono::milliseconds keepFor_ = keepUnwatchedData;
    std::uint64_t nextOrder_ = 0;
    std::exception_ptr lastBuildFailure_;
};

// ---------------------------------------------------------------------------
// Ref: what a build function gets. Cheap to copy; safe to keep in a coroutine
// (calls on a stale Ref of a rebuilt or disposed cell read without depending).
class Ref {
public:
    Ref(std::weak_ptr<NodeBase> node, std::uint64_t generation, Container *container)
        : node_(std::move(node)), generation_(generation), container_(container)
    {
    }

    // Reads and depends: this cell is rebuilt when that one changes.
    template <class P>
    auto watch(const P &provider) -> typename P::Value
    {
        auto self = current();
        if (!self)
            return container_->read(provider);
        auto dep = container_->nodeBaseFor(provider);
        self->watchDependency(dep);
        dep->rewatched();
        dep->ensureBuilt();
        return std::static_pointer_cast<typename P::Node>(dep)->value();
    }
    template <class P>
    auto read(const P &provider) -> typename P::Value
    {
        return container_->read(provider);
    }
    template <class P>
    auto notifier(const P &provider)
    {
        return container_->notifier(provider);
    }
    // A side effect on each change of another cell, for as long as this build lives.
    template <class P, class F>
    void listen(const P &provider, F &&callback, bool fireImmediately = false)
    {
        auto self = current();
        if (!self)
            return;
        auto sub = std::make_shared<Subscription>(container_->listen(provider, std::forward<F>(callback), fireImmediately));
        self->keepBuildListener(sub);
    }
    void onDispose(std::function<void()> disposer)
    {
        if (auto self = current())
            self->addDisposer(std::move(disposer));
        else
            disposer();
    }
    void invalidate(const ProviderBase &provider) { container_->invalidate(provider); }
    void invalidateSelf()
    {
        if (auto self = current())
            self->invalidate(true);
    }
    // False once the cell was rebuilt or disposed: a result computed now would be dropped.
    bool mounted() const { return current() != nullptr; }
    Container &container() const { return *container_; }

private:
    std::shared_ptr<NodeBase> current() const
    {
        auto n = node_.lock();
        if (!n || n->disposed() || n->generation() != generation_)
            return nullptr;
        return n;
    }
    std::weak_ptr<NodeBase> node_;
    std::uint64_t generation_;
    Container *container_;
};

// ---------------------------------------------------------------------------
template <class T>
class ValueNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    T value() const
    {
        if (!value_)
            throw std::logic_error("cell has no value");
        return *value_;
    }

protected:
    void clearValue() override { value_.reset(); }
    Ref makeRef() { return Ref(weak_from_this(), generation(), &container()); }
    std::optional<T> value_;
};

// Plain cell: a computed value or a service.
template <class T>
class Provider : public ProviderBase {
public:
    using Value = T;
    using Builder = std::function<T(Ref)>;

    class Node : public ValueNode<T> {
    public:
        Node(Container &c, const ProviderBase &p, Builder b) : ValueNode<T>(c, p), builder_(std::move(b)) {}

    protected:
        void build(bool) override { this->value_ = builder_(this->makeRef()); }

    private:
        Builder builder_;
    };

    Provider(const char *name, Builder builder, Disposal disposal = KeepAlive)
        : ProviderBase(name, disposal), builder_(std::move(builder))
    {
    }
    std::shared_ptr<NodeBase> createNode(Container &c, const std::any *o) const override
    {
        return std::make_shared<Node>(c, *this, o ? std::any_cast<Builder>(*o) : builder_);
    }

private:
    Builder builder_;
};

namespace detail {
// Whether two values of T can be compared. The standard containers declare == whatever their
// elements are, so they are looked through.
template <class T>
struct Comparable : std::bool_constant<std::equality_comparable<T>> {};
template <class T, class A>
struct Comparable<std::vector<T, A>> : Comparable<T> {};
template <class T>
struct Comparable<std::optional<T>> : Comparable<T> {};
template <class... T>
struct Comparable<std::variant<T...>> : std::conjunction<Comparable<T>...> {};
template <class A, class B>
struct Comparable<std::pair<A, B>> : std::conjunction<Comparable<A>, Comparable<B>> {};
template <class K, class V, class C, class A>
struct Comparable<std::map<K, V, C, A>> : std::conjunction<Comparable<K>, Comparable<V>> {};
} // namespace detail

// Future cell: loads a value; watchers see AsyncValue<T>.
template <class T>
class FutureProvider : public ProviderBase {
public:
    using Value = AsyncValue<T>;
    using Builder = std::function<QCoro::Task<T>(Ref)>;

    class Node : public ValueNode<AsyncValue<T>> {
    public:
        Node(Container &c, const ProviderBase &p, Builder b) : ValueNode<AsyncValue<T>>(c, p), builder_(std::move(b)) {}

    protected:
        bool holdsData() const override { return this->value_ && this->value_->hasData(); }
        bool awaitingResult() const override { return this->value_ && this->value_->isLoading(); }
        void build(bool explicitRefresh) override
        {
            if (explicitRefresh && this->value_)
                this->value_ = this->value_->refreshing();
            else
                this->value_ = AsyncValue<T>::loading();
            // settle() starts at once, so the build function's watch() calls land in this build.
            settle(builder_, this->makeRef(), this->weak_from_this(), this->generation());
        }

    private:
        // Stores the result unless the cell was rebuilt or disposed meanwhile.
        static QCoro::Task<> settle(Builder builder, Ref ref, std::weak_ptr<NodeBase> weak, std::uint64_t generation)
        {
            std::optional<AsyncValue<T>> result;
            try {
                result = AsyncValue<T>::data(co_await builder(std::move(ref)));
            } catch (...) {
                result = AsyncValue<T>::error(std::current_exception());
            }
            auto node = std::static_pointer_cast<Node>(weak.lock());
            if (!node || node->disposed() || node->generation() != generation)
                co_return;
            if constexpr (detail::Comparable<T>::value) {
                const AsyncValue<T> *before = node->value_ ? &*node->value_ : nullptr;
                if (before && before->hasValue() && result->hasData() && before->value() == result->value())
                    result = before->settledOnSameData();
            }
            node->value_ = std::move(*result);
            if (!node->building())
                node->notifyChanged();
        }
        Builder builder_;
    };

    FutureProvider(const char *name, Builder builder, Disposal disposal = KeepAlive)
        : ProviderBase(name, disposal), builder_(std::move(builder))
    {
    }
    bool loadsData() const override { return true; }
    std::shared_ptr<NodeBase> createNode(Container &c, const std::any *o) const override
    {
        return std::make_shared<Node>(c, *this, o ? std::any_cast<Builder>(*o) : builder_);
    }

private:
    Builder builder_;
};

// ---------------------------------------------------------------------------
// Notifier: base of long-lived state machines. setState() publishes to watchers.
template <class S>
class Notifier {
public:
    using State = S;
    explicit Notifier(S initial) : state_(std::move(initial)) {}
    virtual ~Notifier() = default;

    const S &state() const { return state_; }

    // Internal: wired by the cell that owns the notifier.
    void attach(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    void setState(S next)
    {
        state_ = std::move(next);
        if (changed_)
            changed_();
    }

private:
    S state_;
    std::function<void()> changed_;
};

template <class N>
class NotifierProvider : public ProviderBase {
public:
    using NotifierType = N;
    using Value = typename N::State;
    using Builder = std::function<std::shared_ptr<N>(Ref)>;

    class Node : public NodeBase {
    public:
        Node(Container &c, const ProviderBase &p, Builder b) : NodeBase(c, p), builder_(std::move(b)) {}
        Value value() const { return notifier()->state(); }
        std::shared_ptr<N> notifier() const
        {
            if (!notifier_)
                throw std::logic_error("notifier cell was disposed");
            return notifier_;
        }

    protected:
        void build(bool) override
        {
            auto made = builder_(Ref(weak_from_this(), generation(), &container()));
            std::weak_ptr<NodeBase> weak = weak_from_this();
            const auto generation = this->generation();
            made->attach([weak, generation]() {
                auto node = weak.lock();
                if (node && !node->disposed() && node->generation() == generation)
                    node->notifyChanged();
            });
            notifier_ = std::move(made);
        }
        void clearValue() override
        {
            if (notifier_)
                notifier_->attach({});
            notifier_.reset();
        }

    private:
        Builder builder_;
        std::shared_ptr<N> notifier_;
    };

    NotifierProvider(const char *name, Builder builder, Disposal disposal = KeepAlive)
        : ProviderBase(name, disposal), builder_(std::move(builder))
    {
    }
    std::shared_ptr<NodeBase> createNode(Container &c, const std::any *o) const override
    {
        return std::make_shared<Node>(c, *this, o ? std::any_cast<Builder>(*o) : builder_);
    }

private:
    Builder builder_;
};

// ---------------------------------------------------------------------------
// Family: one cell per argument. family(arg) gives the cell of that argument.
template <class Arg, class P>
class Family {
public:
    using MemberBuilder = std::function<typename std::invoke_result_t<typename P::Builder, Ref>(Ref, const Arg &)>;

    Family(const char *name, MemberBuilder builder, Disposal disposal = KeepAlive)
        : name_(name), builder_(std::move(builder)), disposal_(disposal)
    {
    }

    const P &operator()(const Arg &arg) const
    {
        auto it = members_.find(arg);
        if (it == members_.end()) {
            auto builder = builder_;
            typename P::Builder bound = [builder, arg](Ref ref) { return builder(std::move(ref), arg); };
            it = members_.emplace(arg, std::make_unique<P>(name_, std::move(bound), disposal_)).first;
        }
        return *it->second;
    }

private:
    const char *name_;
    MemberBuilder builder_;
    Disposal disposal_;
    mutable std::map<Arg, std::unique_ptr<P>> members_;
};

template <class Arg, class T>
using FutureFamily = Family<Arg, FutureProvider<T>>;
template <class Arg, class T>
using ProviderFamily = Family<Arg, Provider<T>>;

// ---------------------------------------------------------------------------
// Widget-side watching: the subscription ends with the owner object.
namespace detail {
class SubscriptionHolder : public QObject {
public:
    SubscriptionHolder(QObject *owner, Subscription sub) : QObject(owner), sub_(std::move(sub)) {}

private:
    Subscription sub_;
};
} // namespace detail

// Calls `callback(value)` now and on every change, while `owner` lives.
template <class P, class F>
void watch(QObject *owner, Container &container, const P &provider, F &&callback, bool fireImmediately = true)
{
    QPointer<QObject> guard(owner);
    auto sub = container.listen(
        provider,
        [guard, cb = std::forward<F>(callback)](const auto &value) {
            if (guard)
                cb(value);
        },
        fireImmediately);
    new detail::SubscriptionHolder(owner, std::move(sub));
}

} // namespace tsy::cells
