// The draft editor: a dialog that loads one generated document, shows the engine's warnings
// on its latest version, lets the user edit the text, save it as a new version and export
// the last saved version as DOCX, PDF or Markdown. Closing it (Close, Escape, the window's
// close) with unsaved text asks first. Text not saved as a version is kept in
// kit::UnsentTexts while the program runs: the editor of the same draft puts it back over
// the loaded version (with a notice and Discard) until a save or a discard forgets it.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "platform/cells/cells.h"
#include "kit/pageparts/states.h"
#include "tracking/drafts_api.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace tsy::kit {
class RestoredTextNotice;
class UnsentTexts;
struct UnsentKey;
} // namespace tsy::kit

namespace tsy::tracking {

class GeneratedDocumentEditor : public kit::Dialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 900;
    static constexpr int kMaxHeight = 760;

    GeneratedDocumentEditor(cells::Container &container, QString documentId, QWidget *parent);

    enum class Shown { loading, error, document };
    Shown shown() const { return shown_; }
    const std::optional<GeneratedDocument> &document() const { return document_; }
    bool edited() const { return edited_; }

    QLabel *titleLabel() const { return title_; }
    QLabel *versionLabel() const { return version_; }
    QLabel *noticeLabel() const { return notice_; }
    // The warnings of the latest version; hidden when it has none.
    QWidget *warningBox() const { return warnings_; }
    QStringList warningLines() const;
    QPlainTextEdit *field() const { return field_; }
    // In the order of draftExportFormats.
    QPushButton *exportButton(const QString &format) const;
    QPushButton *closeButton() const { return close_; }
    QPushButton *saveButton() const { return save_; }
    kit::ErrorState *errorState() const { return error_; }
    // Shown while the field holds text kept from an earlier opening.
    kit::RestoredTextNotice *restoredNotice() const { return restoredNotice_; }
    static constexpr const char *kUnsentDraftKind = "tracking.draft";

    // Close and Escape: at once when nothing is unsaved, else after the user agreed.
    void reject() override;

private:
    void load();
    void showDocument(const GeneratedDocument &document, bool replaceText);
    void showError(std::exception_ptr error);
    void updateButtons();
    void saveVersion();
    void exportAs(const QString &format);
    void applyTexts();
    kit::UnsentKey unsentKey() const;
    void discardRestoredText();

    cells::Container &container_;
    QString documentId_;
    Shown shown_ = Shown::loading;
    std::optional<GeneratedDocument> document_;
    bool edited_ = false;
    bool filling_ = false;    // the text is being put in by the editor, not typed
    bool busy_ = false;       // a save or an export runs
    bool asking_ = false;     // the close question is open
    QStackedLayout *pages_;
    QWidget *loadingPage_;
    QWidget *errorPage_;
    QVBoxLayout *errorColumn_;
    QPointer<kit::ErrorState> error_;
    QPushButton *errorClose_;
    QWidget *documentPage_;
    QLabel *title_;
    QLabel *version_;
    QLabel *notice_;
    QWidget *warnings_;
    QLabel *warningsHeading_;
    QVBoxLayout *warningLines_;
    QPlainTextEdit *field_;
    std::shared_ptr<kit::UnsentTexts> texts_;
    kit::RestoredTextNotice *restoredNotice_;
    std::vector<QPushButton *> exports_;
    QPushButton *close_;
    QPushButton *save_;
};

} // namespace tsy::tracking
