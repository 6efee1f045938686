// The review of a CV import: its items grouped by type, one card a group, one compact row an
// item with its decision mark, its values, its extraction confidence and Accept, Edit and Reject.
#pragma once

#include "profile/cv_import_api.h"
#include "profile/cv_import_labels.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tsy::kit {
class IconButton;
class IconGlyph;
class ListRow;
}

namespace tsy::profile {

// A decision on an item, with the corrected values when it was edited.
using CvImportDecide = std::function<void(CvImportItem item, QString decision, std::optional<CvImportPayload> payload)>;

class CvImportItemTile : public QWidget {
    Q_OBJECT
public:
    // `languageName` names a language by its code, in the active language.
    CvImportItemTile(CvImportItem item, CvImportDecide onDecide, LanguageName languageName = {}, QWidget *parent = nullptr);
    // Shows the item's values and decision in place (the focus stays where it is).
    void setItem(CvImportItem item);
    const CvImportItem &item() const { return item_; }

    kit::ListRow *row() const { return row_; }
    kit::IconGlyph *mark() const { return mark_; }
    kit::IconButton *acceptButton() const { return accept_; }
    kit::IconButton *editButton() const { return edit_; }
    kit::IconButton *rejectButton() const { return reject_; }

private:
    void refresh();

    CvImportItem item_;
    CvImportDecide onDecide_;
    LanguageName languageName_;
    kit::ListRow *row_;
    kit::IconGlyph *mark_;
    kit::IconButton *accept_;
    kit::IconButton *edit_;
    kit::IconButton *reject_;
};

class CvImportReviewList : public QWidget {
    Q_OBJECT
public:
    CvImportReviewList(CvImport import, CvImportDecide onDecide, LanguageName languageName = {}, QWidget *parent = nullptr);
    // Shows every item's line again: the names it gives to codes came or changed.
    void refreshTexts();
    // The import as the engine answered a decision: shown in place while its items are the
    // same ones (the focus stays on the button pressed), built again otherwise.
    void setImport(CvImport import);
    const CvImport &import() const { return import_; }

    // The tiles in the order shown.
    const std::vector<CvImportItemTile *> &tiles() const { return tiles_; }
    // The group titles in the order shown; empty without any item.
    QStringList groupTitles() const;

private:
    void build();

    CvImport import_;
    CvImportDecide onDecide_;
    LanguageName languageName_;
    QVBoxLayout *column_;
    QWidget *content_ = nullptr;
    std::vector<CvImportItemTile *> tiles_;
    std::vector<QLabel *> groupTitles_;
};

} // namespace tsy::profile
