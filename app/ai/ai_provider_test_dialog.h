// The outcome of a provider's connection test: the error in words, or the models the
// provider offers as chips, the current one checked; a chip closes with that model, which
// then becomes the provider's.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "ai/ai_api.h"
#include "platform/cells/cells.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QPushButton;

namespace tsy::kit {
class Chip;
}

namespace tsy::ai {

class AiProviderTestDialog : public kit::Dialog {
    Q_OBJECT
public:
    AiProviderTestDialog(ProviderTestResult result, AiProviderRecord provider, QWidget *parent);

    // The model picked, or nothing (closed).
    std::optional<QString> chosenModel() const { return chosen_; }

    QLabel *titleLabel() const { return title_; }
    QLabel *errorLabel() const { return error_; }     // null when the test succeeded
    QLabel *warningLabel() const { return warning_; } // null when the model is listed or the test failed
    QLabel *countLabel() const { return count_; }     // null when the test failed
    const QList<kit::Chip *> &modelChips() const { return chips_; }
    QPushButton *closeButton() const { return close_; }

private:
    void applyTexts();

    ProviderTestResult result_;
    AiProviderRecord provider_;
    std::optional<QString> chosen_;
    QLabel *title_;
    QLabel *error_ = nullptr;
    QLabel *warning_ = nullptr;
    QLabel *count_ = nullptr;
    QList<kit::Chip *> chips_;
    QPushButton *close_;
};

// Tests the provider from `screen`: the engine reaches it, the providers are read again (the
// row shows the outcome), the dialog shows the result, and a model picked that differs from
// the current one is saved. A failure is the error snackbar, and no dialog.
void testAiProvider(QWidget *screen, cells::Container &container, AiProviderRecord provider);

} // namespace tsy::ai
