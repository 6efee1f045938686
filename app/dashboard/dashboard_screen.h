// The home page of a signed-in user at "/dashboard": the dashboard's one answer shown
// through an AsyncView (loading, the error with Retry, or the page), refreshed only by the
// page's Retry button, the error's Retry, or F5.
#pragma once

#include "accounts/auth_state.h"
#include "platform/cells/cells.h"
#include "platform/text/text.h"

#include <QWidget>

namespace tsy::kit {
class AsyncView;
}

namespace tsy::dashboard {

class DashboardPage;

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(cells::Container &container, QWidget *parent = nullptr);

    // The display name up to its first space while signed in; empty otherwise.
    static QString firstName(const accounts::AuthState &state);
    // "Hello " followed by the first name.
    static QString greeting(const text::AppLocalizations &l, const QString &firstName);

    kit::AsyncView *view() const { return view_; }
    // The page while the data is shown; null otherwise.
    DashboardPage *page() const;
    // Fetches the dashboard again (the market statistics stay).
    void refresh();

private:
    cells::Container &container_;
    kit::AsyncView *view_;
};

} // namespace tsy::dashboard
