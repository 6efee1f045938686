// "New CV": the title, template, language and whether the CV starts blank or from the
// profile. Its values live in the dialog; askNewCv gives them when the user continues.
#pragma once

#include "kit/forms/unsent_field.h"
#include "kit/dialogs/dialog_frame.h"

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QComboBox;
class QPushButton;

namespace tsy::kit {
class SegmentedChoice;
class TextField;
} // namespace tsy::kit

namespace tsy::cv {

struct NewCvChoice {
    QString title; // trimmed; may be empty
    QString templateId;
    QString language;
    QString source; // "blank" or "profile"
    std::vector<kit::TypedText> typed = {}; // the title as typed, for the action that sends it
};

class NewCvDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit NewCvDialog(QWidget *parent = nullptr);

    kit::TextField *titleField() const { return title_; }
    QComboBox *templateMenu() const { return template_; }
    QComboBox *languageMenu() const { return language_; }
    kit::SegmentedChoice *sourceChoice() const { return source_; }
    QPushButton *continueButton() const { return continue_; }
    NewCvChoice choice() const;

private:
    kit::TextField *title_;
    QComboBox *template_;
    QComboBox *language_;
    kit::SegmentedChoice *source_;
    QPushButton *continue_;
};

// Nothing when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<NewCvChoice>> askNewCv(QWidget *parent);

} // namespace tsy::cv
