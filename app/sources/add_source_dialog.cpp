/*
 * Builds a modal form that asks for a page address and an optional name, with a dismiss and a
 * confirm button below. The constructor lays out the widgets, and one language callback supplies
 * the window title, heading, intro and button texts. No request is sent from here: the dialog only
 * holds what was typed for its caller to read.
 */
#include "sources/add_source_dialog.h"

#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tsy::sources {

AddSourceDialog::AddSourceDialog(QWidget *parent) : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("addSourceDialog"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column, kit::layout::Gap::section);
    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall, &kit::ColorScheme::onSurface, this);
    kit::markHeading(title);
    column->addWidget(title);

    auto *content = new QWidget(this);
    content->setFixedWidth(480);
    intro_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant, content);
    intro_->setWordWrap(true);
    url_ = new kit::TextField([] { return QStringLiteral("URL"); }, content);
    url_->setObjectName(QStringLiteral("sourceUrl"));
    url_->lineEdit()->setPlaceholderText(QStringLiteral("https://…"));
    name_ = new kit::TextField([] { return text::tx("Nom (facultatif)", "Name (optional)"); }, content);
    name_->setObjectName(QStringLiteral("sourceName"));
    using namespace kit::layout;
    Column{intro_, url_, name_}.spacing(Gap::field).attachTo(content);
    column->addWidget(content);

    const auto buttons = kit::dialogButtons(this);
    cancel_ = buttons.dismiss;
    add_ = buttons.confirm;
    column->addLayout(buttons.row);

    // The heading and the intro are created empty and get their texts only here. The two fields
    // are left out because each was given a function that returns its own label. `title` is
    // captured because no member points to it.
    text::onLanguageChanged(this, [this, title] {
        const QString heading = text::tx("Ajouter une source", "Add a source");
        setWindowTitle(heading);
        title->setText(heading);
        intro_->setText(text::tx("Indiquez l'adresse d'une page publique. Tessaryn détecte un flux RSS/Atom et respecte robots.txt.",
                                 "Enter the address of a public page. Tessaryn detects an RSS/Atom feed and respects robots.txt."));
        cancel_->setText(text::tx("Annuler", "Cancel"));
        add_->setText(text::tx("Détecter et ajouter", "Detect and add"));
    });
}

void AddSourceDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on each show, so a dialog that is shown again also starts in the address field.
    url_->lineEdit()->setFocus(Qt::OtherFocusReason);
}

} // namespace tsy::sources
