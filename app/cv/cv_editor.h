// One CV open for editing: the working copy of its body lives here, not in the fields, so
// a rebuilt form or an engine restart keeps what was typed. Every change marks it dirty and
// restarts the autosave; one PUT is in flight at a time, and "Saved" is shown only when
// nothing changed since that PUT's body was built. A save that failed is sent again when
// the engine is ready again or the network is back, and "Unsaved changes" stays until one
// succeeds; screen readers hear each save's outcome. Edits the engine has not taken when the
// editor goes are left to CvPendingSaves, and quitting asks about them first.
#pragma once

#include "kit/pageparts/tabbed_page.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace tsy::cv {

struct CvDocument;
struct CvEditorCopy;
class CvEditForm;
class CvSaveLine;

enum class CvSaveState { saved, dirty, saving };
QString cvSaveStateLabel(CvSaveState state);

class CvEditor : public QWidget {
    Q_OBJECT
public:
    CvEditor(cells::Container &container, QString documentId, std::function<void()> onClose,
             std::function<void(QString)> onOpen, QWidget *parent = nullptr);
    ~CvEditor() override;

    // The pause after the last change before the autosave; tests shorten it.
    static void setAutosaveDelay(std::chrono::milliseconds delay);

    const QString &documentId() const { return documentId_; }
    CvSaveState saveState() const { return state_; }
    int revision() const { return revision_; }
    QLabel *saveStateLabel() const { return stateLabel_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *pdfButton() const { return pdf_; }
    QPushButton *docxButton() const { return docx_; }
    QString pageTitle() const;
    // The Edit tab's content once made; made anew by a reload. Its entries get their
    // fields as they come into view (CvEditForm).
    QWidget *editContent() const;
    CvEditForm *editForm() const;
    // The five tabs (Edit, Preview, Quality & ATS, Version history, Tailor); null until
    // the document is read.
    kit::TabbedPage *tabs() const { return tabs_; }

    void scheduleCvAutosave(bool structural = false);
    QCoro::Task<bool> saveCvDocument();
    void reloadCvDocument();
    // Runs `restore` (the engine's restore of a version) after any save on its way, with the
    // autosave held meanwhile, then reloads the document, dropping unsaved edits. When the
    // call fails the working copy stays and the autosave resumes; the failure is rethrown.
    QCoro::Task<> restoreThrough(std::function<QCoro::Task<>()> restore);
    void exportCvDocument(QString format);
    void back();

protected:
    // Hidden by the application (its page left, and kept a while): the edits not sent yet
    // go now, as they would when the editor closes.
    void hideEvent(QHideEvent *event) override;

private:
    void load(const CvDocument &document);
    void setState(CvSaveState state);
    // Whether the engine has not taken everything typed (a save failed or on its way).
    bool holdsUnsent() const;
    void retryFailedSave();
    void rebuildEdit();
    CvEditForm *makeEditForm();
    void refreshTitle();
    QWidget *buildTab(int index);
    QCoro::Task<> waitForSaveLine();

    cells::Container &container_;
    QString documentId_;
    std::function<void()> onClose_;
    std::function<void(QString)> onOpen_;
    std::unique_ptr<CvEditorCopy> copy_;
    int revision_ = 0;
    CvSaveState state_ = CvSaveState::saved;
    quint64 changes_ = 0;    // every change counts; a save is complete when none came since its body
    std::shared_ptr<CvSaveLine> line_;
    bool held_ = false;      // a restore runs, or the edits were dropped: no save may start
    bool saveFailed_ = false; // the last save failed: sent again when the engine is back
    bool engineUsable_ = false;
    bool online_ = true;
    int generation_ = 0;     // raised by a reload: an older save's answer changes nothing
    QTimer autosave_;
    QLabel *stateLabel_;
    QPushButton *back_;
    QPushButton *pdf_;
    QPushButton *docx_;
    QPushButton *save_;
    QWidget *page_ = nullptr;
    QPointer<QScrollArea> editScroll_;
    QPointer<kit::TabbedPage> tabs_;
    QPointer<CvEditForm> form_;
};

} // namespace tsy::cv
