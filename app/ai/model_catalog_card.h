// One model of the recommended catalogue: its name, family and chips (recommended, the memory
// it needs, no room on disk), then Already installed, Cancel or Download; its strengths, its
// licence, and the download's progress or outcome. The job is the page's latest knowledge of
// the download and is replaced in place, so the card keeps the focus while a download runs.
#pragma once

#include "ai/local_ai_api.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tsy::kit {
class Chip;
}

namespace tsy::ai {

class ModelCatalogCard : public QFrame {
    Q_OBJECT
public:
    ModelCatalogCard(CatalogModel entry, std::optional<ModelJob> job, bool runtimeRunning, std::function<void()> onDownload,
                     std::function<void(const ModelJob &)> onCancel, QWidget *parent = nullptr);

    const CatalogModel &entry() const { return entry_; }
    void setJob(std::optional<ModelJob> job);

    QLabel *nameLabel() const { return name_; }
    kit::Chip *recommendedChip() const { return recommended_; } // null unless recommended
    kit::Chip *ramChip() const { return ram_; }                 // null when it fits
    kit::Chip *diskChip() const { return disk_; }               // null when it fits
    kit::Chip *installedChip() const { return installed_; }     // null unless installed
    QPushButton *downloadButton() const { return download_; }   // null when installed
    QPushButton *cancelButton() const { return cancel_; }       // null when installed
    QProgressBar *progressBar() const { return bar_; }
    QLabel *progressLabel() const { return progress_; }
    QLabel *failedLabel() const { return failed_; }
    QLabel *cancelledLabel() const { return cancelled_; }

private:
    void applyTexts();
    void applyJob();

    CatalogModel entry_;
    std::optional<ModelJob> job_;
    bool runtimeRunning_;
    std::function<void()> onDownload_;
    std::function<void(const ModelJob &)> onCancel_;
    QLabel *name_;
    QLabel *family_;
    kit::Chip *recommended_ = nullptr;
    kit::Chip *ram_ = nullptr;
    kit::Chip *disk_ = nullptr;
    kit::Chip *installed_ = nullptr;
    QPushButton *download_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QLabel *strengths_;
    QLabel *licence_;
    QProgressBar *bar_;
    QLabel *progress_;
    QLabel *failed_;
    QLabel *cancelled_;
};

// "Download (4.7 GB)"; "Download" without a size.
QString modelDownloadLabel(const text::AppLocalizations &l, const CatalogModel &entry);

} // namespace tsy::ai
