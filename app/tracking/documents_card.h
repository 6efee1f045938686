// The files kept with the application: one row per document (its label, file name and
// size) with "Save a copy" and Delete, and "Attach a file". Files are read and written only
// where the user picked them in the file dialog; a saved copy is written whole or not at all.
#pragma once

#include "tracking/sheet_parts.h"
#include "tracking/tracking_api.h"

#include <QFrame>

#include <vector>

class QToolButton;

namespace tsy::kit {
class SectionCard;
}

namespace tsy::tracking {

class DocumentsCard : public QFrame {
    Q_OBJECT
public:
    DocumentsCard(SheetContext sheet, kit::ItemReads<AttachedDocument> entries, QWidget *parent = nullptr);

    // The label a file name proposes: the name without its extension (from the last dot,
    // unless that dot is the name's first character).
    static QString proposedLabel(const QString &fileName);
    // The name a saved copy proposes: the last path component of the engine's file name.
    static QString proposedCopyName(const QString &fileName);

    kit::SectionCard *card() const { return card_; }
    QToolButton *attachButton() const { return attach_; }
    QToolButton *saveButton(int row) const;
    QToolButton *deleteButton(int row) const;

private:
    void attach();
    void saveCopy(int row);
    void removeItem(int row);

    SheetContext sheet_;
    std::vector<AttachedDocument> documents_;
    kit::SectionCard *card_;
    QToolButton *attach_;
    std::vector<QToolButton *> saves_;
    std::vector<QToolButton *> deletes_;
};

} // namespace tsy::tracking
