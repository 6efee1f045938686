// A translation of the listing, shown only here: its title, a "generated" chip, the key
// points and the translated text, with Close.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "opportunities/opportunity_detail_api.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;

namespace tsy::opportunities {

class TranslationDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit TranslationDialog(TranslationResult translation, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return title_; }
    const QList<QLabel *> &pointLabels() const { return points_; }
    QLabel *descriptionLabel() const { return description_; }
    QPushButton *closeButton() const { return close_; }

private:
    QLabel *title_;
    QList<QLabel *> points_;
    QLabel *description_;
    QPushButton *close_;
};

} // namespace tsy::opportunities
