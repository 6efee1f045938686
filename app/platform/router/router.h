// A small declarative router for string locations ("/saved/42", "/search?q=x").
//
// Routes are path patterns with ":name" parameters (one segment each). A route
// may sit inside the shell: all shell routes share one ShellFrame, which stays in
// place while the user moves between them; only its page changes. A redirect runs
// before every navigation, at every refresh and for the page a pop reveals, on the
// decoded path; a chain of more than
// `redirectLimit` redirects ends on the error page, and a location that matches no
// route on the not-found page.
//
// Path parameters and query values reach the pages percent-decoded ("+" is a
// space in query values). A redirect that leaves the location where it is never
// rebuilds the page.
//
// A shell page left by go() can be kept, hidden in the shell, for a short while: when its
// location comes back meanwhile, that page shows again as it was left instead of a new one
// (`keepsLeftPage`, `keepLeftPageFor`). Building a page again costs more than a frame; a
// kept one only has to be painted.
#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;

namespace tsy::router {

struct RouteMatch {
    QString location; // as navigated to, query included
    QString path;     // the matched location: the path without its query
    QString pattern;  // the route's pattern
    QMap<QString, QString> pathParams;
    QMap<QString, QString> queryParams; // the first value of each key

    QString param(const QString &name) const { return pathParams.value(name); }
    std::optional<QString> query(const QString &name) const
    {
        auto it = queryParams.constFind(name);
        if (it == queryParams.constEnd())
            return std::nullopt;
        return *it;
    }
};

// "/a/b?x=1#f" → path "/a/b", query "x=1" (the fragment is dropped).
QString locationPath(const QString &location);
QString locationQuery(const QString &location);
// Decoded query values, "+" as a space; the first value of a repeated key wins.
QMap<QString, QString> decodeQuery(const QString &query);
// The decoded parameters when `path` matches `pattern`, else none.
std::optional<QMap<QString, QString>> matchPattern(const QString &pattern, const QString &path);

enum class Transition { none, platformDefault };

struct Route {
    QString pattern;
    // Builds the page (parentless; the router owns it). Null for a route that only redirects.
    std::function<QWidget *(const RouteMatch &)> build;
    // The route's own redirect, run after the router's redirect has let the location stay.
    std::function<std::optional<QString>(const RouteMatch &)> redirect;
    bool inShell = false;
    Transition transition = Transition::platformDefault;
};

// The frame shared by the shell routes. Subclasses place pageArea() in their layout.
class ShellFrame : public QWidget {
    Q_OBJECT
public:
    explicit ShellFrame(QWidget *parent = nullptr);
    QStackedWidget *pageArea() const { return pageArea_; }

    // Shows `page` (adding it when new) for the matched location.
    void showPage(QWidget *page, const QString &matchedLocation);
    void removePage(QWidget *page);

protected:
    virtual void locationChanged(const QString &matchedLocation) { Q_UNUSED(matchedLocation); }

private:
    QStackedWidget *pageArea_;
};

struct RouterConfig {
    QString initialLocation = QStringLiteral("/");
    std::vector<Route> routes;
    // Given the matched location (path without query): the new location, or none to stay.
    std::function<std::optional<QString>(const QString &path)> redirect;
    std::function<ShellFrame *()> buildShell;
    std::function<QWidget *(const QString &location)> notFoundPage;
    std::function<QWidget *(const QString &message)> errorPage;
    int redirectLimit = 5;
    // Whether the shell page of `location` (as navigated to, query included) is kept when a
    // go() leaves it; none keeps no page. Pushed pages are never kept.
    std::function<bool(const QString &location)> keepsLeftPage;
    // How long a left page is kept; asked as each page is left (zero or less keeps none).
    std::function<std::chrono::milliseconds()> keepLeftPageFor;
    // A kept page is shown again: called once it is the current page, before locationChanged.
    std::function<void(QWidget *page)> pageResumed;
};

class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(RouterConfig config, QObject *parent = nullptr);
    ~Router() override;

    // The widget that shows the current page. Place it in a layout; the router
    // deletes it at its end when nobody took it.
    QWidget *view() const;

    // Goes to the initial location, once.
    void start();
    // Replaces the current location and its pages by those of `location`.
    void go(const QString &location);
    // Shows `location` on top of the current page; finishes with the result given to
    // pop() when that page is closed (none when it was closed by a go or the router ended).
    QCoro::Task<std::optional<QVariant>> push(QString location);
    bool canPop() const { return entries_.size() > 1; }
    // Closes the top page pushed on the stack.
    void pop(const QVariant &result = {});
    // Closes the page that holds `from` when it is the page shown and was pushed (a Back
    // button of a page covered since does nothing); whether it did.
    bool back(const QWidget *from);
    // Runs the redirect again for the current location.
    void refresh();
    // Lets go of every page kept after it was left (they are deleted later).
    void dropKeptPages();
    int keptPageCount() const;

    QString location() const;
    // The match of the current page; none on the not-found and error pages.
    std::optional<RouteMatch> currentMatch() const;
    QWidget *currentPage() const;
    ShellFrame *shellFrame() const { return shell_; }
    int depth() const { return int(entries_.size()); }

Q_SIGNALS:
    void locationChanged(const QString &location);

public:
    // The router that pushed the page holding `widget` over another page; null for a page
    // reached by go() and for a widget on no page. A page learns this once it is built, so
    // its parts ask when they are shown.
    static Router *pushedBy(const QWidget *widget);

private:
    struct Completion {
        bool done = false;
        std::optional<QVariant> result;
        std::coroutine_handle<> waiter;
    };
    struct CompletionAwaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> h) { completion->waiter = h; }
        std::optional<QVariant> await_resume() const { return completion->result; }
    };
    struct Resolved {
        QString location;
        std::optional<RouteMatch> match;
        const Route *route = nullptr;
        std::optional<QString> error;
    };
    struct Entry {
        QString location;
        std::optional<RouteMatch> match;
        bool inShell = false;
        QPointer<QWidget> page;
        std::shared_ptr<Completion> completion;
    };

    struct Kept {
        QString location;
        QPointer<QWidget> page;
        std::uint64_t epoch = 0;
        // Ends the keeping; it goes with the entry (the page back on screen or dropped), so
        // a router that keeps a page at every visit holds one timer per page kept, not one
        // per visit until each delay is out.
        QPointer<QTimer> expiry{};
    };
    // Takes `at` out of the kept pages with its timer; the page is the caller's.
    QPointer<QWidget> forgetKept(std::vector<Kept>::iterator at);

    Resolved resolve(const QString &location) const;
    Entry makeEntry(const Resolved &resolved, bool pushed = false);
    // The entry of a page kept for `resolved`'s location, shown again; none when no page
    // is kept for it.
    std::optional<Entry> resumeKept(const Resolved &resolved);
    // Keeps the page of an entry a go() leaves, when it may be; whether it did.
    bool keep(Entry &entry);
    void dropKept(std::vector<Kept>::iterator at);
    void dropEntry(Entry &entry, std::optional<QVariant> result);
    void showTop();
    static void complete(const std::shared_ptr<Completion> &completion, std::optional<QVariant> result);

    RouterConfig config_;
    QPointer<QStackedWidget> view_;
    QPointer<ShellFrame> shell_;
    std::vector<Entry> entries_;
    std::vector<Kept> kept_;
    std::uint64_t keepEpoch_ = 0;
};

} // namespace tsy::router
