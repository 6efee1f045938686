// The editor of a personal AI provider, new or existing: its kind (new ones only), name,
// model, service address and API key. Save sends what was typed and closes only once the
// engine took it, so a refusal keeps everything typed (the key too) with the error shown.
// The key field starts empty at every opening and is emptied when the editor closes; the
// key goes nowhere but the body of the request.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "ai/ai_api.h"
#include "platform/cells/cells.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace tsy::kit {
class ErrorSlot;
class PasswordField;
class TextField;
} // namespace tsy::kit

namespace tsy::ai {

class AiProviderEditor : public kit::Dialog {
    Q_OBJECT
public:
    // `provider` none: a new provider. The success message goes to `parent`'s window.
    AiProviderEditor(cells::Container &container, std::optional<AiProviderRecord> provider, QWidget *parent);

    bool adding() const { return !provider_; }
    QString kind() const { return kind_; }
    // The fields as Save would send them; nothing while the model is blank.
    std::optional<AiProviderFields> collected() const;
    // Save: nothing for a blank model; otherwise the add or the edit is sent.
    void save();

    QComboBox *kindBox() const { return kindBox_; } // null when editing
    kit::TextField *nameField() const { return name_; }
    kit::TextField *modelField() const { return model_; }
    kit::TextField *addressField() const { return address_; }
    kit::PasswordField *keyField() const { return key_; } // hidden for a kind on this computer
    QLabel *noteLabel() const { return note_; }
    kit::ErrorSlot *errorSlot() const { return error_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }

    void done(int result) override;

private:
    void applyTexts();

    cells::Container &container_;
    std::optional<AiProviderRecord> provider_;
    QString kind_;
    QLabel *title_;
    QComboBox *kindBox_ = nullptr;
    QLabel *kindLabel_ = nullptr;
    kit::TextField *name_;
    kit::TextField *model_;
    QLabel *modelHelp_;
    kit::TextField *address_;
    QLabel *addressHelp_;
    kit::PasswordField *key_;
    QLabel *keyHelp_;
    QLabel *note_;
    kit::ErrorSlot *error_;
    QPushButton *cancel_;
    QPushButton *save_;
};

} // namespace tsy::ai
