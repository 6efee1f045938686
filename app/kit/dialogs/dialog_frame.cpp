#include "kit/dialogs/dialog_frame.h"

#include "kit/a11y/focus_carry.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::kit {

namespace {

// Room kept free around a dialog for the window manager's frame and title bar.
constexpr int kScreenMargin = 24;
constexpr int kTitleBar = 40;

QWidget *scrolledContent(QScrollArea *area)
{
    if (QWidget *content = area->widget())
        return content;
    // The kit's scroll area takes its content when first shown: until then it waits in the viewport.
    const auto waiting = area->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return waiting.isEmpty() ? nullptr : waiting.front();
}

QSize wholeSize(QWidget *content)
{
    if (QLayout *layout = content->layout())
        layout->activate();
    QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint()).expandedTo(content->minimumSize());
    if (content->hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), content->heightForWidth(hint.width())));
    return hint;
}

} // namespace

void fitDialogToContent(QDialog *dialog)
{
    if (!dialog || !dialog->layout())
        return;
    dialog->layout()->activate();
    // Shown, the dialog grows by what its scroll areas cannot show at their present size: the
    // hints of a laid-out dialog lag behind content that grew inside an area.
    const bool shown = dialog->isVisible();
    QSize wanted = shown ? dialog->size() : dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    // What each outermost scroll area holds counts whole: the areas stand one above another.
    int extraWidth = 0, extraHeight = 0;
    for (auto *area : dialog->findChildren<QScrollArea *>()) {
        bool nested = false;
        for (QWidget *w = area->parentWidget(); w && w != dialog; w = w->parentWidget())
            nested = nested || qobject_cast<QScrollArea *>(w);
        QWidget *content = nested ? nullptr : scrolledContent(area);
        if (!content || !area->isVisibleTo(dialog))
            continue;
        const QSize room = shown ? area->viewport()->size()
                                 : area->sizeHint() - QSize(2 * area->frameWidth(), 2 * area->frameWidth());
        const QSize whole = wholeSize(content);
        extraWidth = std::max(extraWidth, whole.width() - room.width());
        extraHeight += std::max(0, whole.height() - room.height());
    }
    wanted += QSize(std::max(0, extraWidth), extraHeight);

    QScreen *screen = dialog->parentWidget() ? dialog->parentWidget()->screen() : dialog->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize room(available.width() - 2 * kScreenMargin, available.height() - 2 * kScreenMargin - kTitleBar);
    const QSize fit = wanted.boundedTo(room).boundedTo(dialog->maximumSize());
    const QSize minimum = dialog->minimumSize().expandedTo(fit).boundedTo(room);
    if (minimum != dialog->minimumSize())
        dialog->setMinimumSize(minimum);
    // Within the screen even when the dialog asked for more (a size of its own, a wide table).
    const QSize size = dialog->size().expandedTo(minimum).boundedTo(room.expandedTo(minimum));
    if (size != dialog->size())
        dialog->resize(size);
}

QWidget *firstDialogField(QDialog *dialog)
{
    for (QWidget *w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
        if (dialog->isAncestorOf(w) && w->isVisibleTo(dialog) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus
            && a11y::isInputField(w))
            return w;
    return nullptr;
}

Dialog::Dialog(QWidget *parent) : QDialog(parent) {}

void Dialog::setVisible(bool visible)
{
    const bool opening = visible && !isVisible();
    // An overlay inside its window (the command palette) is placed by its window, not sized here.
    if (opening && isWindow()) {
        // Sized before the window is mapped: a window manager keeps the size it maps.
        fitting_ = true;
        fitDialogToContent(this);
        fitting_ = false;
    }
    QDialog::setVisible(visible);
    if (!opening)
        return;
    if (isWindow()) {
        watchScrolledContent();
        // Parts that measure themselves once shown (a text field taking its lines once styled)
        // have asked to on the way: the dialog fits again after them.
        refitSoon();
    }
    QWidget *focused = focusWidget();
    if (initialFocus_ && initialFocus_->isVisible() && initialFocus_->isEnabled()) {
        initialFocus_->setFocus(Qt::OtherFocusReason);
    } else if (!focused || !isAncestorOf(focused) || qobject_cast<QPushButton *>(focused)) {
        // Qt gives a new dialog's focus to its default button: the form's first field comes first.
        if (QWidget *field = firstDialogField(this))
            field->setFocus(Qt::OtherFocusReason);
    }
}

void Dialog::watchScrolledContent()
{
    for (auto *area : findChildren<QScrollArea *>())
        if (QWidget *content = area->widget()) {
            content->removeEventFilter(this);
            content->installEventFilter(this);
        }
}

void Dialog::refitSoon()
{
    if (refitQueued_)
        return;
    refitQueued_ = true;
    // After the content's own layout has taken the change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            refitQueued_ = false;
            if (!isVisible() || fitting_)
                return;
            fitting_ = true;
            fitDialogToContent(this);
            fitting_ = false;
        },
        Qt::QueuedConnection);
}

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && isVisible() && isWindow())
        refitSoon();
    return QDialog::eventFilter(watched, event);
}

bool Dialog::event(QEvent *event)
{
    // Content that grows once shown (a field's error, a notice) grows the dialog within the screen.
    if (event->type() == QEvent::LayoutRequest && isVisible() && isWindow() && !fitting_) {
        const bool handled = QDialog::event(event);
        fitting_ = true;
        fitDialogToContent(this);
        fitting_ = false;
        // A scroll area's content set or replaced since it opened is followed too.
        watchScrolledContent();
        return handled;
    }
    return QDialog::event(event);
}

DialogFrame buildDialogFrame(QDialog *dialog, DialogFrameArgs args)
{
    auto *column = new QVBoxLayout(dialog);
    layout::forDialog(column, layout::Gap::section);
    auto *title = styledLabel({}, &TextStyles::headlineSmall, &ColorScheme::onSurface, dialog);
    markHeading(title);
    column->addWidget(title);
    if (args.body)
        column->addWidget(args.body, 1);
    DialogFrame frame{title, nullptr, nullptr, nullptr};
    if (args.confirm) {
        const DialogButtons buttons = dialogButtons(dialog, args.acceptOnConfirm);
        frame.dismiss = buttons.dismiss;
        frame.confirm = buttons.confirm;
        frame.buttons = buttons.row;
        if (args.destructive)
            frame.confirm->setProperty(kVariant, "danger");
    } else {
        frame.dismiss = makeButton(ButtonWeight::primary, dialog);
        frame.dismiss->setDefault(true);
        QObject::connect(frame.dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
        frame.buttons = layout::Row{layout::Stretch{}, frame.dismiss}.spacing(layout::Gap::item).build();
    }
    column->addLayout(frame.buttons);
    text::onLanguageChanged(dialog, [dialog, frame, args] {
        const QString heading = args.title ? args.title() : QString();
        frame.title->setText(heading);
        frame.title->setVisible(!heading.isEmpty());
        dialog->setWindowTitle(heading);
        if (frame.confirm) {
            frame.dismiss->setText(text::tx("Annuler", "Cancel"));
            frame.confirm->setText(args.confirm());
        } else {
            frame.dismiss->setText(text::tx("Fermer", "Close"));
        }
    });
    return frame;
}

} // namespace tsy::kit
