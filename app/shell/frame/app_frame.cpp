/*
 * Lays a collapsible sidebar beside the routed page and keeps it in step with the rest of the
 * application. Changes of settings, account, language, theme, location or window width end in
 * rebuild(), which derives the sidebar's look from a few stored fields and leaves the width to
 * updateWidth(). An event filter on the whole application turns keys and the mouse's back button
 * into frame actions. A lock swaps the sidebar and the page for a cover until its progress is
 * cleared. Dialogs and the palette run as coroutines that hold the frame weakly, since it can be
 * deleted before they start.
 */
#include "shell/frame/app_frame.h"

#include "kit/widgets/icon_button.h"
#include "shell/frame/frame_painting.h"
#include "shell/frame/lock_cover.h"
#include "connection/connectivity_chip.h"
#include "connection/connection_required_dialog.h"
#include "connection/connection_status_dialog.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/a11y/accessibility.h"
#include "kit/format/action_text.h"
#include "kit/actions/interrupted_actions.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/key_chip.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "shell/palette/command_palette.h"
#include "shell/router/routes.h"
#include "kit/settings/settings.h"
#include "kit/theme/theme.h"
#include "kit/theme/spacing.h"
#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <stdexcept>

namespace tsy::shell {

namespace {
// One switch for the whole process, not one per frame. The frame reads it when a width change
// starts, so turning it off does not stop an animation already running.
bool gAnimations = true;

// The what's-new check over the preferences store of the run.
QCoro::Task<std::optional<QString>> readPreference(std::shared_ptr<kit::SettingsStore> store, QString key)
{
    // The store and the key are taken by value, so they live in the coroutine's own frame and do
    // not depend on the caller's variables.
    co_return store->preferences().getString(key);
}

QCoro::Task<> writePreference(std::shared_ptr<kit::SettingsStore> store, QString key, QString value)
{
    // A failed write becomes an exception, which the task rethrows to whoever awaits it; returning
    // normally would pass for a saved value.
    if (!store->preferences().setString(key, value))
        throw std::runtime_error("the preferences file could not be written");
    co_return;
}

QCoro::Task<kit::StringPreferences> openSettingsPreferences(std::shared_ptr<kit::SettingsStore> store)
{
    kit::StringPreferences prefs;
    // Both callbacks hold the shared pointer, so the store lives as long as these preferences do,
    // even when the frame is gone.
    prefs.readString = [store](QString key) { return readPreference(store, std::move(key)); };
    prefs.writeString = [store](QString key, QString value) {
        return writePreference(store, std::move(key), std::move(value));
    };
    co_return prefs;
}
} // namespace

void AppFrame::setAnimationsEnabled(bool enabled) { gAnimations = enabled; }
bool AppFrame::animationsEnabled() { return gAnimations; }

AppFrame::AppFrame(cells::Container &container, QWidget *parent)
    : router::ShellFrame(parent), container_(container), widthAnimation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("appFrame"));
    // A container: it holds the focus while nothing inside has it (its shortcuts then
    // work at once), but it is no Tab stop.
    setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kit::Spacing::none);

    sidebar_ = new QFrame(this);
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    // Only a starting value: rebuild() sets the real one, and without animation as long as the
    // frame is not visible.
    sidebar_->setFixedWidth(kSidebarExpandedWidth);
    auto *column = new QVBoxLayout(sidebar_);
    column->setContentsMargins(12, 14, 12, 0);
    column->setSpacing(kit::Spacing::item);

    header_ = new QWidget(sidebar_);
    auto *headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(6, 0, 0, 8);
    headerRow->setSpacing(kit::Spacing::item);
    headerRow->addWidget(new kit::AppLogo(36, header_));
    productName_ = new QLabel(QStringLiteral("Tessaryn"), header_);
    // With the Ignored policy the label's text sets no minimum width for the header, so a long
    // name cannot push against a narrowing sidebar.
    productName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerRow->addWidget(productName_, 1);
    column->addWidget(header_);

    auto *scroll = new QScrollArea(sidebar_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("sidebarList"));
    itemsLayout_ = new QVBoxLayout(list);
    itemsLayout_->setContentsMargins(0, 0, 0, 0);
    itemsLayout_->setSpacing(kit::Spacing::hairline);
    for (const auto &destination : sidebarDestinations(text::current())) {
        auto *item = new SidebarItem(destination, list);
        // The route is read from the item at the click, not captured here, because applyTexts()
        // gives the items new destinations.
        connect(item, &QAbstractButton::clicked, this, [this, item] { goTo(item->destination().route); });
        itemsLayout_->addWidget(item);
        items_.push_back(item);
    }
    itemsLayout_->addStretch(1);
    // The scroll area takes ownership of the list, which is why it was made without a parent.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto *divider = new QFrame(sidebar_);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    chipRow_ = new QWidget(sidebar_);
    auto *chipLayout = new QHBoxLayout(chipRow_);
    chipLayout->setContentsMargins(4, 4, 4, 4);
    chip_ = new connection::ConnectionStatusChip(container_, false, chipRow_);
    chipLayout->addWidget(chip_);
    chipLayout->addStretch(1);
    connect(chip_, &connection::ConnectionStatusChip::clicked, this, [this] {
        // The pointer turns null if the frame is deleted before the task gets to use it.
        QPointer<AppFrame> self(this);
        async::spawn(QStringLiteral("connection status"), [self]() -> QCoro::Task<> {
            if (self)
                co_await connection::openConnectionStatusDialog(self, self->container_);
        });
    });
    column->addWidget(chipRow_);

    badge_ = new AccountBadge(sidebar_);
    accountMenu_ = new QMenu(this);
    connect(badge_, &QAbstractButton::clicked, this, [this] {
        // The menu opens upwards, with its bottom edge at the badge's top: for a badge at 700 on
        // the screen and a menu 150 high, its top is placed at 550.
        accountMenu_->popup(badge_->mapToGlobal(QPoint(badge_->width() / 2, 0)) - QPoint(0, accountMenu_->sizeHint().height()));
        // Opened from the keyboard or not, the first item has the focus.
        if (!accountMenu_->actions().isEmpty())
            accountMenu_->setActiveAction(accountMenu_->actions().constFirst());
    });
    column->addWidget(badge_);

    collapseButton_ = new kit::IconButton(kit::icons::chevronLeft, QString(), sidebar_);
    collapseButton_->setObjectName(QStringLiteral("collapseButton"));
    collapseButton_->setScale(kit::IconButton::Scale::regular);
    // The click only asks the settings notifier. The sidebar itself moves when the settings watch
    // below reports the new preference and calls rebuild().
    connect(collapseButton_, &QToolButton::clicked, this,
            [this] { container_.notifier(kit::settingsProvider)->toggleSidebarCollapsed(); });
    column->addWidget(collapseButton_, 0, Qt::AlignLeft);
    column->addSpacing(kit::Spacing::item);

    row->addWidget(sidebar_);
    // Above the page, once after an engine restart: what its going cut off.
    pageColumn_ = new QWidget(this);
    interruptedNotice_ = new kit::InterruptedActionsNotice;
    auto *pageLayout = new QVBoxLayout(pageColumn_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(kit::Padding::page.left(), kit::Spacing::field, kit::Padding::page.right(), 0);
    noticeRow->addWidget(interruptedNotice_);
    pageLayout->addLayout(noticeRow);
    pageLayout->addWidget(pageArea(), 1);
    row->addWidget(pageColumn_, 1);
    interruptedNotice_->showFrom(*container_.read(kit::interruptedActionsProvider));
    lockCover_ = new LockCover(this);
    lockCover_->hide();
    // The cover shares the row with the sidebar and the page. A hidden widget takes no room in a
    // layout, so hiding those two gives it the whole frame.
    row->addWidget(lockCover_, 1);
    connect(lockCover_, &LockCover::retryRequested, this, &AppFrame::lock);
    // Going back only clears the request; the sidebar and the page return when the watch below
    // reports that no lock is in progress.
    connect(lockCover_, &LockCover::backRequested, this,
            [this] { container_.notifier(accounts::lockRequestProvider)->cleared(); });

    widthAnimation_->setDuration(kFrameAnimationMs);
    widthAnimation_->setEasingCurve(easeOutCubic());
    connect(widthAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { sidebar_->setFixedWidth(v.toInt()); });

    // The watches are set up after the widgets, because their handlers reach the sidebar's parts
    // and the cover without null checks.
    cells::watch(this, container_, kit::settingsProvider, [this](const kit::AppSettings &settings) {
        collapsedPreference_ = settings.sidebarCollapsed;
        rebuild();
    });
    cells::watch(this, container_, accounts::authStateProvider, [this](const accounts::AuthState &state) {
        // A state other than signed in drops the account, and rebuild() then hides the badge
        // instead of leaving the old name on it.
        if (const auto *signedIn = std::get_if<accounts::SignedInState>(&state))
            account_ = signedIn->account;
        else
            account_.reset();
        rebuild();
    });
    cells::watch(this, container_, accounts::lockRequestProvider,
                 [this](const accounts::LockProgress &progress) { showLockCover(progress); });
    text::onLanguageChanged(this, [this] { applyTexts(); });
    kit::onThemeChanged(this, [this] { applyTheme(); });
    // On the application the filter sees the events of other windows and objects too, so
    // eventFilter() has to sort out those that concern the frame.
    qApp->installEventFilter(this);
}

// isHidden() tells whether the cover itself was hidden. isVisible() would also be false while the
// window is not on screen, and a running lock would then look ended.
bool AppFrame::locking() const { return !lockCover_->isHidden(); }

// From the moment a lock is asked, the sidebar and the page leave the screen (and the focus
// leaves them first), whatever the engine answers; only the user brings them back after a
// failed lock, or the next sign-in.
void AppFrame::showLockCover(accounts::LockProgress progress)
{
    const bool cover = progress != accounts::LockProgress::none;
    const bool was = locking();
    lockCover_->setProgress(progress);
    // A step from one lock progress to another only updates the cover; showing it again would move
    // the focus a second time.
    if (cover == was)
        return;
    if (cover) {
        // Hiding the widget that has the focus would make Qt pass it to another one in the chain.
        // On the frame itself it also keeps eventFilter() receiving keys, so the lock shortcut
        // works behind the cover.
        setFocus(Qt::OtherFocusReason);
        lockCover_->show();
        sidebar_->hide();
        pageColumn_->hide();
        // Laid out now, so the very next paint shows the cover where the frame was.
        layout()->activate();
        return;
    }
    sidebar_->show();
    pageColumn_->show();
    lockCover_->hide();
    // Comes after the page is shown, because a hidden widget cannot take the focus. There may be
    // no current page, hence the test.
    if (QWidget *page = pageArea()->currentWidget())
        kit::a11y::focusArrivedPage(page);
}

AppFrame::~AppFrame() { qApp->removeEventFilter(this); }

int AppFrame::sidebarWidth() const { return sidebar_->width(); }

void AppFrame::applyTexts()
{
    const auto l10n = text::current();
    const auto destinations = sidebarDestinations(l10n);
    // Items and destinations are paired by index, so sidebarDestinations() must give the same
    // number in the same order in each language; a shorter list would be read past its end.
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i]->setDestination(destinations[i]);
    // Filled anew on each language change. Without clear(), which also deletes the actions the
    // menu owns, the entries would pile up.
    accountMenu_->clear();
    // The shortcut beside an item is its action's, not part of its name.
    auto add = [this](const QString &label, const QString &shortcut, std::function<void()> run) {
        auto *action = accountMenu_->addAction(kit::actionText(label));
        if (!shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(shortcut));
            action->setShortcutContext(Qt::WidgetShortcut); // the frame's own filter runs them
            action->setShortcutVisibleInContextMenu(true);
        }
        connect(action, &QAction::triggered, this, std::move(run));
    };
    accountMenu_->setAccessibleName(l10n.pick("Menu du compte", "Account menu"));
    add(l10n.pick("Paramètres", "Settings"), {}, [this] { goTo(kit::locations::settings()); });
    add(l10n.pick("Verrouiller", "Lock"), QStringLiteral("Ctrl+L"), [this] { lock(); });
    add(l10n.pick("Raccourcis clavier", "Keyboard shortcuts"), QStringLiteral("F1"), [this] { openShortcutsHelp(); });
    add(l10n.pick("Se déconnecter", "Sign out"), {}, [this] { signOut(); });
    // Needed for the texts too: rebuild() sets the collapse button's name in the current language.
    rebuild();
}

void AppFrame::applyTheme()
{
    const auto &t = kit::currentTheme();
    // The selectors go by object name, so the sidebar's background and border do not spread to the
    // frames inside it, such as the divider. The second colour serves both the border and the
    // scroll bar's handle.
    sidebar_->setStyleSheet(
        QStringLiteral("QFrame#sidebar { background: %1; border: none; border-right: 1px solid %2; }"
                       " QWidget#sidebarList { background: transparent; }"
                       " QScrollArea#sidebarScroll QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
                       " QScrollArea#sidebarScroll QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px; }"
                       " QScrollArea#sidebarScroll QScrollBar::add-line, QScrollArea#sidebarScroll QScrollBar::sub-line"
                       " { height: 0; width: 0; }"
                       " QScrollArea#sidebarScroll QScrollBar::add-page, QScrollArea#sidebarScroll QScrollBar::sub-page"
                       " { background: transparent; }")
            .arg(kit::cssColor(t.scheme.surface), kit::cssColor(t.scheme.outlineVariant)));
    productName_->setFont(t.text.titleMedium);
    productName_->setStyleSheet(QStringLiteral("color: %1;").arg(kit::cssColor(t.scheme.onSurface)));
    rebuild();
}

void AppFrame::rebuild()
{
    // The window's width decides, not the frame's own; eventFilter() calls this again when the
    // window is resized.
    const int windowWidth = window() ? window()->width() : width();
    narrow_ = isNarrowWindow(windowWidth);
    const bool wasCollapsed = collapsed_;
    collapsed_ = sidebarCollapsedFor(collapsedPreference_, windowWidth);

    const auto selected = selectedDestinationIndex(location_);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // When the location belongs to no destination, selected is empty and each item is
        // unmarked.
        items_[i]->setSelected(selected && int(i) == *selected);
        items_[i]->setCollapsed(collapsed_);
    }
    productName_->setVisible(!collapsed_);
    if (auto *headerRow = static_cast<QHBoxLayout *>(header_->layout())) {
        headerRow->setContentsMargins(collapsed_ ? 0 : 6, 0, 0, 8);
        // Item 0 is the logo, the first widget the constructor put in this row. A widget added
        // before it would get the alignment instead.
        headerRow->setAlignment(headerRow->itemAt(0)->widget(), collapsed_ ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    chip_->setCompact(collapsed_);
    auto *chipLayout = static_cast<QHBoxLayout *>(chipRow_->layout());
    chipLayout->setAlignment(chip_, collapsed_ ? Qt::AlignHCenter : Qt::AlignLeft);
    // Item 1 is the stretch the constructor put after the chip. Collapsed, it becomes rigid and 0
    // wide, so it takes no space from the centred chip. A spacer changed while in a layout counts
    // only after the layout is invalidated, as done next.
    chipLayout->itemAt(1)->spacerItem()->changeSize(collapsed_ ? 0 : 1, 0, collapsed_ ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    chipLayout->invalidate();
    badge_->setVisible(account_.has_value());
    if (account_)
        badge_->setAccount(*account_);
    badge_->setCollapsed(collapsed_);

    collapseButton_->setVisible(!narrow_);
    collapseButton_->setName(collapsed_ ? text::tx("Déployer le menu", "Expand menu")
                                        : text::tx("Réduire le menu", "Collapse menu"));
    collapseButton_->setGlyph(collapsed_ ? kit::icons::chevronRight : kit::icons::chevronLeft);
    // The chevron sits on the destinations' icon column: centred when collapsed, and as
    // far in as an expanded item's icon otherwise.
    collapseButton_->setFixedSize(collapsed_ ? 40 : 2 * SidebarItem::kExpandedIconCentre, 40);
    if (auto *column = static_cast<QVBoxLayout *>(sidebar_->layout()))
        column->setAlignment(collapseButton_, collapsed_ ? Qt::AlignHCenter : Qt::AlignLeft);
    // Only a call that flips the collapsed state asks for an animation; the others, such as a
    // change of page, want the right width without movement.
    updateWidth(wasCollapsed != collapsed_);
}

bool AppFrame::sidebarAnimating() const { return widthAnimation_->state() == QAbstractAnimation::Running; }

void AppFrame::updateWidth(bool animate)
{
    const int target = collapsed_ ? kSidebarCollapsedWidth : kSidebarExpandedWidth;
    // Dragging the window's edge calls this again and again. An animation already heading for this
    // target is left to finish, since a restart would begin its full duration anew each time.
    if (widthAnimation_->state() == QAbstractAnimation::Running && widthAnimation_->endValue().toInt() == target)
        return;
    widthAnimation_->stop();
    // The minimum tells which width was fixed and width() what the sidebar has now; only when both
    // match is there nothing to do.
    if (sidebar_->width() == target && sidebar_->minimumWidth() == target)
        return;
    if (animate && animationsEnabled() && isVisible()) {
        // Starts from the present width, not from the opposite end, so a toggle halfway through
        // turns round without a jump.
        widthAnimation_->setStartValue(sidebar_->width());
        widthAnimation_->setEndValue(target);
        widthAnimation_->start();
    } else {
        sidebar_->setFixedWidth(target);
    }
}

void AppFrame::locationChanged(const QString &matchedLocation)
{
    // The cut-off actions are said on the first page only.
    if (noticeLocation_.isEmpty())
        noticeLocation_ = matchedLocation;
    else if (noticeLocation_ != matchedLocation)
        interruptedNotice_->hide();
    // Stored before rebuild(), which picks the selected sidebar item from it.
    location_ = matchedLocation;
    rebuild();
}

void AppFrame::showEvent(QShowEvent *event)
{
    router::ShellFrame::showEvent(event);
    if (window() != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        // Records whose resizes count. The filter on the application already sees them, so none is
        // installed on the window.
        watchedWindow_ = window();
    }
    rebuild();
    // The frame takes the focus when it is first shown, so its shortcuts work at once.
    if (!focusWidget() || !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void AppFrame::paintEvent(QPaintEvent *event)
{
    router::ShellFrame::paintEvent(event);
    if (whatsNewStarted_)
        return;
    // Set before the timer fires, so further paints in the meantime do not start a second check.
    whatsNewStarted_ = true;
    // Once the first frame is on screen, from the event loop rather than inside the paint.
    QTimer::singleShot(0, this, [this] {
        auto store = container_.notifier(kit::settingsProvider);
        async::spawn(QStringLiteral("what's new"), [host = QPointer<AppFrame>(this), store]() -> QCoro::Task<> {
            return kit::showWhatsNewOnce(host, [store] { return openSettingsPreferences(store); });
        });
    });
}

bool AppFrame::canGoBack() const
{
    const auto r = container_.read(kit::routerProvider);
    return r && (*r)->canPop();
}

bool AppFrame::goBack()
{
    // pop() needs a router and a page that can be closed, so both are checked first. The result
    // tells the callers whether the key or press was used up.
    if (!canGoBack())
        return false;
    (*container_.read(kit::routerProvider))->pop();
    return true;
}

namespace {
// A control the user types text into: Backspace and Escape are its own there.
bool takesTypedText(const QWidget *w)
{
    if (!w)
        return false;
    // A read-only field takes no typing, so Backspace may still go back while it has the focus.
    // The same holds for the editors and spin boxes below.
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    // Any other text input (the viewport of an editor has the focus proxy's attribute).
    return w->testAttribute(Qt::WA_InputMethodEnabled);
}
} // namespace

void AppFrame::keyPressEvent(QKeyEvent *event)
{
    // Here only when the focused control inside the frame left the key unused.
    const bool popupOrDialog = QApplication::activePopupWidget() || QApplication::activeModalWidget();
    // goBack() stands last, so a page closes only for a key that qualifies. If there is none to
    // close, the key goes on to the base class.
    if (keyGoesBack(event->key(), event->modifiers(), takesTypedText(QApplication::focusWidget()), popupOrDialog)
        && goBack()) {
        event->accept();
        return;
    }
    router::ShellFrame::keyPressEvent(event);
}

// Called in two passes by eventFilter(): with run false it only says whether the key belongs to
// the frame, with run true it also carries out the action. The first pass must stay free of side
// effects, or one press would act twice.
bool AppFrame::handleShortcut(QKeyEvent *key, bool run)
{
    const auto shortcut = frameShortcutFor(key->key(), key->modifiers(), key->nativeScanCode(), layoutDirection());
    if (!shortcut)
        return false;
    // Back is claimed only where there is a page to close: elsewhere the key stays the control's.
    if (shortcut->kind == FrameShortcut::back)
        return run ? goBack() : canGoBack();
    if (!run)
        return true;
    // Behind the lock nothing of the frame is reachable; locking again is.
    if (locking() && shortcut->kind != FrameShortcut::lock)
        return true;
    switch (shortcut->kind) {
    case FrameShortcut::palette:
        openPalette();
        break;
    case FrameShortcut::search:
        goTo(kit::locations::search());
        break;
    case FrameShortcut::goToDestination:
        // Only the route is used, so the list is built with default texts. The number must be a
        // valid index, because the access is not checked.
        goTo(sidebarDestinations({})[std::size_t(shortcut->destination)].route);
        break;
    case FrameShortcut::lock:
        lock();
        break;
    case FrameShortcut::help:
        openShortcutsHelp();
        break;
    // Answered before the switch; the case only completes the list of kinds.
    case FrameShortcut::back:
        break;
    }
    return true;
}

bool AppFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends this event after the window's size has changed, so rebuild() already reads the new
    // width. Returning false lets the window have the event as well.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
        rebuild();
        return false;
    }
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress) {
        // The mouse's back button (the first extra button) anywhere on the frame closes a
        // pushed page; a popup or a dialog open over it takes the pointer's presses itself.
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *on = qobject_cast<QWidget *>(watched);
        // The same press also passes through as an event of the native QWindow, which is no
        // QWidget, so the cast leaves it out.
        if (mouse->button() != Qt::BackButton || !on || !(on == this || isAncestorOf(on)) || QApplication::activePopupWidget())
            return false;
        return goBack();
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Only keys meant for a widget inside the frame (a dialog over it keeps its keys).
    auto *target = qobject_cast<QWidget *>(watched);
    // An unused key is offered to each parent in turn, and the filter sees it every time; the
    // focus test makes the shortcut run for the first only. isAncestorOf() stays within one
    // window, so widgets of a dialog do not count as inside.
    if (!target || target != QApplication::focusWidget() || !(target == this || isAncestorOf(target)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // Claim our keys before a text field takes them as its own (Ctrl+K deletes to the end of line).
        if (handleShortcut(key, false)) {
            // An accepted ShortcutOverride makes Qt deliver the key as an ordinary KeyPress
            // instead of trying it as a shortcut. That KeyPress comes back through this filter,
            // which then runs the action.
            event->accept();
            return true;
        }
        return false;
    }
    return handleShortcut(key, true);
}

void AppFrame::goTo(const QString &route)
{
    if (auto r = container_.read(kit::routerProvider))
        (*r)->go(route);
}

namespace {
// Lock and sign-out change the sign-in state; the redirect then leaves the frame.
// A failure keeps the user where they are and says why.
// While the call runs (a frozen engine holds it until the client's time-out) the badge
// says what is going on and cannot be used.
void runAuthAction(AppFrame *frame, AccountBadge *badge, cells::Container &container, QString what,
                   std::function<QString()> busyText, QCoro::Task<> (accounts::AuthController::*action)())
{
    auto controller = container.notifier(accounts::authStateProvider);
    // Held weakly, because a lock or sign-out that succeeds can remove the frame and its badge
    // before the busy state is reported as over.
    QPointer<AccountBadge> busyBadge(badge);
    QPointer<AppFrame> busyFrame(frame);
    const auto onBusy = [busyBadge, busyFrame, busyText](bool running) {
        if (busyBadge)
            busyBadge->setBusyText(running ? busyText : std::function<QString()>{});
        if (busyFrame) {
            if (running)
                busyFrame->setCursor(Qt::BusyCursor);
            else
                busyFrame->unsetCursor();
        }
    };
    // The window outlives the frame when the failure also changed the sign-in state.
    kit::ScreenAction run{.what = std::move(what), .buttons = {badge}, .onBusyChanged = onBusy, .snackbarHost = frame->window()};
    // An engine restart ends the session anyway: nothing to tell afterwards.
    run.reportIfCutOff = false;
    kit::runScreenAction(frame, container, std::move(run), [controller, action]() { return ((*controller).*action)(); });
}
} // namespace

// Shared by the account menu, the shortcut, the palette and the cover's retry, so they show
// progress and failure in the same way.
void AppFrame::lock()
{
    runAuthAction(this, badge_, container_, QStringLiteral("lock"), [] { return text::tx("Verrouillage…", "Locking…"); },
                  &accounts::AuthController::lockProfile);
}

void AppFrame::signOut()
{
    runAuthAction(this, badge_, container_, QStringLiteral("sign out"),
                  [] { return text::tx("Déconnexion…", "Signing out…"); }, &accounts::AuthController::logOut);
}

void AppFrame::openShortcutsHelp()
{
    QPointer<AppFrame> self(this);
    async::spawn(QStringLiteral("shortcuts help"), [self]() -> QCoro::Task<> {
        if (self)
            co_await showShortcutsHelp(self);
    });
}

std::vector<PaletteCommand> AppFrame::paletteCommands()
{
    // The commands run later, from the palette. Those that need the frame do nothing once it is
    // gone; the theme command holds the container by plain pointer, so the container must outlive
    // the commands.
    QPointer<AppFrame> self(this);
    cells::Container *container = &container_;
    std::vector<PaletteCommand> commands;
    for (const auto &spec : paletteCommandSpecs(text::current())) {
        PaletteCommand command{spec.title, spec.icon, {}, spec.shortcut, spec.keywords};
        switch (spec.kind) {
        case PaletteActionKind::navigate:
            // The route is copied, because spec refers into a temporary list that ends with the
            // loop.
            command.action = [self, route = spec.route] {
                if (self)
                    self->goTo(route);
            };
            break;
        case PaletteActionKind::cycleTheme:
            command.action = [container] {
                auto store = container->notifier(kit::settingsProvider);
                // The mode is read when the command runs, so running it again moves on from the
                // mode then in force. The order of the cycle lives in nextThemeModeName() alone,
                // which works on keys; hence the conversions both ways.
                const auto next = nextThemeModeName(kit::themeModeKey(store->state().themeMode));
                store->setThemeMode(kit::themeModeFromKey(next));
            };
            break;
        case PaletteActionKind::showShortcuts:
            command.action = [self] {
                if (self)
                    self->openShortcutsHelp();
            };
            break;
        case PaletteActionKind::lock:
            command.action = [self] {
                if (self)
                    self->lock();
            };
            break;
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

void AppFrame::openPalette()
{
    QPointer<AppFrame> self(this);
    // Built anew at each opening, so the titles are in the current language.
    auto commands = paletteCommands();
    async::spawn(QStringLiteral("command palette"), [self, commands = std::move(commands)]() -> QCoro::Task<> {
        if (self)
            co_await showCommandPalette(self, commands);
    });
}

// The frame comes without a parent, so the caller has to give it one or delete it.
router::ShellFrame *buildAppFrame(cells::Container &container) { return new AppFrame(container); }

} // namespace tsy::shell
