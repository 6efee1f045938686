// The built-in cloud AI that comes with the application: whether this build has it, its
// switch with the services behind it, the cloud-processing consent (given or revoked with one
// press), and the weekly quota. The card shows the engine's flags; it decides nothing itself.
#pragma once

#include "ai/local_ai_api.h"
#include "kit/pageparts/frames.h"
#include "platform/cells/cells.h"

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;

namespace tsy::engine {
class EngineClient;
}

namespace tsy::kit {
class AsyncView;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::ai {

class BuiltinAiQuotaCard;

// The thin line between the parts of an AI card.
QFrame *aiDivider();
// The body a card is made with, named `objectName`, that its view goes into afterwards.
QWidget *aiCardBody(const QString &objectName);

// Runs one change of the built-in cloud AI for `screen` with the engine client; on success the
// status is read again, on failure the error snackbar and nothing is read again.
bool runBuiltinAiAction(QWidget *screen, cells::Container &container, QString what,
                        std::function<QCoro::Task<>(std::shared_ptr<engine::EngineClient>)> action,
                        std::vector<QAbstractButton *> buttons = {});

class BuiltinCloudAiCard : public kit::SectionCard {
    Q_OBJECT
public:
    explicit BuiltinCloudAiCard(cells::Container &container, QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    // What the status shows; null when it is not shown.
    QLabel *unavailableLabel() const;
    kit::ToggleSwitch *enabledSwitch() const;
    QPushButton *openSettingsButton() const;
    QPushButton *consentButton() const; // "Enable built-in cloud AI" or "Revoke consent"
    BuiltinAiQuotaCard *quotaCard() const;

private:
    QWidget *build(const BuiltinAiStatus &status, QWidget *parent);

    cells::Container &container_;
    kit::AsyncView *view_;
};

} // namespace tsy::ai
