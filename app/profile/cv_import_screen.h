// "/profile/cv", "Import a CV": a PDF, DOCX or TXT file read by the engine (with AI when the
// user asks and consents) into candidate profile items, each then accepted, corrected or
// rejected, and the kept ones added to the profile. The import, the switches and the busy
// state live with the page: leaving it forgets the import (the engine keeps it).
#pragma once

#include "platform/cells/cells.h"
#include "profile/cv_import_api.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;

namespace tsy::kit {
class BusyButton;
class EmptyState;
class PageScaffold;
class SectionCard;
class ToggleSwitch;
}

namespace tsy::profile {

class CvImportReviewList;

class CvImportScreen : public QWidget {
    Q_OBJECT
public:
    explicit CvImportScreen(cells::Container &container, QWidget *parent = nullptr);

    // Picks a file and sends it; the import comes back for review.
    void uploadCvImport();
    void decideCvImportItem(CvImportItem item, QString decision, std::optional<CvImportPayload> payload);
    void applyCvImport();
    void discardCvImport();

    const std::optional<CvImport> &currentImport() const { return import_; }
    bool busy() const { return busy_; }

    kit::PageScaffold *scaffold() const { return scaffold_; }
    kit::BusyButton *chooseButton() const { return choose_; }
    kit::EmptyState *fileChoice() const { return empty_; }
    // The row of the AI switch: shown only while AI is usable.
    QWidget *aiRow() const { return aiRow_; }
    kit::ToggleSwitch *aiSwitch() const { return useAi_; }
    kit::ToggleSwitch *keepSwitch() const { return keepFile_; }
    QPushButton *discardButton() const { return discard_; }
    QPushButton *applyButton() const { return apply_; }
    // Null while no import is shown.
    CvImportReviewList *reviewList() const;

private:
    void showImport(std::optional<CvImport> import);
    void refreshTexts();

    cells::Container &container_;
    std::optional<CvImport> import_;
    bool busy_ = false;
    bool aiUsable_ = false;

    kit::PageScaffold *scaffold_;
    kit::SectionCard *choiceCard_;
    kit::EmptyState *empty_;
    kit::BusyButton *choose_;
    QWidget *aiRow_;
    kit::ToggleSwitch *useAi_;
    kit::ToggleSwitch *keepFile_;
    QWidget *reviewHolder_;
    QPointer<CvImportReviewList> review_;
    QPushButton *discard_;
    QPushButton *apply_;
};

} // namespace tsy::profile
