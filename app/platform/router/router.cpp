/*
 * Turns a location into a page and keeps the stack of pages that are open. resolve() follows
 * redirects and finds the route, makeEntry() builds its page (or resumeKept() brings back one left
 * earlier), and showTop() puts the last entry on screen. go() replaces the whole stack, while
 * push() adds an entry and suspends its caller until that entry is dropped. Shell pages live in
 * the stack inside the shared shell, the others directly in the view, so showing or removing a
 * page depends on its entry's inShell. A page left by go() may wait hidden in kept_ until its
 * timer drops it.
 */
#include "platform/router/router.h"

#include "platform/logging/logging.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::router {
namespace {

// Makes `page` the stack's current one. When the focus is in the page that goes, the new page
// takes it first (its first Tab stop, else the page): hidden with the focus inside, the old
// page would hand it to the next control of the window, the sidebar's first destination, and
// a reader would say that on every page change.
void switchTo(QStackedWidget *stack, QWidget *page)
{
    QWidget *current = stack->currentWidget();
    QWidget *focused = QApplication::focusWidget();
    if (current && current != page && focused && (focused == current || current->isAncestorOf(focused))) {
        page->show();
        QWidget *target = page;
        // The focus chain is a ring through the whole window, so the walk ends when it is back at
        // the page, and widgets outside the page are passed over. A control with a focus proxy is
        // skipped, because the focus would land on the proxy.
        for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)
                && !w->focusProxy()) {
                target = w;
                break;
            }
        }
        target->setFocus(Qt::OtherFocusReason);
    }
    stack->setCurrentWidget(page);
}


const log::Logger routerLog(QStringLiteral("router"));

QString stripFragment(const QString &location)
{
    const auto hash = location.indexOf(QLatin1Char('#'));
    return hash < 0 ? location : location.left(hash);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only "%" and two hex digits is an escape; any other "%" stays as it is. (Qt's own
// decoder turns a broken escape such as "%\"E" into some byte, a "." among others,
// which would make a dot segment out of a path that has none.)
QString decodeComponent(QString raw, bool plusIsSpace)
{
    if (plusIsSpace)
        raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QByteArray in = raw.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Both digits must lie inside the input, so a trailing "%4" is copied as it stands. "%65"
        // gives 6 * 16 + 5 = 101, the byte of "e".
        const int high = in[i] == '%' && i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(in[i + 2]) : -1;
        if (low >= 0) {
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += in[i];
        }
    }
    // Decoded as text only once the bytes are complete, because a character outside ASCII is
    // spread over several escapes: "%C3%A9" is one "é".
    return text::fromUtf8Text(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// The path as the routes see it: each segment decoded, so the redirect judges the
// page that matching will pick ("/w%65lcome" is "/welcome").
QString decodedPath(const QString &path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString &segment : segments)
        segment = decodeComponent(segment, false);
    return segments.join(QLatin1Char('/'));
}

// The mark a pushed page carries: which router put it over another page.
class PushMark : public QObject {
public:
    // A child of the page, so the mark goes when the page does. The router is held weakly, since a
    // page waiting for its deletion can outlive it.
    PushMark(Router *router, QWidget *page) : QObject(page), router(router) {}
    QPointer<Router> router;
};

QWidget *plainPage(const QString &message)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel;
    // The message can contain the requested location, and plain text keeps any markup in it from
    // being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setText(message);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

} // namespace

QString locationPath(const QString &location)
{
    // The fragment is cut first, so a "?" behind the "#" does not start a query: "/a#b?c" has the
    // path "/a" and no query.
    const QString l = stripFragment(location);
    const auto q = l.indexOf(QLatin1Char('?'));
    return q < 0 ? l : l.left(q);
}

QString locationQuery(const QString &location)
{
    const QString l = stripFragment(location);
    const auto q = l.indexOf(QLatin1Char('?'));
    return q < 0 ? QString() : l.mid(q + 1);
}

// Pairs are split before they are decoded, so an escaped "&" or "=" stays part of its value. The
// first of several equal keys wins and a key without "=" gets an empty value: "a=1&a=2&b" gives a
// = "1" and b = "".
QMap<QString, QString> decodeQuery(const QString &query)
{
    QMap<QString, QString> out;
    const auto pairs = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const auto eq = pair.indexOf(QLatin1Char('='));
        const QString key = decodeComponent(eq < 0 ? pair : pair.left(eq), true);
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1), true);
        if (!out.contains(key))
            out.insert(key, value);
    }
    return out;
}

// Compares segment by segment, so both sides need the same number of them; a trailing slash counts
// as one more, empty segment. The path must still be encoded, as decoding happens here after the
// split: "/item/:id" matches "/item/a%2Fb" with id = "a/b", but not "/item/", whose last segment
// is empty.
std::optional<QMap<QString, QString>> matchPattern(const QString &pattern, const QString &path)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return std::nullopt;
    QMap<QString, QString> params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            if (have[i].isEmpty())
                return std::nullopt;
            params.insert(want[i].mid(1), decodeComponent(have[i], false));
        } else if (want[i] != decodeComponent(have[i], false)) {
            return std::nullopt;
        }
    }
    return params;
}

ShellFrame::ShellFrame(QWidget *parent) : QWidget(parent), pageArea_(new QStackedWidget(this)) {}

void ShellFrame::showPage(QWidget *page, const QString &matchedLocation)
{
    // A page that was kept is still in the stack and is only made current again.
    if (pageArea_->indexOf(page) < 0)
        pageArea_->addWidget(page);
    switchTo(pageArea_, page);
    locationChanged(matchedLocation);
}

// Takes the page out of the stack without deleting it; the router's callers schedule the deletion
// themselves.
void ShellFrame::removePage(QWidget *page) { pageArea_->removeWidget(page); }

Router::Router(RouterConfig config, QObject *parent) : QObject(parent), config_(std::move(config))
{
    // Created without a parent, for a window to adopt. The destructor deletes it only if none has,
    // and view_ becomes null when the window deletes it first.
    view_ = new QStackedWidget;
    view_->setObjectName(QStringLiteral("routerView"));
    if (!config_.notFoundPage)
        config_.notFoundPage = [](const QString &location) { return plainPage(QStringLiteral("Not found: ") + location); };
    if (!config_.errorPage)
        config_.errorPage = [](const QString &message) { return plainPage(message); };
}

Router::~Router()
{
    // Callers still suspended in push() are released with no result; otherwise their coroutines
    // would wait forever.
    for (auto &entry : entries_)
        complete(entry.completion, std::nullopt);
    entries_.clear();
    if (view_ && !view_->parent())
        delete view_.data();
}

QWidget *Router::view() const { return view_; }

void Router::start()
{
    if (entries_.empty())
        go(config_.initialLocation);
}

// Each redirect starts the loop again from the top, so the new location passes the general
// redirect and the route search as well. A redirect lets a location through by returning nothing;
// returning the same location again counts as one more redirect and ends at the limit.
Router::Resolved Router::resolve(const QString &start) const
{
    QString location = start;
    for (int redirects = 0;; ++redirects) {
        // With a limit of 2, two redirects are followed and a third gives the error.
        if (redirects > config_.redirectLimit) {
            routerLog.warning(QStringLiteral("too many redirects from ") + start);
            return {location, std::nullopt, nullptr, QStringLiteral("Too many redirects: ") + start};
        }
        const QString path = locationPath(location);
        if (config_.redirect) {
            if (auto next = config_.redirect(decodedPath(path))) {
                location = *next;
                continue;
            }
        }
        const Route *found = nullptr;
        RouteMatch match;
        // The first matching route wins, so a fixed pattern has to stand before one with a
        // parameter that would also match it.
        for (const Route &route : config_.routes) {
            if (auto params = matchPattern(route.pattern, path)) {
                found = &route;
                match.location = location;
                match.path = path;
                match.pattern = route.pattern;
                match.pathParams = *params;
                match.queryParams = decodeQuery(locationQuery(location));
                break;
            }
        }
        // Neither a route nor an error: makeEntry() shows the not-found page for this.
        if (!found)
            return {location, std::nullopt, nullptr, std::nullopt};
        if (found->redirect) {
            if (auto next = found->redirect(match)) {
                location = *next;
                continue;
            }
        }
        return {location, match, found, std::nullopt};
    }
}

Router::Entry Router::makeEntry(const Resolved &resolved, bool pushed)
{
    Entry entry;
    entry.location = resolved.location;
    entry.match = resolved.match;
    QWidget *page = nullptr;
    if (resolved.error)
        page = config_.errorPage(*resolved.error);
    else if (!resolved.route || !resolved.route->build)
        page = config_.notFoundPage(resolved.location);
    else
        page = resolved.route->build(*resolved.match);
    // Marked before it is first shown, so that its parts know at once they may offer Back.
    if (pushed && page)
        new PushMark(this, page);
    // Without buildShell, a route marked for the shell is shown directly in the view. Error and
    // not-found pages are outside the shell too.
    entry.inShell = resolved.route && resolved.route->inShell && !resolved.error && config_.buildShell;
    entry.page = page;
    if (entry.inShell) {
        // The shell is built with the first page that needs it and shared by later ones, until
        // showTop() finds no entry using it.
        if (!shell_) {
            shell_ = config_.buildShell();
            view_->addWidget(shell_);
        }
        shell_->showPage(page, resolved.match->path);
    } else {
        view_->addWidget(page);
    }
    return entry;
}

std::optional<Router::Entry> Router::resumeKept(const Resolved &resolved)
{
    if (resolved.error || !resolved.route || !resolved.route->inShell || !shell_)
        return std::nullopt;
    // The whole location is compared, query included, so "/list?p=1" does not bring back the page
    // kept for "/list?p=2".
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept &k) { return k.location == resolved.location; });
    if (it == kept_.end())
        return std::nullopt;
    // Off the list and its timer stopped before it is shown, so the expiry cannot delete a page in
    // use. A page destroyed in the meantime comes back null, and go() builds a new one.
    QPointer<QWidget> page = forgetKept(it);
    if (!page)
        return std::nullopt;
    Entry entry;
    entry.location = resolved.location;
    entry.match = resolved.match;
    entry.inShell = true;
    entry.page = page;
    shell_->showPage(page, resolved.match->path);
    return entry;
}

// True when the page now waits in kept_; on false the caller still has to drop the entry. A pushed
// entry is refused because its completion has a caller waiting for it, and a page outside the
// shell because kept pages live in the shell's stack.
bool Router::keep(Entry &entry)
{
    if (!entry.page || !entry.inShell || entry.completion || !shell_ || !config_.keepsLeftPage
        || !config_.keepLeftPageFor || !config_.keepsLeftPage(entry.location))
        return false;
    const std::chrono::milliseconds delay = config_.keepLeftPageFor();
    if (delay <= std::chrono::milliseconds::zero())
        return false;
    // At most one page is kept for a location; the newer one replaces the older.
    auto same = std::find_if(kept_.begin(), kept_.end(), [&](const Kept &k) { return k.location == entry.location; });
    if (same != kept_.end())
        dropKept(same);
    // It stays in the shell's stack, hidden: nothing of it is built or styled again when it
    // comes back.
    entry.page->hide();
    // The timer finds its page by this number, because iterators into kept_ do not survive later
    // additions and removals. If the page was resumed or dropped already, no entry has the number
    // and nothing happens.
    const std::uint64_t epoch = ++keepEpoch_;
    auto *expiry = new QTimer(this);
    expiry->setSingleShot(true);
    connect(expiry, &QTimer::timeout, this, [this, epoch] {
        auto it = std::find_if(kept_.begin(), kept_.end(), [epoch](const Kept &k) { return k.epoch == epoch; });
        if (it != kept_.end())
            dropKept(it);
    });
    expiry->start(delay);
    kept_.push_back({entry.location, entry.page, epoch, expiry});
    return true;
}

// Ends the keeping but leaves the page alive, in the shell's stack: resumeKept() shows it again,
// dropKept() deletes it. The iterator is invalid afterwards.
QPointer<QWidget> Router::forgetKept(std::vector<Kept>::iterator at)
{
    QPointer<QWidget> page = at->page;
    if (QTimer *expiry = at->expiry) {
        expiry->stop();
        expiry->deleteLater(); // perhaps the one whose timeout is running now
    }
    kept_.erase(at);
    return page;
}

void Router::dropKept(std::vector<Kept>::iterator at)
{
    QPointer<QWidget> page = forgetKept(at);
    if (!page)
        return;
    if (shell_)
        shell_->removePage(page);
    page->hide();
    page->deleteLater();
}

void Router::dropKeptPages()
{
    // Starts from the beginning each time, since dropKept() erases the element and invalidates
    // iterators.
    while (!kept_.empty())
        dropKept(kept_.begin());
}

int Router::keptPageCount() const
{
    // A page destroyed by someone else leaves a null pointer in the list until its timer runs, and
    // is not counted.
    return int(std::count_if(kept_.begin(), kept_.end(), [](const Kept &k) { return !k.page.isNull(); }));
}

void Router::dropEntry(Entry &entry, std::optional<QVariant> result)
{
    if (QWidget *page = entry.page) {
        if (entry.inShell && shell_)
            shell_->removePage(page);
        else
            view_->removeWidget(page);
        page->hide();
        page->deleteLater(); // the page may be the one whose button asked to leave
    }
    // Also reached when the page is already gone, so that the caller waiting in push() is released
    // in that case too.
    complete(entry.completion, std::move(result));
}

void Router::showTop()
{
    const bool shellUsed = std::any_of(entries_.begin(), entries_.end(), [](const Entry &e) { return e.inShell; });
    if (shell_ && !shellUsed) {
        // Kept pages are inside the shell and would be deleted with it, so their list entries and
        // timers go first.
        dropKeptPages();
        view_->removeWidget(shell_);
        shell_->hide();
        shell_->deleteLater();
        // Cleared at once although the deletion comes later, so that the next shell page builds a
        // new shell instead of using the one that is going.
        shell_ = nullptr;
    }
    if (entries_.empty())
        return;
    Entry &top = entries_.back();
    if (top.inShell && shell_) {
        // The page is made current inside the shell before the shell itself, so the shell does not
        // come up with its previous page.
        shell_->showPage(top.page, top.match->path);
        switchTo(view_, shell_);
    } else if (top.page) {
        switchTo(view_, top.page);
    }
    Q_EMIT locationChanged(top.location);
}

void Router::go(const QString &location)
{
    if (!view_)
        return; // the window that showed the pages is gone
    const Resolved resolved = resolve(location);
    // Compared after redirects, and only when a single page is open: with pages pushed over it,
    // going to the same location still clears the stack.
    if (entries_.size() == 1 && !resolved.error && entries_.front().location == resolved.location && entries_.front().page)
        return; // already there: keep the page and what the user typed in it
    std::optional<Entry> resumed = resumeKept(resolved);
    Entry entry = resumed ? std::move(*resumed) : makeEntry(resolved);
    // The new entry is in place before the old ones are dropped, and showTop() looks for shell
    // users only after that. A shell that both the old and the new page use therefore survives the
    // change.
    auto old = std::move(entries_);
    entries_.clear();
    entries_.push_back(std::move(entry));
    for (auto &e : old)
        if (!keep(e))
            dropEntry(e, std::nullopt);
    // Moving the entry out leaves the optional engaged, so it still tells a resumed page from a
    // new one.
    if (resumed && config_.pageResumed) {
        // Shown first, so that what the hook starts (a read again) meets a page in place.
        const Entry &top = entries_.back();
        if (top.inShell && shell_)
            switchTo(view_, shell_);
        if (QWidget *page = top.page)
            config_.pageResumed(page);
    }
    showTop();
}

// Suspends until the entry is dropped: pop() hands over its result, while go() and the destructor
// give none. The location is taken by value, since the coroutine can outlive the caller's string.
QCoro::Task<std::optional<QVariant>> Router::push(QString location)
{
    if (!view_)
        co_return std::nullopt;
    // The first page of an empty router lies over nothing and gets no mark, so back() will refuse
    // it.
    Entry entry = makeEntry(resolve(location), !entries_.empty());
    // Shared by the entry and this coroutine, so the result is still there after the entry is
    // gone.
    auto completion = std::make_shared<Completion>();
    entry.completion = completion;
    entries_.push_back(std::move(entry));
    showTop();
    CompletionAwaiter awaiter{completion};
    auto result = co_await awaiter;
    co_return result;
}

void Router::pop(const QVariant &result)
{
    // The last page stays: popping it would leave the view with nothing to show.
    if (entries_.size() <= 1 || !view_)
        return;
    Entry top = std::move(entries_.back());
    entries_.pop_back();
    dropEntry(top, result);
    // The page revealed was let in under the states of its time (a lock may have come
    // since): it passes the redirect again before it is shown.
    const Resolved revealed = resolve(entries_.back().location);
    // If the revealed page may no longer be shown, go() replaces the whole stack. With A, B and C
    // open, popping C while B now redirects to "/lock" drops A and B too, and whoever pushed B
    // gets no result.
    if (revealed.error || revealed.location != entries_.back().location) {
        go(revealed.location);
        return;
    }
    showTop();
}

// Climbs from the widget to the nearest ancestor with a mark, so any control inside a pushed page
// can ask. The cast is dynamic_cast because PushMark has no Q_OBJECT, which qobject_cast needs.
Router *Router::pushedBy(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        for (QObject *child : w->children())
            if (auto *mark = dynamic_cast<PushMark *>(child))
                return mark->router;
    return nullptr;
}

// Acts only for a widget in the top page, and only if this router pushed that page. A second click
// on a page already popped but not yet deleted is refused, so it does not close the page beneath
// as well.
bool Router::back(const QWidget *from)
{
    QWidget *top = currentPage();
    if (!top || !canPop() || !from || (from != top && !top->isAncestorOf(from)) || pushedBy(top) != this)
        return false;
    pop();
    return true;
}

void Router::refresh()
{
    if (entries_.empty() || !view_)
        return;
    // Only the top page is judged here; those beneath are checked by pop() when they are revealed.
    // If the top one has to leave, go() clears them all.
    const Resolved resolved = resolve(entries_.back().location);
    if (!resolved.error && resolved.location == entries_.back().location)
        return; // the redirect lets the user stay: nothing is rebuilt
    go(resolved.location);
}

QString Router::location() const { return entries_.empty() ? QString() : entries_.back().location; }

std::optional<RouteMatch> Router::currentMatch() const
{
    return entries_.empty() ? std::nullopt : entries_.back().match;
}

QWidget *Router::currentPage() const { return entries_.empty() ? nullptr : entries_.back().page.data(); }

void Router::complete(const std::shared_ptr<Completion> &completion, std::optional<QVariant> result)
{
    // Entries made by go() have no completion. The first result stands, and later calls change
    // nothing.
    if (!completion || completion->done)
        return;
    completion->done = true;
    completion->result = std::move(result);
    // The handle is taken out before it is used, so the coroutine is resumed once at most. With no
    // waiter yet, the result simply stays in the completion.
    if (auto h = std::exchange(completion->waiter, {})) {
        // Resume from the event loop, never from inside pop() or a page's own signal.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
}

} // namespace tsy::router
