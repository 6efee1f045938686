/*
 * Offers one button per workspace; a click stores that workspace's id and accepts the dialog,
 * after which the caller reads chosenId().
 */
#include "opportunities/workspace_picker_dialog.h"

#include "kit/format/action_text.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::opportunities {

WorkspacePickerDialog::WorkspacePickerDialog(std::vector<WorkspaceChoice> workspaces, QWidget *parent)
    : kit::Dialog(parent), workspaces_(std::move(workspaces))
{
    setModal(true);
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column, kit::layout::Gap::item);
    auto *title = kit::styledLabel(QString(), &kit::TextStyles::titleLarge, &kit::ColorScheme::onSurface, this);
    kit::markHeading(title);
    column->addWidget(title);
    for (const auto &workspace : workspaces_) {
        auto *option = kit::makeButton(kit::ButtonWeight::text, this);
        option->setText(kit::actionText(workspace.name));
        option->setAccessibleName(workspace.name);
        // QDialog makes its push buttons auto-default, so without this Enter could choose a
        // workspace unintentionally.
        option->setAutoDefault(false);
        // Copied for the click handler. A workspace without an id gives an empty string, which
        // still counts as a choice, unlike the unset value left by dismissing the dialog.
        const QString id = workspace.id.value_or(QString());
        connect(option, &QPushButton::clicked, this, [this, id] {
            // Stored before accept(), so the id is there once the dialog reports its end.
            chosen_ = id;
            accept();
        });
        column->addWidget(option);
        options_ << option;
    }
    text::onLanguageChanged(this, [this, title] {
        const QString t = text::tx("Ajouter à un espace", "Add to a workspace");
        title->setText(t);
        setWindowTitle(t);
    });
}

} // namespace tsy::opportunities
