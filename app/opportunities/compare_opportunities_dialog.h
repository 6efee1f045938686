// Several opportunities side by side, one column each, as the engine assembles them: the
// label column, then one column per item with its title and seven rows. Loading until the
// answer; a failed comparison shows the error with Retry. It closes the usual modal way.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "opportunities/opportunity_detail_api.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tsy::opportunities {

class CompareOpportunitiesDialog : public kit::Dialog {
    Q_OBJECT
public:
    enum class Shown { loading, table, error };
    CompareOpportunitiesDialog(cells::Container &container, QStringList ids, QWidget *parent = nullptr);

    Shown shown() const { return shown_; }
    // Columns of the table (the label column included) and the text of a cell; row 0 holds
    // the titles, rows 1 to 7 the values.
    int columnCount() const;
    QString cellText(int row, int column) const;
    QWidget *content() const { return content_; }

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
    QGridLayout *grid_ = nullptr;
    Shown shown_ = Shown::loading;
    int generation_ = 0;
};

} // namespace tsy::opportunities
