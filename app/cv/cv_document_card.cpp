/*
 * Lays out one CV as a card of fixed height and turns clicks into the callbacks it was given. The
 * card keeps its own copy of the document and acts on nothing itself: opening, exporting and
 * deleting are left to whoever made it. Texts that depend on the language are passed as functions
 * or written in the language handler at the end of the constructor.
 */
#include "cv/cv_document_card.h"

#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "platform/text/text.h"

#include <QLabel>

namespace tsy::cv {

namespace {

// Both words are spelled alike in French and English, so no translation is looked up. 1 gives "1
// version" and 3 gives "3 versions".
QString versionsText(int versions)
{
    return versions == 1 ? QStringLiteral("1 version") : QStringLiteral("%1 versions").arg(versions);
}

} // namespace

// The three callbacks must be set: the click handlers call them without a check, and calling an
// empty std::function throws.
CvDocumentCard::CvDocumentCard(Args args, QWidget *parent) : QFrame(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("CvDocumentCard"));
    setProperty("tsyCard", true);
    setFixedHeight(190);
    setMaximumWidth(420);
    // Refers to the member, since the parameter has been moved from by now.
    const CvDocument &doc = args_.document;

    auto *language = kit::styledLabel(doc.language.toUpper(), &kit::TextStyles::labelSmall, &kit::ColorScheme::onSurfaceVariant);
    language->setObjectName(QStringLiteral("cvLanguageChip"));
    auto *versions = kit::styledLabel(versionsText(doc.versions), &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    versions->setObjectName(QStringLiteral("cvVersions"));
    // Made empty, as its date format depends on the language; the handler below writes it.
    auto *updated = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    updated->setObjectName(QStringLiteral("cvUpdated"));
    updated->setVisible(doc.updatedAt.has_value());
    auto *details = new QWidget;
    kit::layout::Column{versions, updated}.spacing(kit::layout::Gap::hairline).attachTo(details);

    // Activating the row and pressing the edit button end in the same onOpen.
    row_ = new kit::ListRow({.title = doc.title,
                             .onActivate = [this] { args_.onOpen(); },
                             .titleStyle = &kit::TextStyles::titleMedium,
                             .clamped = true,
                             .titleAside = language,
                             .body = details});
    edit_ = new kit::IconButton(kit::icons::edit, [] { return text::tx("Modifier", "Edit"); });
    pdf_ = new kit::IconButton(kit::icons::pictureAsPdf, [] { return text::tx("Exporter en PDF", "Export as PDF"); });
    docx_ = new kit::IconButton(kit::icons::description, [] { return text::tx("Exporter en DOCX", "Export as DOCX"); });
    delete_ = new kit::IconButton(kit::icons::remove, [] { return text::tx("Supprimer", "Delete"); });
    delete_->setObjectName(QStringLiteral("cvDelete"));
    delete_->setProperty("tsyTone", QStringLiteral("error"));
    connect(edit_, &QAbstractButton::clicked, this, [this] { args_.onOpen(); });
    connect(pdf_, &QAbstractButton::clicked, this, [this] { args_.onExport(QStringLiteral("pdf")); });
    connect(docx_, &QAbstractButton::clicked, this, [this] { args_.onExport(QStringLiteral("docx")); });
    connect(delete_, &QAbstractButton::clicked, this, [this] { args_.onDelete(); });

    using namespace kit::layout;
    // The first stretch pushes the buttons to the bottom of the fixed height, the second to the
    // right edge.
    Column{row_, Stretch{}, Row{Stretch{}, edit_, pdf_, docx_, delete_}.spacing(Gap::dense)}
        .spacing(Gap::item)
        .padding({16, 16, 16, 12})
        .attachTo(this);

    // The only place that writes the subtitle and the date, so a new text that depends on the
    // language belongs here too. It reads args_ again instead of holding on to the constructor's
    // local reference.
    text::onLanguageChanged(this, [this, updated] {
        const CvDocument &d = args_.document;
        row_->setSubtitle(text::tx("Modèle", "Template") + QStringLiteral(": ")
                          + cvTemplateLabel(text::current(), d.templateId));
        // A CV without a date leaves the label empty.
        if (d.updatedAt)
            updated->setText(kit::formatDateTime(text::current(), d.updatedAt));
    });
}

} // namespace tsy::cv
