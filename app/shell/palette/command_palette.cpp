/*
 * Covers the window with a dimmed overlay, filters the commands as the user types and runs the one
 * chosen. Each text change makes rebuild() refill matches_ and create one row per match, so a
 * match and its row share the same index. The arrow keys, caught in the event filter, move
 * selectedIndex_; Enter or a click goes through choose(), which stores the command and accepts the
 * dialog. showCommandPalette waits for that, then runs the action outside the dialog.
 */
#include "shell/palette/command_palette.h"

#include "kit/a11y/accessibility.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/pageparts/key_chip.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "kit/theme/spacing.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::shell {

namespace {

// Upper limits of the panel; placePanel shrinks it further in a small window.
constexpr int kMaxWidth = 600;
constexpr int kMaxHeight = 460;

// One row of the list; a click chooses it.
class PaletteRow : public QFrame {
public:
    PaletteRow(const PaletteCommand &command, std::function<void()> onClick, QWidget *parent)
        : QFrame(parent), onClick_(std::move(onClick))
    {
        setObjectName(QStringLiteral("paletteRow"));
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->setSpacing(kit::Spacing::field);
        icon_ = new kit::IconGlyph(command.icon, 20, &kit::ColorScheme::onSurfaceVariant, this);
        title_ = text::plainLabel(command.title, this);
        // Ignoring the title's width hint lets a long title be cut by the row instead of forcing
        // the row wider.
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(icon_);
        layout->addWidget(title_, 1);
        if (!command.shortcut.isEmpty())
            layout->addWidget(new kit::KeyChip(command.shortcut, this));
        // A row of the results list; the shortcut is no part of its name.
        kit::a11y::setKind(this, kit::a11y::Kind::listItem);
        // Gives assistive technology the same callback as a mouse click.
        kit::a11y::setPressAction(this, onClick_);
        setAccessibleName(command.title);
        setAccessibleDescription(command.shortcut);
    }

    // Writes the theme colours into style sheets, so it has to run again after a theme change as
    // well as when the selection moves; updateHighlight serves both.
    void setHighlighted(bool on)
    {
        kit::a11y::setSelected(this, on);
        // The selection colours of the theme: a tonal fill would vanish on the panel.
        const auto &c = kit::currentTheme().scheme;
        setStyleSheet(QStringLiteral("QFrame#paletteRow { background: %1; border-radius: 10px; }")
                          .arg(on ? kit::cssColor(c.primary) : QStringLiteral("transparent")));
        const QColor fg = on ? c.onPrimary : c.onSurface;
        icon_->setRole(on ? &kit::ColorScheme::onPrimary : &kit::ColorScheme::onSurfaceVariant);
        title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kit::cssColor(fg)));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release inside the row, so dragging off it before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
    }

private:
    std::function<void()> onClick_;
    kit::IconGlyph *icon_;
    QLabel *title_;
};

} // namespace

CommandPalette::CommandPalette(std::vector<PaletteCommand> commands, QWidget *window)
    : kit::Dialog(window), commands_(std::move(commands))
{
    // A child overlay over the whole window rather than a window of its own: the barrier
    // dims the frame behind it on every platform.
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("commandPalette"));
    // A child widget does not follow its parent's size by itself; eventFilter copies each resize
    // of the window.
    if (window)
        window->installEventFilter(this);

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("palettePanel"));
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(kit::Spacing::item);

    field_ = new QLineEdit(panel_);
    field_->setObjectName(QStringLiteral("paletteField"));
    field_->setClearButtonEnabled(false);
    field_->setMinimumHeight(44);
    // Lets eventFilter take Up and Down before the field handles them, while the focus stays in
    // the field.
    field_->installEventFilter(this);
    auto *searchAction = new QAction(field_);
    field_->addAction(searchAction, QLineEdit::LeadingPosition);
    kit::a11y::showOnlyIcon(field_, searchAction);
    // The search glyph only decorates the field, which has a name of its own.
    for (auto *button : field_->findChildren<QToolButton *>()) {
        if (button->defaultAction() == searchAction)
            kit::a11y::setKind(button, kit::a11y::Kind::decoration);
    }
    layout->addWidget(field_);

    auto *divider = new QFrame(panel_);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    scroll_ = new QScrollArea(panel_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("paletteList"));
    kit::a11y::setKind(list_, kit::a11y::Kind::list);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(kit::Spacing::hairline);
    scroll_->setWidget(list_);
    layout->addWidget(scroll_, 1);

    empty_ = new QLabel(panel_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(64);
    layout->addWidget(empty_);

    // All texts are set in this callback, so an open palette follows a change of language.
    text::onLanguageChanged(this, [this] {
        field_->setPlaceholderText(text::tx("Tapez une commande ou une page…", "Type a command or a page…"));
        empty_->setText(text::tx("Aucune commande ne correspond.", "No matching command."));
        setAccessibleName(text::tx("Palette de commandes", "Command palette"));
        field_->setAccessibleName(text::tx("Rechercher une commande ou une page", "Search for a command or a page"));
        list_->setAccessibleName(text::tx("Commandes", "Commands"));
    });
    kit::onThemeChanged(this, [this, searchAction] {
        const auto &t = kit::currentTheme();
        panel_->setStyleSheet(QStringLiteral("QFrame#palettePanel { background: %1; border: 1px solid %2; border-radius: 16px; }"
                                             " QWidget#paletteList { background: transparent; }"
                                             " QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
                                             " QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px; }"
                                             " QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
                                             " QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                                  .arg(kit::cssColor(t.scheme.surfaceContainerHigh), kit::cssColor(t.scheme.outlineVariant)));
        field_->setFont(t.text.bodyLarge);
        field_->setStyleSheet(QStringLiteral("QLineEdit#paletteField { border: none; background: transparent; padding: 10px 6px; }"));
        searchAction->setIcon(kit::glyphIcon(kit::icons::search, 22, t.scheme.onSurfaceVariant));
        empty_->setStyleSheet(QStringLiteral("color: %1;").arg(kit::cssColor(t.scheme.onSurfaceVariant)));
        // The rows hold colours of the old theme until they are highlighted again. With no matches
        // yet, this does nothing.
        updateHighlight();
    });

    connect(field_, &QLineEdit::textChanged, this, [this] {
        // Reset before rebuild(), which highlights a row by this index: a new query starts at its
        // first match.
        selectedIndex_ = 0;
        rebuild();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        // With nothing to choose, Enter leaves the palette open.
        if (!matches_.empty())
            choose(highlighted());
    });
    // The field is still empty, and an empty query matches every command, so the palette opens
    // with the full list.
    rebuild();
    if (window)
        setGeometry(window->rect());
}

// The stored index is brought into the range of the current matches. The empty case is handled
// apart because std::clamp must not get an upper bound of -1; the 0 it returns then is not a
// usable index, and choose() turns it away.
int CommandPalette::highlighted() const
{
    if (matches_.empty())
        return 0;
    return std::clamp(selectedIndex_, 0, int(matches_.size()) - 1);
}

// Null for an index out of range, and also for the stretch item after the last row, which has no
// widget.
QWidget *CommandPalette::rowAt(int index) const
{
    auto *item = rows_->itemAt(index);
    return item ? item->widget() : nullptr;
}

void CommandPalette::rebuild()
{
    matches_ = matchingCommands(field_->text(), commands_);
    // takeAt() passes the layout item to the caller but does not touch its widget, so both are
    // deleted. Immediate deletion works because rebuild() runs from the constructor and from text
    // changes, not from a row's own click handler.
    while (auto *item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The captured index points into matches_ and stays right because matches_ and the rows are
    // replaced together.
    for (int i = 0; i < int(matches_.size()); ++i)
        rows_->addWidget(new PaletteRow(matches_[i], [this, i] { choose(i); }, list_));
    // Takes up the spare height, so that a few rows stay at the top.
    rows_->addStretch(1);
    scroll_->setVisible(!matches_.empty());
    empty_->setVisible(matches_.empty());
    updateHighlight();
    // Last, because the panel's height depends on the new rows.
    placePanel();
}

void CommandPalette::updateHighlight()
{
    const int current = highlighted();
    for (int i = 0; i < int(matches_.size()); ++i) {
        // The cast holds because rebuild() adds no widgets but PaletteRow, and the stretch lies
        // beyond the last match index.
        if (auto *row = static_cast<PaletteRow *>(rowAt(i))) {
            row->setHighlighted(i == current);
            if (i == current)
                scroll_->ensureWidgetVisible(row, 0, 8);
        }
    }
}

void CommandPalette::choose(int matchIndex)
{
    if (matchIndex < 0 || matchIndex >= int(matches_.size()))
        return;
    // Stored before accept(), since the code waiting for the dialog reads it once the dialog
    // finishes.
    chosen_ = matches_[matchIndex];
    accept();
}

bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int count = int(matches_.size());
        if (count > 0 && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            const int current = highlighted();
            // Wraps at both ends: with 5 matches, Down from 4 gives 0, and Up from 0 gives (0 + 5
            // - 1) % 5 = 4. Adding count first keeps the remainder from going negative.
            selectedIndex_ = key->key() == Qt::Key_Down ? (current + 1) % count : (current + count - 1) % count;
            updateHighlight();
            // Consumed, so the field does not act on the arrow too.
            return true;
        }
    }
    // Only observed: the event goes on, and the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QDialog::eventFilter(watched, event);
}

bool CommandPalette::focusNextPrevChild(bool)
{
    // Modal: Tab and Shift+Tab stay in the palette, whose only stop is its field
    // (the rows are chosen with the arrows).
    field_->setFocus(Qt::TabFocusReason);
    // Tells Qt that the focus has been dealt with, so it does not look for another widget.
    return true;
}

void CommandPalette::placePanel()
{
    // Keeps 24 pixels free on each side: a window 500 wide gives 452, one 1000 wide gives the
    // limit of 600. The inner maximum prevents a negative size in a tiny window.
    const int width = std::min(kMaxWidth, std::max(0, this->width() - 48));
    // As tall as the field and the rows need, within the limit.
    // New rows are not shown yet, so the layout's own hint would leave them out.
    int rowsHeight = 0;
    for (int i = 0; i < int(matches_.size()); ++i) {
        if (auto *row = rowAt(i))
            rowsHeight += row->sizeHint().height() + rows_->spacing();
    }
    const int content = 16 + field_->sizeHint().height() + 13
                        + (matches_.empty() ? empty_->sizeHint().height() : rowsHeight + 4);
    // The smallest of the three wins. In a window 900 high, a long list stops at 460, which leaves
    // 440 free and puts the top at about 88. Rows that do not fit are reached by scrolling.
    const int height = std::min({kMaxHeight, content, std::max(0, this->height() - 48)});
    const int freeX = this->width() - width;
    const int freeY = this->height() - height;
    // Alignment -0.6 between top (-1) and bottom (1): a fifth of the free height above.
    const int top = int(freeY * (1.0 - 0.6) / 2.0);
    panel_->setGeometry(freeX / 2, top, width, height);
}

void CommandPalette::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The panel is placed by hand and not by a layout, so each new size of the overlay has to
    // place it again.
    placePanel();
}

void CommandPalette::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black at an alpha of 137 out of 255 dims the window; the panel is a child and is painted on
    // top.
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.54 * 255)));
}

void CommandPalette::mousePressEvent(QMouseEvent *event)
{
    // A press on the dimmed area closes the palette with chosen_ still empty, so no action runs.
    if (!panel_->geometry().contains(event->position().toPoint()))
        reject();
    else
        QDialog::mousePressEvent(event);
}

void CommandPalette::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set after the base handler, because QDialog may position a dialog itself when it is shown.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    placePanel();
    // Puts the overlay above the window's other children.
    raise();
    field_->setFocus(Qt::PopupFocusReason);
}

QCoro::Task<> showCommandPalette(QWidget *context, std::vector<PaletteCommand> commands)
{
    QWidget *window = context ? context->window() : nullptr;
    // One palette at a time.
    if (window) {
        // A palette is a direct child of its window, so a deeper search is not needed. One that
        // has closed but is still waiting for deletion is not visible and does not block a new
        // one.
        for (auto *open : window->findChildren<CommandPalette *>(Qt::FindDirectChildrenOnly)) {
            if (open->isVisible()) {
                open->field()->setFocus(Qt::OtherFocusReason);
                co_return;
            }
        }
    }
    // The window owns the palette and may be destroyed during the wait below; the guarded pointer
    // then becomes null, and the function ends without running anything.
    QPointer<CommandPalette> palette = new CommandPalette(std::move(commands), window);
    // The dialog has to outlive its closing so that the chosen command can still be read from it.
    palette->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = co_await async::openAndWait(palette);
    if (!palette)
        co_return;
    // Copied out, so that the action does not depend on the palette, which is about to be deleted.
    std::optional<PaletteCommand> chosen = result == QDialog::Accepted ? palette->chosen() : std::nullopt;
    // The focus is back where the user was (openAndWait); a command that opens a page
    // then moves it on.
    palette->deleteLater();
    if (chosen && chosen->action)
        chosen->action();
}

} // namespace tsy::shell
