// What the detail page does: the runner of its engine actions and the handler of its
// "More actions" menu (re-check, add to a workspace, AI analysis and translation, feedback).
// Every step checks that the page is still shown before it tells anything; nothing escapes.
#pragma once

#include "platform/cells/cells.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace tsy::opportunities {

struct DetailAction {
    QString what;                                 // for the log
    std::function<QCoro::Task<>()> task;
    std::function<QString()> successText = {};    // a message snackbar on success, when given
    std::vector<QAbstractButton *> buttons = {};  // disabled while it runs
    std::function<void()> finished = {};          // once it has ended, in every outcome, while the page lives
};

// Runs the action for `page` through the kit's screen runner: on success the detail of `id`
// is fetched again and the success text shown; a failure shows the error snackbar. Several
// actions of the page may run at once.
void runDetailAction(QWidget *page, cells::Container &container, QString id, DetailAction action);

// The entries of the "More actions" menu, in order; "" stands for a divider.
QStringList moreActionValues(bool aiUsable);

// Runs the entry `value` of the menu: "recheck", "workspace", "ai_analyze", "ai_translate",
// any other value is sent as feedback ("relevant", "not_relevant", "dismissed").
QCoro::Task<> onMoreAction(QWidget *page, cells::Container *container, QString id, std::optional<QString> listingLanguage,
                           QString value);

QCoro::Task<> recheckOpportunity(QWidget *page, cells::Container *container, QString id);
QCoro::Task<> addOpportunityToWorkspace(QWidget *page, cells::Container *container, QString id);
QCoro::Task<> analyseOpportunity(QWidget *page, cells::Container *container, QString id);
QCoro::Task<> translateOpportunity(QWidget *page, cells::Container *container, QString id,
                                   std::optional<QString> listingLanguage);

} // namespace tsy::opportunities
