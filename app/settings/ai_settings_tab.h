// The AI tab of the settings: the master switch with what AI may and may not do, the
// personal providers in fallback order (add, edit, test, delete, switch, reorder), a provider
// per task once there are two, and the usage of the last 30 days. It holds no state of its
// own: the switches and drop-downs show the cells, so they move once the engine took a change.
#pragma once

#include "ai/ai_api.h"
#include "kit/pageparts/refresh_in_place.h"
#include "platform/cells/cells.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tsy::kit {
class AsyncView;
class SectionCard;
class ToggleSwitch;
} // namespace tsy::kit

namespace tsy::ai {
class AiProviderCard;
class AiUsageCard;
} // namespace tsy::ai

namespace tsy::settings {

class AiSettingsTab : public QWidget, public kit::RefreshesInPlace {
    Q_OBJECT
public:
    explicit AiSettingsTab(cells::Container &container, QWidget *parent = nullptr);
    // Shown again after a while away: the lists and values it watches are read again.
    void refreshInPlace() override;

    kit::AsyncView *view() const { return view_; }
    kit::ToggleSwitch *masterSwitch() const;
    QPushButton *addButton() const;
    QList<ai::AiProviderCard *> providerCards() const;
    QLabel *noProviderLabel() const;
    // Null, or hidden, with fewer than two providers.
    kit::SectionCard *routingCard() const;
    QComboBox *routingBox(const QString &task) const;
    ai::AiUsageCard *usageCard() const;
    // True from a move until the order the engine then holds is shown.
    bool reordering() const { return reordering_; }

    // Moves the provider at `index` by `step` and sends the whole order.
    void moveAiProvider(int index, int step);
    void addProvider();
    void editProvider(const ai::AiProviderRecord &provider);
    void deleteProvider(const ai::AiProviderRecord &provider);

private:
    QWidget *build(const ai::AiSettingsRecord &settings, QWidget *parent);
    void applySettings(const ai::AiSettingsRecord &settings);
    void providersChanged(const cells::AsyncValue<kit::ItemReads<ai::AiProviderRecord>> &value);
    void showProviders();
    void showRouting();
    void endReorder();

    cells::Container &container_;
    kit::AsyncView *view_ = nullptr;
    std::optional<ai::AiSettingsRecord> settings_;
    std::vector<ai::AiProviderRecord> providers_; // the last list fetched; empty before the first
    kit::ItemReads<ai::AiProviderRecord> providerEntries_; // the same, with the providers that could not be read
    bool providersFetched_ = false;
    std::exception_ptr providersFailure_; // a failed read before any list came
    bool reordering_ = false;
    QPointer<kit::ToggleSwitch> master_;
    QPointer<QPushButton> add_;
    QPointer<QWidget> providerList_;
    QPointer<QLabel> noProvider_;
    QPointer<kit::SectionCard> routing_;
    QPointer<QWidget> routingRows_;
    QList<QPointer<QComboBox>> routingBoxes_;
    QPointer<ai::AiUsageCard> usage_;
};

} // namespace tsy::settings
