// The scan frequency and the categories of one source. Save gives the interval and the
// codes to send; Cancel or Escape give nothing.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "sources/sources_api.h"

#include "platform/cells/cells.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;

namespace tsy::kit {
class Chip;
class FlowLayout;
} // namespace tsy::kit

namespace tsy::sources {

class SourceSettingsDialog : public kit::Dialog {
    Q_OBJECT
public:
    SourceSettingsDialog(cells::Container &container, SourceRecord source, QWidget *parent);

    int interval() const { return interval_; }
    // The top-level codes chosen, in the order they were chosen.
    const QStringList &selectedCategories() const { return selected_; }
    // The codes Save sends: sub-categories of a code still chosen are kept.
    QStringList categoriesToSave() const { return categoriesToSend(selected_, source_.categories); }

    QComboBox *intervalBox() const { return intervals_; }
    const QList<kit::Chip *> &categoryChips() const { return chips_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    void showCategories(const QStringList &codes);
    void applyTexts();

    SourceRecord source_;
    int interval_;
    QStringList selected_;
    QList<int> offered_;
    QStringList chipCodes_;
    QLabel *intervalLabel_;
    QComboBox *intervals_;
    QLabel *intervalHelp_;
    QLabel *categoriesTitle_;
    kit::FlowLayout *chipRow_;
    QList<kit::Chip *> chips_;
    QPushButton *cancel_;
    QPushButton *save_;
};

} // namespace tsy::sources
