// The criteria of a search as the engine understood the sentence, to be corrected
// before the run: chips for the lists, the user's education, experience and minimum
// amount when given, the work mode, the deadline, whether expired listings count.
// The panel shows the map it is given and hands every edit to onChanged as a new map;
// it keeps no criteria of its own.
#pragma once

#include "search/search_records.h"

#include "kit/widgets/icon_button.h"
#include "platform/cells/cells.h"

#include <QFrame>

#include <functional>
#include <string_view>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tsy::kit {
class AddFromMenuButton;
class Chip;
class FlowLayout;
class SectionCard;
class SegmentedChoice;
} // namespace tsy::kit

namespace tsy::search {

class ChipListField;
class KeywordChipsEditor;

class SearchCriteriaPanel : public QFrame {
    Q_OBJECT
public:
    SearchCriteriaPanel(cells::Container &container, SearchFilters filters,
                        std::function<void(SearchFilters)> onChanged, QWidget *parent = nullptr);

    const SearchFilters &filters() const { return filters_; }
    // Shows another map (the state's, after an edit or a new interpretation).
    void setFilters(SearchFilters filters);
    // Hands the edited map to the panel's owner; every edit of the panel goes here, a
    // cleared criterion with its key kept, null.
    void notifyChanged(SearchFilters filters) const { onChanged_(std::move(filters)); }

    // The parts, for tests and for the page that places the panel.
    ChipListField *categoriesField() const { return categories_; }
    ChipListField *countriesField() const { return countries_; }
    KeywordChipsEditor *keywordsEditor() const { return keywords_; }
    KeywordChipsEditor *excludeEditor() const { return exclude_; }
    ChipListField *contractTypesField() const { return contracts_; }
    ChipListField *languagesField() const { return languages_; }
    ChipListField *educationField() const { return education_; }
    ChipListField *experienceField() const { return experience_; }
    ChipListField *amountField() const { return amount_; }
    kit::SegmentedChoice *workModeChoice() const { return workMode_; }
    QPushButton *deadlineButton() const { return deadline_; }
    QToolButton *deadlineClearButton() const { return deadlineClear_; }
    QCheckBox *includeExpiredBox() const { return includeExpired_; }
    QWidget *educationRow() const { return educationRow_; }
    QWidget *experienceRow() const { return experienceRow_; }
    QWidget *amountRow() const { return amountRow_; }

private:
    void refresh();
    QWidget *row(const char *fr, const char *en, QWidget *field);
    void pickDeadline();

    cells::Container &container_;
    SearchFilters filters_;
    std::function<void(SearchFilters)> onChanged_;
    kit::SectionCard *card_;
    ChipListField *categories_;
    ChipListField *countries_;
    KeywordChipsEditor *keywords_;
    KeywordChipsEditor *exclude_;
    ChipListField *contracts_;
    ChipListField *languages_;
    ChipListField *education_;
    ChipListField *experience_;
    ChipListField *amount_;
    kit::SegmentedChoice *workMode_;
    QPushButton *deadline_;
    kit::IconButton *deadlineClear_;
    QCheckBox *includeExpired_;
    QWidget *educationRow_ = nullptr;
    QWidget *experienceRow_ = nullptr;
    QWidget *amountRow_ = nullptr;
};

// Removable chips in a wrapping row, then (when options are given) an "Add" menu of the
// options not chosen yet.
class ChipListField : public QWidget {
    Q_OBJECT
public:
    using Entries = QList<std::pair<QString, QString>>; // code, label
    ChipListField(std::function<void(const QString &)> onRemove, std::function<void(const QString &)> onAdd,
                  QWidget *parent = nullptr);
    // The chips, and the menu's options (empty: no add button).
    void show(const Entries &chips, const Entries &options);
    QList<kit::Chip *> chips() const;
    kit::AddFromMenuButton *addButton() const { return add_; }

private:
    std::function<void(const QString &)> onRemove_;
    std::function<void(const QString &)> onAdd_;
    kit::FlowLayout *flow_;
    kit::AddFromMenuButton *add_ = nullptr;
};

} // namespace tsy::search
