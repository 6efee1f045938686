// Sentences to start from, before any search: one chip per suggestion of the engine,
// each analysed when pressed; without any (none, loading or failed) a short invitation.
#pragma once

#include "platform/cells/cells.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tsy::kit {
class Chip;
class FlowLayout;
} // namespace tsy::kit

namespace tsy::search {

class SearchSuggestionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchSuggestionsPanel(cells::Container &container, QWidget *parent = nullptr);

    QList<kit::Chip *> chips() const;
    // The invitation shown while there is no suggestion.
    QWidget *emptyState() const { return empty_; }

private:
    void showSuggestions(const QStringList &suggestions);

    cells::Container &container_;
    QLabel *heading_;
    QWidget *chipsBox_;
    kit::FlowLayout *flow_;
    QWidget *empty_;
    QStringList shown_;
};

} // namespace tsy::search
