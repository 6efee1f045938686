/*
 * Builds two modal dialogs that collect a choice about a workspace and hand it back to the caller;
 * neither sends a request itself. Both lay out their widgets in the constructor and keep the pick
 * in chosen_, which stays unset until something is chosen. In the first, picking a template sets
 * chosen_ and may fill the name field, while a language callback supplies the wording. In the
 * second, activating a row stores its id and closes the dialog at once, and the wording is fixed
 * at construction.
 */
#include "workspaces/workspace_dialogs.h"

#include "kit/format/action_text.h"
#include "kit/a11y/accessibility.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "organisations/organisations_api.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tsy::workspaces {

NewWorkspaceDialog::NewWorkspaceDialog(const kit::ItemReads<WorkspaceTemplate> &templates, QWidget *parent)
    : kit::Dialog(parent), templates_(kit::readRecords(templates))
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("NewWorkspaceDialog"));
    setModal(true);
    auto *title = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    kit::markHeading(title);
    name_ = new kit::TextField([] { return text::tx("Nom de l'espace", "Workspace name"); });
    name_->setObjectName(QStringLiteral("workspaceNameField"));
    auto *templateLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
    template_ = new QComboBox;
    template_->setObjectName(QStringLiteral("workspaceTemplate"));
    templateLabel->setBuddy(template_);
    // Entry 0 is the blank choice, and templates_[i] sits at entry i + 1; the language callback
    // and chooseTemplate both count on this. With two readable templates and one unreadable, the
    // entries are 0 blank, 1 and 2 templates, 3 unreadable.
    template_->addItem(QString());
    for (const WorkspaceTemplate &t : templates_)
        template_->addItem(QString(), t.code);
    // Templates that could not be read come last, so the others keep their places.
    for (std::size_t i = 0; i < kit::unreadableCount(templates); ++i)
        kit::addUnreadableEntry(template_);
    auto *body = new QWidget;
    Column{name_, Column{templateLabel, template_}.spacing(Gap::dense)}.spacing(Gap::item).attachTo(body);
    body->setMaximumWidth(460);
    body->setMinimumWidth(360);
    const auto buttons = kit::dialogButtons(this);
    cancel_ = buttons.dismiss;
    save_ = buttons.confirm;
    auto *box = Column{title, body}.attachTo(this);
    box->addLayout(buttons.row);
    forDialog(box, Gap::section);
    // The dialog keeps to its size hint, so it resizes itself when a change of language makes the
    // texts longer or shorter, and the user cannot resize it.
    box->setSizeConstraint(QLayout::SetFixedSize);
    // activated reports the user's own pick and is not emitted by setCurrentIndex, so
    // chooseTemplate can move the box without being called a second time.
    connect(template_, &QComboBox::activated, this, &NewWorkspaceDialog::chooseTemplate);
    connect(name_->lineEdit(), &QLineEdit::returnPressed, this, &QDialog::accept);
    // The title, the template label and the template entries were created without text and get
    // their wording here. The content of the name field is left alone, so a name filled from a
    // template stays in the language it was filled in.
    text::onLanguageChanged(this, [this, title, templateLabel] {
        const text::AppLocalizations l = text::current();
        setWindowTitle(l.pick("Nouvel espace", "New workspace"));
        title->setText(l.pick("Nouvel espace", "New workspace"));
        templateLabel->setText(l.pick("Modèle", "Template"));
        template_->setAccessibleName(l.pick("Modèle", "Template"));
        template_->setItemText(0, l.pick("Vide", "Blank"));
        for (std::size_t i = 0; i < templates_.size(); ++i)
            template_->setItemText(int(i) + 1, kit::entryText(templateName(l, templates_[i])));
        save_->setText(l.pick("Enregistrer", "Save"));
    });
    // Focus waits for the next turn of the event loop, after construction has finished. With the
    // field as context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, name_, [edit = name_->lineEdit()] { edit->setFocus(); });
}

void NewWorkspaceDialog::chooseTemplate(int index)
{
    // After a pick by the user the box already stands at this index; a direct call from code has
    // to move it.
    if (template_->currentIndex() != index)
        template_->setCurrentIndex(index);
    // Going back to blank clears the code but keeps the name, even one that came from a template.
    if (index <= 0) {
        chosen_.reset();
        return;
    }
    chosen_ = template_->itemData(index).toString();
    // Only a completely empty name takes the template's: spaces are the user's.
    if (name_->lineEdit()->text().isEmpty()) {
        // A name filled here counts as typed text from then on: picking a second template changes
        // chosen_ but leaves the first template's name in the field.
        const auto it = std::find_if(templates_.begin(), templates_.end(), [&](const auto &t) { return t.code == *chosen_; });
        if (it != templates_.end())
            name_->lineEdit()->setText(templateName(text::current(), *it));
    }
}

// A name made of spaces alone comes back empty here, although chooseTemplate treats that field as
// filled.
QString NewWorkspaceDialog::name() const { return name_->text().trimmed(); }

std::optional<QString> NewWorkspaceDialog::templateCode() const { return chosen_; }

ShareWorkspaceDialog::ShareWorkspaceDialog(const kit::ItemReads<organisations::Organisation> &organisations,
                                           std::optional<QString> current, QWidget *parent)
    : kit::Dialog(parent)
{
    using namespace kit::layout;
    setObjectName(QStringLiteral("ShareWorkspaceDialog"));
    setModal(true);
    const text::AppLocalizations l = text::current();
    const QString heading = l.pick("Partager avec une organisation", "Share with an organisation");
    setWindowTitle(heading);
    auto *title = kit::styledLabel(heading, &kit::TextStyles::headlineSmall);
    kit::markHeading(title);
    auto *list = new QWidget;
    auto *column = Column{}.spacing(Gap::dense).attachTo(list);
    // Makes the handler for one row. The id is captured by value because the handler runs long
    // after the loop has ended, and chosen_ is set before accept() so that code reacting to the
    // acceptance already finds it.
    const auto choose = [this](QString id) {
        return [this, id] {
            chosen_ = id;
            accept();
        };
    };
    kit::eachRow(column, organisations, [&](const organisations::Organisation &o, int) {
        // An unset current compares unequal to any id, so a personal workspace shows no check
        // mark.
        auto *row = new kit::ListRow({.leading = new kit::IconGlyph(o.id == current ? kit::icons::check : kit::icons::groupWork, 22),
                                      .title = o.name,
                                      .subtitle = organisations::roleLabel(l, o.role),
                                      .onActivate = choose(o.id),
                                      .padding = {12, 8, 12, 8}});
        row->setObjectName(QStringLiteral("shareChoice"));
        rows_.push_back(row);
        column->addWidget(row);
    });
    // Offered while the workspace is shared. Its empty id is still a set value, which keeps "stop
    // sharing" distinct from a dismissed dialog, where chosen_ has no value.
    if (current) {
        auto *row = new kit::ListRow({.leading = new kit::IconGlyph(kit::icons::block, 22),
                                      .title = l.pick("Ne plus partager (personnel)", "Stop sharing (personal)"),
                                      .onActivate = choose(QString()),
                                      .padding = {12, 8, 12, 8}});
        row->setObjectName(QStringLiteral("stopSharing"));
        rows_.push_back(row);
        column->addWidget(row);
    }
    list->setMinimumWidth(360);
    list->setMaximumWidth(460);
    auto *cancel = kit::makeButton(kit::ButtonWeight::text);
    cancel->setText(l.pick("Annuler", "Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *box = Column{title, list, Row{Stretch{}, cancel}}.attachTo(this);
    forDialog(box, Gap::section);
    box->setSizeConstraint(QLayout::SetFixedSize);
    // The list can be empty, for example with no organisations and a personal workspace, and
    // front() on an empty vector is undefined.
    if (!rows_.empty())
        QTimer::singleShot(0, rows_.front(), [row = rows_.front()] { row->setFocus(); });
}

} // namespace tsy::workspaces
