/*
 * Asks for the title, template, language and starting point of a new CV, and hands them back as
 * one value. The menus store ids as item data and get their labels separately, in a callback that
 * can run again when the language changes without touching the choices. askNewCv opens the dialog,
 * waits, reads the values while the widgets still exist and then deletes it.
 */
#include "cv/new_cv_dialog.h"

#include "cv/cv_api.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/a11y/accessibility.h"
#include "kit/widgets/segmented_choice.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace tsy::cv {

NewCvDialog::NewCvDialog(QWidget *parent) : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("NewCvDialog"));
    setModal(true);
    auto *heading = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(heading);
    title_ = new kit::TextField([] { return text::tx("Titre du CV", "CV title"); });
    title_->setObjectName(QStringLiteral("newCvTitle"));
    // Set once and not in the language callback, so a change of language cannot overwrite what the
    // user has typed.
    title_->lineEdit()->setText(text::tx("Mon CV", "My CV"));
    template_ = new QComboBox;
    template_->setObjectName(QStringLiteral("cvTemplateMenu"));
    for (const QString &id : cvTemplateIds())
        template_->addItem(QString(), id);
    language_ = new QComboBox;
    language_->setObjectName(QStringLiteral("cvLanguageMenu"));
    for (const QString &code : cvLanguageCodes())
        language_->addItem(QString(), code);
    // If the interface language is not in the menu, findData gives -1 and nothing is selected;
    // choice() then falls back to "fr".
    language_->setCurrentIndex(language_->findData(text::current().code()));
    source_ = new kit::SegmentedChoice(kit::SegmentedChoice::Mode::alwaysOne);
    // The labels are left empty here and set in the language callback by position, so the order
    // blank, profile must be the same in both places.
    source_->setOptions({{QStringLiteral("blank"), QString()}, {QStringLiteral("profile"), QString()}});
    source_->setValue(QStringLiteral("blank"));
    auto *templateLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
    templateLabel->setBuddy(template_);
    auto *languageLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
    languageLabel->setBuddy(language_);

    auto *content = new QWidget;
    content->setFixedWidth(480);
    using namespace kit::layout;
    Column{title_, Column{templateLabel, template_}.spacing(Gap::dense), Column{languageLabel, language_}.spacing(Gap::dense),
           source_}
        .spacing(Gap::field)
        .attachTo(content);
    const kit::DialogButtons buttons = kit::dialogButtons(this);
    continue_ = buttons.confirm;
    // The buttons are added outside the scroll area, so they stay in view when the fields scroll.
    auto *box = Column{heading, kit::scrollArea(content)}.spacing(Gap::section).attachTo(this);
    box->addLayout(buttons.row);
    kit::layout::forDialog(box, Gap::section);

    text::onLanguageChanged(this, [this, heading, templateLabel, languageLabel, dismiss = buttons.dismiss] {
        const auto l = text::current();
        setWindowTitle(text::tx("Nouveau CV", "New CV"));
        heading->setText(text::tx("Nouveau CV", "New CV"));
        templateLabel->setText(text::tx("Modèle", "Template"));
        languageLabel->setText(text::tx("Langue", "Language"));
        template_->setAccessibleName(templateLabel->text());
        language_->setAccessibleName(languageLabel->text());
        // Only the text changes; the item data and the selected index stay, so choice() gives the
        // same ids before and after.
        for (int i = 0; i < template_->count(); ++i)
            template_->setItemText(i, cvTemplateLabel(l, template_->itemData(i).toString()));
        for (int i = 0; i < language_->count(); ++i)
            language_->setItemText(i, cvLanguageLabel(l, language_->itemData(i).toString()));
        source_->setLabels({text::tx("CV vierge", "Blank CV"), text::tx("Depuis mon profil", "From my profile")});
        dismiss->setText(text::tx("Annuler", "Cancel"));
        continue_->setText(text::tx("Continuer", "Continue"));
    });
    // Runs once control is back in the event loop. With the line edit as context, the call is
    // dropped if the dialog is gone by then. Selecting everything lets the first key typed replace
    // the suggested title.
    QTimer::singleShot(0, title_->lineEdit(), [edit = title_->lineEdit()] {
        edit->setFocus();
        edit->selectAll();
    });
}

// Each menu and the source have a fallback, so those three are filled even with nothing selected.
// The title has none: "   " comes back as an empty string.
NewCvChoice NewCvDialog::choice() const
{
    const QString templateId = template_->currentData().toString();
    const QString language = language_->currentData().toString();
    return {title_->text().trimmed(), templateId.isEmpty() ? QStringLiteral("ats_classic") : templateId,
            language.isEmpty() ? QStringLiteral("fr") : language, source_->value().value_or(QStringLiteral("blank"))};
}

QCoro::Task<std::optional<NewCvChoice>> askNewCv(QWidget *parent)
{
    // A QPointer, because the parent may destroy the dialog during the wait. The result is then
    // empty whatever the code returned, and the delete below acts on null, which does nothing.
    QPointer<NewCvDialog> dialog = new NewCvDialog(parent);
    const int result = co_await async::openAndWait(dialog);
    std::optional<NewCvChoice> choice;
    if (dialog && result == QDialog::Accepted) {
        choice = dialog->choice();
        choice->typed = kit::typedTexts({dialog.data()});
    }
    delete dialog.data();
    co_return choice;
}

} // namespace tsy::cv
