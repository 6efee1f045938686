// What changed between the last two runs of a search: the new, modified and gone
// opportunities, each opening its page (over the search screen) when pressed.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "search/search_records.h"

#include "platform/cells/cells.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

class QPushButton;
class QStackedLayout;

namespace tsy::search {

class RunComparisonDialog : public kit::Dialog {
    Q_OBJECT
public:
    RunComparisonDialog(cells::Container &container, QString previousRunId, QString lastRunId, QWidget *parent = nullptr);

    const QString &previousRunId() const { return previousRunId_; }
    const QString &lastRunId() const { return lastRunId_; }
    QPushButton *closeButton() const { return close_; }
    // The page shown: LoadingState, ErrorState, the "no difference" text or the list.
    QWidget *content() const { return content_; }
    // The item rows of the list, in order (buttons labelled with the title).
    QList<QPushButton *> itemRows() const;
    // The group headers' texts, in order: "New (2)", …
    QStringList headers() const;

private:
    QCoro::Task<> load();
    void present(QWidget *page);
    QWidget *buildList(const RunComparison &comparison);

    cells::Container &container_;
    QString previousRunId_;
    QString lastRunId_;
    QStackedLayout *slot_;
    QWidget *content_ = nullptr;
    QPushButton *close_;
};

// Opens the dialog over `parent` and waits until it has closed; a pressed row then
// pushes that opportunity's page.
QCoro::Task<> showRunComparison(QWidget *parent, cells::Container *container, QString previousRunId, QString lastRunId);

} // namespace tsy::search
