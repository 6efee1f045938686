/*
 * Builds a dialog that lists the keyboard shortcuts, one row per entry of shortcutHelpRows, and
 * shows it from a coroutine that ends once the dialog is done. The constructor lays out the key
 * chips and empty description labels; the language callback then supplies the title, the
 * descriptions and the button's text. The coroutine owns the dialog's end, as closing it only
 * accepts it.
 */
#include "shell/frame/shortcuts_help_dialog.h"
#include "kit/widgets/buttons.h"
#include "kit/theme/styled.h"

#include "shell/frame/frame_painting.h"
#include "shell/frame/sidebar_destinations.h"
#include "connection/connectivity_chip.h"
#include "connection/connection_required_dialog.h"
#include "connection/connection_status_dialog.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/dialogs/dialogs.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/key_chip.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "shell/palette/command_palette.h"
#include "shell/router/routes.h"
#include "kit/settings/settings.h"
#include "kit/theme/theme.h"
#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tsy::shell {

ShortcutsHelpDialog::ShortcutsHelpDialog(QWidget *parent) : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("shortcutsHelp"));
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    kit::layout::forDialog(layout, kit::layout::Gap::field);
    auto *title = new QLabel(this);
    title->setFont(kit::textStylesOf().titleLarge);
    kit::markHeading(title);
    layout->addWidget(title);
    kit::layout::Grid grid;
    const auto rows = shortcutHelpRows(text::current());
    std::vector<QLabel *> descriptions;
    for (const auto &row : rows) {
        auto *chip = new kit::KeyChip(row.keys, this);
        auto *description = new QLabel(this);
        description->setWordWrap(true);
        grid.row({kit::layout::Align{chip, Qt::AlignLeft | Qt::AlignVCenter}, description});
        descriptions.push_back(description);
    }
    // The key column is at least 150 pixels wide and the descriptions stretch over what remains of
    // the fixed 420, wrapping where needed.
    layout->addLayout(grid.spacing(12, 10).minimumWidth(0, 150).stretch(1).build());
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = kit::makeButton(kit::ButtonWeight::text, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The labels are captured by value because this callback runs again after the constructor's
    // locals are gone.
    text::onLanguageChanged(this, [this, title, descriptions, close] {
        const auto rows = shortcutHelpRows(text::current());
        title->setText(text::tx("Raccourcis clavier", "Keyboard shortcuts"));
        setWindowTitle(title->text());
        // Labels and rows are matched by index alone, with no bounds check: shortcutHelpRows has
        // to give the same entries in the same order for every language. With a row fewer, the
        // last label would read past the end.
        for (std::size_t i = 0; i < descriptions.size(); ++i)
            descriptions[i]->setText(rows[i].description);
        close->setText(text::tx("Fermer", "Close"));
    });
}

QCoro::Task<> showShortcutsHelp(QWidget *context)
{
    // A null context gives a dialog without a parent. With one, the window owns the dialog and may
    // destroy it during the wait below; the QPointer then turns null and the cleanup is skipped
    // instead of touching a deleted object.
    QPointer<ShortcutsHelpDialog> dialog = new ShortcutsHelpDialog(context ? context->window() : nullptr);
    auto shown = async::openAndWait(dialog);
    co_await shown;
    if (dialog)
        dialog->deleteLater();
}

} // namespace tsy::shell
