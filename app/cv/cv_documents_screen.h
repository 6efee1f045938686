// "/cv", "My CV & Documents": the user's CVs as cards, with creating one (blank, from the
// profile, or from a PDF, DOCX or TXT file), exporting, deleting and opening one.
#pragma once

#include "cv/cv_api.h"
#include "cv/cv_editor.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QStackedLayout;

namespace tsy::cv {

struct CvDocument;

class CvDocumentsScreen : public QWidget {
    Q_OBJECT
public:
    explicit CvDocumentsScreen(cells::Container &container, QWidget *parent = nullptr);

    // The CV the page has open; nothing while the list is shown.
    const std::optional<QString> &openDocumentId() const { return openId_; }
    QPushButton *newButton() const { return new_; }
    QPushButton *importButton() const { return import_; }
    // The editor of the open CV, shown in place of the list; null while the list is shown.
    CvEditor *editor() const { return editor_; }

    void createCvDocument();
    void importCvFile();
    void deleteCvDocument(CvDocument document);
    void exportCvDocument(CvDocument document, QString format);

Q_SIGNALS:
    void documentOpened(const QString &id);

private:
    void open(const QString &id);
    void closeEditor();
    QWidget *buildList(const CvDocuments &documents);

    cells::Container &container_;
    QPushButton *new_;
    QPushButton *import_;
    std::optional<QString> openId_;
    QStackedLayout *stack_;
    QWidget *list_;
    QPointer<CvEditor> editor_;
};

} // namespace tsy::cv
