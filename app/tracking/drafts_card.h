// The card of the tracking sheet that lists the drafts the engine wrote for the saved
// opportunity and creates new ones, from the built-in template or with AI: a row per draft
// opens the draft editor; the list is fetched again after a creation and after the editor
// closes.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "platform/cells/cells.h"
#include "tracking/drafts_api.h"

#include <QDialog>
#include <QFrame>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tsy::kit {
class SectionCard;
class ErrorState;
class CompactRow;
}

namespace tsy::tracking {

// Which way a draft is written: closes with the built-in template (false) or AI (true);
// Escape or closing gives no answer.
class DraftSourceDialog : public kit::Dialog {
    Q_OBJECT
public:
    DraftSourceDialog(const QString &docTypeLabel, QWidget *parent);
    QPushButton *templateButton() const { return template_; }
    QPushButton *aiButton() const { return ai_; }
    // The answer once finished; none when dismissed.
    std::optional<bool> choice() const { return choice_; }

private:
    QPushButton *template_;
    QPushButton *ai_;
    std::optional<bool> choice_;
};

class GeneratedDraftsCard : public QFrame {
    Q_OBJECT
public:
    GeneratedDraftsCard(cells::Container &container, QWidget *sheet, QString savedId, QWidget *parent = nullptr);

    kit::SectionCard *card() const { return card_; }
    QToolButton *createButton() const { return create_; }
    QMenu *createMenu() const { return menu_; }
    // The shown rows, in order (none while the empty text or the error shows).
    const std::vector<kit::CompactRow *> &rows() const { return rows_; }
    QLabel *emptyLabel() const { return empty_; }
    kit::ErrorState *errorState() const { return error_; }
    // The editor now open, if any.
    QDialog *openEditor() const { return editor_; }

    // The menu's steps for one type, also for tests.
    void createGeneratedDraft(const QString &docType);

Q_SIGNALS:
    // The AI-usable cell gave a settled value (data or error).
    void aiUsableSettled();

private:
    void render(const cells::AsyncValue<kit::ItemReads<GeneratedDraft>> &value);
    void clearBody();
    // `opener` has the focus back when the editor closes (by default what has it now, when
    // inside the card).
    void openDraft(QString documentId, QWidget *opener = nullptr);
    QCoro::Task<bool> awaitAiUsable();
    void applyTexts();

    cells::Container &container_;
    QWidget *sheet_;
    QString savedId_;
    QString language_;
    kit::SectionCard *card_;
    QToolButton *create_;
    QMenu *menu_;
    QVBoxLayout *body_;
    QLabel *empty_ = nullptr;
    kit::ErrorState *error_ = nullptr;
    std::vector<kit::CompactRow *> rows_;
    std::vector<GeneratedDraft> drafts_;
    cells::AsyncValue<bool> aiUsable_;
    QDialog *editor_ = nullptr;
};

} // namespace tsy::tracking
