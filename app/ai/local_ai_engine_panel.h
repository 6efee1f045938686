// The local model runtime as the engine reports it: its state, the computer's memory and free
// disk, the installed models with the one in use, and the recommended catalogue with each
// model's download. Running downloads are asked for on a timer (one second unless told) for
// as long as the panel lives; a download that ends says so once and the status is read again.
#pragma once

#include "ai/local_ai_api.h"
#include "kit/pageparts/frames.h"
#include "platform/cells/cells.h"

#include <QList>
#include <QPointer>

#include <chrono>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QRadioButton;

namespace tsy::kit {
class AsyncView;
class IconButton;
} // namespace tsy::kit

namespace tsy::ai {

class ModelCatalogCard;
class ModelJobs;
class LocalRuntimeStatusCard;

class LocalAiEnginePanel : public kit::SectionCard {
    Q_OBJECT
public:
    explicit LocalAiEnginePanel(cells::Container &container, std::chrono::milliseconds pollInterval = std::chrono::seconds(1),
                                QWidget *parent = nullptr);

    ModelJobs *modelJobs() const { return jobs_; }
    kit::AsyncView *view() const { return view_; }
    kit::IconButton *refreshButton() const { return refresh_; }
    LocalRuntimeStatusCard *runtimeCard() const;
    QList<ModelCatalogCard *> catalogCards() const;
    ModelCatalogCard *catalogCard(const QString &name) const;
    QRadioButton *modelRadio(const QString &name) const;
    kit::IconButton *deleteButton(const QString &name) const;

    void selectLocalModel(std::optional<QString> name);
    void deleteLocalModel(QString name);
    void pullLocalModel(CatalogModel entry);
    void cancelModelJob(ModelJob job);

private:
    QWidget *build(const LocalAiStatus &status, QWidget *parent);
    void showSelected();

    cells::Container &container_;
    ModelJobs *jobs_;
    kit::IconButton *refresh_;
    kit::AsyncView *view_;
    std::optional<LocalAiStatus> status_;
    QPointer<QButtonGroup> radios_;
};

} // namespace tsy::ai
