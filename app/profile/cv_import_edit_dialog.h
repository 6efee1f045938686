// The correction of one extracted item: a text field per value that reads as text (texts,
// numbers, empty values; a list one element per line), labelled with the value's key. What
// it does not show (true/false, objects) goes back exactly as it came.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "profile/cv_import_api.h"
#include "profile/cv_import_review.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <vector>

class QPushButton;

namespace tsy::kit {
class FieldFrame;
}

namespace tsy::profile {

class CvImportItemEditDialog : public kit::Dialog {
    Q_OBJECT
public:
    // Each field labelled as the profile names that value of an item of `itemType`.
    CvImportItemEditDialog(CvImportPayload payload, QWidget *parent = nullptr, QString itemType = {});
    // The payload with the fields' texts, as Save gives it.
    CvImportPayload editedPayload() const;
    // The field of `key`; null when the key is not shown.
    kit::FieldFrame *field(const QString &key) const;
    const std::vector<kit::FieldFrame *> &fields() const { return frames_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    CvImportPayload payload_;
    std::vector<CvImportField> shown_;
    std::vector<kit::FieldFrame *> frames_;
    QPushButton *save_;
    QPushButton *cancel_;
};

// Opens the dialog for `item`; on Save, the decision "accepted" with the corrected values.
// Nothing happens once `parent` has gone.
QCoro::Task<> editCvImportItem(QWidget *parent, CvImportItem item, CvImportDecide onDecide);

} // namespace tsy::profile
