// What the detail tests share: the screen fixture signed in against the double, the
// opportunity and search stores, the last body a path received, the detail page of an id, and the
// texts shown inside a widget.
#pragma once

#include "engine_connection/connectivity_required.h"
#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "platform/async/async.h"
#include "opportunities/opportunity_detail_screen.h"
#include "opportunities/opportunity_detail_view.h"

#include "ai_store.h"
#include "double_control.h"
#include "opportunity_store.h"
#include "screen_fixture.h"
#include "search_store.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>

#include <boost/json.hpp>

namespace tsy::testing {

class DetailFixture : public ScreenFixture {
public:
    DetailFixture()
    {
        signIn();
        kit::Snackbar::setDuration(std::chrono::seconds(30));
        engine::ConnectivityDialogThrottle::instance().forget(QStringLiteral("source_verification"));
    }

    enginedouble::OpportunityDouble &opportunities() { return server->data<enginedouble::OpportunityDouble>(); }
    enginedouble::SearchDouble &search() { return server->data<enginedouble::SearchDouble>(); }
    enginedouble::AiStore &ai() { return server->data<enginedouble::AiStore>(); }
    // A usable AI: the master switch on and the provider that serves the double's AI.
    void enableAi()
    {
        ai().setEnabled(true);
        if (!ai().contains(QString::fromLatin1(enginedouble::SearchDouble::kInterpretingProvider)))
            ai().seedProvider(boost::json::object{{"id", enginedouble::SearchDouble::kInterpretingProvider},
                                                  {"name", enginedouble::SearchDouble::kInterpretingProviderName},
                                                  {"kind", "remote"},
                                                  {"enabled", true}});
    }

    boost::json::object lastBody(const QByteArray &method, const QString &path)
    {
        const auto all = received(method, path);
        if (all.isEmpty())
            return {};
        const auto v = boost::json::parse(all.last().body.toStdString());
        return v.is_object() ? v.as_object() : boost::json::object{};
    }

    // Opens the detail of `id` and waits for its view.
    opportunities::OpportunityDetailView *open(const QString &id, int width = 1280)
    {
        if (!show(QStringLiteral("/opportunities/") + id, width))
            return nullptr;
        waitUntil([this] { return view() != nullptr; }, 10000);
        return view();
    }
    opportunities::OpportunityDetailScreen *screen() { return page<opportunities::OpportunityDetailScreen>(); }
    opportunities::OpportunityDetailView *view()
    {
        auto *s = screen();
        return s ? s->detailView() : nullptr;
    }
    // Waits for the view to be drawn again from a new record (its scaffold replaced).
    bool redrawn(QWidget *oldScaffold)
    {
        return waitUntil([this, oldScaffold] { return view() && view()->scaffold() && view()->scaffold() != oldScaffold; }, 10000);
    }

    // Picks the menu entry `value` as a user would after opening the menu.
    bool chooseMoreAction(const QString &value)
    {
        auto *v = view();
        if (!v)
            return false;
        v->fillMoreMenu();
        for (QAction *a : v->moreMenu()->actions())
            if (a->data().toString() == value) {
                a->trigger();
                return true;
            }
        return false;
    }
    QString snackbar(kit::Snackbar::Kind kind)
    {
        auto *s = window ? kit::Snackbar::shownIn(window) : nullptr;
        return s && s->kind() == kind ? s->text() : QString();
    }
    QString message() { return snackbar(kit::Snackbar::Kind::Message); }
    QString error() { return snackbar(kit::Snackbar::Kind::Error); }
};

// Every label's text inside `root` as it reads, in the order the widgets were made.
inline QStringList labelTexts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            out << shownText(label->text());
    return out;
}

} // namespace tsy::testing
