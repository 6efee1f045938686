/*
 * Lays out the dashboard around one summary and rebuilds its cards whenever another summary
 * arrives. The constructor makes what lasts: the header with its two buttons, the body layout and
 * the market card. setSummary() then throws away the previous content widget and fills a new one,
 * moving the market card across. Retry only invalidates the provider; the fresh data comes back
 * through setSummary(). The title depends on both the account and the language, so either change
 * goes through applyTitle().
 */
#include "dashboard/dashboard_page.h"

#include "accounts/auth_controller.h"
#include "dashboard/applications_summary_card.h"
#include "dashboard/counters_card.h"
#include "dashboard/dashboard_navigation.h"
#include "dashboard/dashboard_screen.h"
#include "dashboard/deadlines_card.h"
#include "dashboard/getting_started_card.h"
#include "dashboard/market_statistics_card.h"
#include "dashboard/personal_stats_card.h"
#include "dashboard/recent_activity_card.h"
#include "dashboard/recommendations_card.h"
#include "dashboard/source_health_card.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/sheet_blocks.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::dashboard {

DashboardPage::DashboardPage(cells::Container &container, const DashboardSummary &summary, QWidget *parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("DashboardPage"));
    retry_ = new kit::IconButton(kit::icons::refresh, QString());
    retry_->setObjectName(QStringLiteral("dashboardRetry"));
    retry_->setScale(kit::IconButton::Scale::regular);
    connect(retry_, &QToolButton::clicked, this, [this] { container_.invalidate(dashboardProvider); });
    newSearch_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::search);
    newSearch_->setObjectName(QStringLiteral("newSearch"));
    connect(newSearch_, &QPushButton::clicked, this, [this] { goToLocation(container_, kit::locations::search()); });

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dashboardBody"));
    bodyLayout_ = new QVBoxLayout(body);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    // Made without a parent, since the columns that hold it do not exist until setSummary() runs.
    market_ = new MarketStatisticsCard(container_);
    // The greeting starts without a name; applyTitle() puts in the first name from the account
    // state.
    scaffold_ = new kit::PageScaffold({.title = DashboardScreen::greeting(text::current(), {}),
                                       .body = body,
                                       .actions = {retry_, newSearch_},
                                       .scrollable = true});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    cells::watch(this, container_, accounts::authStateProvider, [this](const accounts::AuthState &) { applyTitle(); });
    text::onLanguageChanged(this, [this] {
        applyTitle();
        scaffold_->setSubtitle(text::tx("Vue d'ensemble de vos opportunités et candidatures",
                                        "Overview of your opportunities and applications"));
        retry_->setToolTip(text::tx("Réessayer", "Retry"));
        retry_->setAccessibleName(text::tx("Réessayer", "Retry"));
        newSearch_->setText(text::tx("Nouvelle recherche", "New search"));
    });
    // Must come last: it uses the body layout and the market card made above.
    setSummary(summary);
}

void DashboardPage::applyTitle()
{
    // Reads the account state afresh instead of taking it as an argument, so the language
    // callback, which has no state at hand, can share this method.
    const accounts::AuthState state = container_.read(accounts::authStateProvider);
    scaffold_->setTitle(DashboardScreen::greeting(text::current(), DashboardScreen::firstName(state)));
}

void DashboardPage::setSummary(const DashboardSummary &summary)
{
    // The market card has its own data: it moves to the new columns rather than being built again.
    market_->setParent(nullptr);
    // Deleting the content deletes the cards in it, which is why the market card had to be
    // detached first. On the first call there is no content yet.
    if (content_)
        delete content_;
    // Each part is made inside its final parent: one built apart and added afterwards would be
    // styled again, all of it, as it moves under the page.
    content_ = new QWidget(bodyLayout_->parentWidget());
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The other card pointers are assigned again below on every call; this one is assigned only
    // for a new user, so without the reset it would point at a deleted card.
    gettingStarted_ = nullptr;
    if (summary.isNewUser) {
        gettingStarted_ = new GettingStartedCard(container_, summary.profileCompleteness, content_);
        column->addWidget(gettingStarted_);
        column->addSpacing(kit::Spacing::page);
    }
    counters_ = new CountersCard(container_, summary.counters, content_);
    column->addWidget(counters_);
    column->addSpacing(kit::Spacing::page);
    columns_ = new kit::SheetBlocks(content_);
    // left() and right() are layouts; the widgets that own them serve as the parents of the cards.
    QWidget *left = columns_->left()->parentWidget();
    QWidget *right = columns_->right()->parentWidget();
    deadlines_ = new DeadlinesCard(container_, summary, left);
    recommendations_ = new RecommendationsCard(container_, summary.recommendations, left);
    columns_->left()->addWidget(deadlines_);
    columns_->left()->addWidget(recommendations_);
    // Adding it to the layout gives the market card a parent again, so the new content owns it
    // until the next call detaches it.
    columns_->left()->addWidget(market_);
    applications_ = new ApplicationsSummaryCard(container_, summary, right);
    activity_ = new RecentActivityCard(container_, summary.activity, right);
    sources_ = new SourceHealthCard(container_, summary.sources, right);
    stats_ = new PersonalStatsCard(summary.stats, right);
    for (QWidget *card : std::initializer_list<QWidget *>{applications_, activity_, sources_, stats_})
        columns_->right()->addWidget(card);
    // The stretch takes the spare height of the shorter column, so its cards stay together at the
    // top.
    columns_->left()->addStretch(1);
    columns_->right()->addStretch(1);
    column->addWidget(columns_);
    bodyLayout_->addWidget(content_);
    // Taken out of its old column, the card was hidden with it.
    market_->setVisible(market_->hasCard());
}

} // namespace tsy::dashboard
