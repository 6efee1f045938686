/*
 * Puts the four automation tabs and the stop button into one TabbedPage. The page asks the build
 * callback for a tab's widget by its index, and each tab gets the same container and works from
 * there on its own. The overview tab also gets a callback that leads back through selectTab() to
 * the journal. The order of the titles, the values of the Tab enum and the cases of the switch
 * must agree.
 */
#include "automation/automation_screen.h"

#include "automation/automation_actions.h"
#include "automation/automation_journal_tab.h"
#include "automation/automation_overview_tab.h"
#include "automation/automation_rules_tab.h"
#include "automation/smtp_account_tab.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/tabbed_page.h"
#include "platform/text/text.h"

#include <QPushButton>

namespace tsy::automation {

AutomationScreen::AutomationScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("AutomationScreen"));
    setProperty("tsyPage", true);
    // A plain QWidget subclass paints no style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);

    // Created before the page, which takes the button as one of its actions; its words come from
    // the language callback at the end.
    stop_ = kit::makeButton(kit::ButtonWeight::danger, kit::icons::block);
    stop_->setObjectName(QStringLiteral("emergencyStop"));
    page_ = new kit::TabbedPage(
        {.name = QStringLiteral("automation"),
         .title = [] { return text::tx("Candidatures Automatiques", "Automatic Applications"); },
         .subtitle = [] {
             return text::tx("Postulez automatiquement par e-mail selon vos critères et règles de sécurité strictes.",
                             "Automatically apply by email according to your criteria and strict safety gates.");
         },
         .tabs = {{[] { return text::tx("Vue d'ensemble", "Overview"); }},
                  {[] { return text::tx("Critères et limites", "Criteria and limits"); }},
                  {[] { return text::tx("Compte e-mail", "E-mail account"); }},
                  {[] { return QStringLiteral("Journal"); }}},
         .build = [this](int index) -> QWidget * {
             // The index is the position in .tabs above: 1 is the rules, 2 the account and 3 the
             // journal. The default case serves overview, 0, so a tab added without a case of its
             // own would show a second overview.
             switch (index) {
             case rules:
                 return new AutomationRulesTab(container_);
             case account:
                 return new SmtpAccountTab(container_);
             case journal:
                 return new AutomationJournalTab(container_);
             default:
                 return new AutomationOverviewTab(container_, [this] { selectTab(journal); });
             }
         },
         .tabsName = [] { return text::tx("Candidatures automatiques", "Automatic applications"); },
         .actions = {stop_}});
    kit::layout::Column{kit::layout::Grow{page_, 1}}.attachTo(this);

    connect(stop_, &QPushButton::clicked, this, [this] { emergencyStop(stop_, this, container_); });
    text::onLanguageChanged(this, [this] { stop_->setText(text::tx("Arrêt d'urgence", "Emergency Stop")); });
}

QTabBar *AutomationScreen::tabBar() const { return page_->tabBar(); }

QWidget *AutomationScreen::page(int tab) const { return page_->page(tab); }

// Takes a value of Tab. The overview's callback comes through here with journal, which is 3.
void AutomationScreen::selectTab(int tab) { page_->selectTab(tab); }

} // namespace tsy::automation
