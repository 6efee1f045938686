// One CV of the list: its title and language, template, versions and last change, and the
// buttons to edit, export as PDF or DOCX, and delete it. The whole card opens the CV.
#pragma once

#include "cv/cv_api.h"

#include <QFrame>

#include <functional>

namespace tsy::kit {
class IconButton;
class ListRow;
} // namespace tsy::kit

namespace tsy::cv {

class CvDocumentCard : public QFrame {
    Q_OBJECT
public:
    struct Args {
        CvDocument document;
        std::function<void()> onOpen;
        std::function<void(QString format)> onExport; // "pdf" or "docx"
        std::function<void()> onDelete;
    };
    explicit CvDocumentCard(Args args, QWidget *parent = nullptr);

    const CvDocument &document() const { return args_.document; }
    kit::ListRow *row() const { return row_; }
    kit::IconButton *editButton() const { return edit_; }
    kit::IconButton *pdfButton() const { return pdf_; }
    kit::IconButton *docxButton() const { return docx_; }
    kit::IconButton *deleteButton() const { return delete_; }

private:
    Args args_;
    kit::ListRow *row_;
    kit::IconButton *edit_;
    kit::IconButton *pdf_;
    kit::IconButton *docx_;
    kit::IconButton *delete_;
};

} // namespace tsy::cv
