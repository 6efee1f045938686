#include "dashboard/dashboard_screen.h"

#include "dashboard/dashboard_api.h"
#include "dashboard/dashboard_page.h"
#include "kit/a11y/accessibility.h"
#include "kit/pageparts/async_view.h"


#include <QShortcut>
#include <QVBoxLayout>

namespace tsy::dashboard {

QString DashboardScreen::firstName(const accounts::AuthState &state)
{
    const auto *in = accounts::signedIn(state);
    if (!in)
        return {};
    const QString name = in->account.displayName;
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    return space < 0 ? name : name.left(space);
}

QString DashboardScreen::greeting(const text::AppLocalizations &l, const QString &firstName)
{
    return l.pick("Bonjour ", "Hello ") + firstName;
}

DashboardScreen::DashboardScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("DashboardScreen"));
    view_ = new kit::AsyncView(
        container_, dashboardProvider,
        [this](const DashboardSummary &summary, QWidget *view) -> QWidget * {
            // The page replaced the loading or error state: the focus goes to its first control
            // unless it is already inside; it is never left without a widget while it moves.
            kit::a11y::focusArrivedPage(this);
            return new DashboardPage(container_, summary, view);
        },
        kit::AsyncView::Options<DashboardSummary>{.update = kit::AsyncView::updateWith(&DashboardPage::setSummary)},
        // Made inside the screen: with data kept from a visit before, the page is built at once,
        // and a view added afterwards would have its whole page styled a second time.
        this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // F5 stands for the pull-to-refresh gesture of touch screens.
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, &DashboardScreen::refresh);
}

DashboardPage *DashboardScreen::page() const
{
    return view_->shown() == kit::AsyncView::Shown::Data ? qobject_cast<DashboardPage *>(view_->content()) : nullptr;
}

void DashboardScreen::refresh() { container_.invalidate(dashboardProvider); }

} // namespace tsy::dashboard
