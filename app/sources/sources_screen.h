// The sources catalogue: the filter row (text, chips, count), one row per source that
// passes, and the actions on them (switch, frequency and categories, delete, add).
// The filter lives as long as the screen and applies to every list read.
#pragma once

#include "sources/sources_api.h"

#include "platform/cells/cells.h"

#include <QList>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>


#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tsy::kit {
class AsyncView;
class Chip;
} // namespace tsy::kit

namespace tsy::sources {

class SourceRow;

class SourcesScreen : public QWidget {
    Q_OBJECT
public:
    explicit SourcesScreen(cells::Container &container, QWidget *parent = nullptr);

    QPushButton *addButton() const { return add_; }
    kit::AsyncView *view() const { return view_; }
    // The parts of the catalogue once a list is shown; null before.
    QLineEdit *searchField() const { return search_; }
    QList<kit::Chip *> filterChips() const { return chips_; }
    QLabel *countLabel() const { return count_; }
    QList<SourceRow *> rows() const;
    SourceRow *row(const QString &sourceId) const;
    SourceFilter filter() const { return filter_; }

    // PATCH the source, then read the catalogue again; an error is the error snackbar.
    void patchSource(SourceRow *row, QString id, SourceChange change);
    void editSourceSettings(SourceRow *row);
    void deleteSource(SourceRow *row);
    void addSource();

private:
    QWidget *buildCatalogue(const SourceList &sources);
    void showSources(const SourceList &sources);
    void showRows();
    void setFilter(SourceFilter filter);
    void applyTexts();

    cells::Container &container_;
    QPushButton *add_;
    kit::AsyncView *view_;
    SourceList sources_;
    SourceFilter filter_ = SourceFilter::all;
    QString filterText_;
    QPointer<QLineEdit> search_;
    QList<kit::Chip *> chips_;
    QPointer<QLabel> count_;
    QPointer<QVBoxLayout> rowsLayout_;
    QPointer<QWidget> rowsCard_;
    QPointer<QLabel> closing_;
};

} // namespace tsy::sources
