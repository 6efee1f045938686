// Several opportunities side by side, one column each, as the engine assembles them: a
// table whose rows are named by the seven criteria and whose columns by the items' titles,
// one Tab stop walked with the arrows. Loading until the answer; a failed comparison shows
// the error with Retry. It closes the usual modal way.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "opportunities/opportunity_detail_api.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>

class QVBoxLayout;

namespace tsy::opportunities {

class CompareOpportunitiesDialog : public kit::Dialog {
    Q_OBJECT
public:
    enum class Shown { loading, table, error };
    CompareOpportunitiesDialog(cells::Container &container, QStringList ids, QWidget *parent = nullptr);

    Shown shown() const { return shown_; }
    // Columns and rows as the table shows them, the names included: column 0 holds the
    // criteria, row 0 the titles, rows 1 to 7 the values.
    int columnCount() const;
    int rowCount() const;
    QString cellText(int row, int column) const;
    QWidget *content() const { return content_; }
    // The table once shown, null before.
    QTableWidget *tableWidget() const { return table_; }

    // The texts of one item's column, rows 1 to 7.
    static QStringList columnValues(const text::AppLocalizations &l, const CompareItem &item);

private:
    void load();
    void present(Shown what, QWidget *widget);
    QWidget *table(const std::vector<CompareItem> &items);

    QPointer<cells::Container> container_;
    QStringList ids_;
    QVBoxLayout *layout_;
    QPointer<QWidget> content_;
    QPointer<QTableWidget> table_;
    Shown shown_ = Shown::loading;
    int generation_ = 0;
};

} // namespace tsy::opportunities
