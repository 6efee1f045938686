/*
 * Builds the modal confirmation, the floating snackbar and the what's-new dialog, and the
 * coroutines and functions that show them. A dialog is created, awaited and deleted by one
 * coroutine, which turns its result code into a bool or a Choice; a QPointer tells it whether the
 * dialog outlived the wait. Snackbars are replaced rather than queued: the show functions all end
 * in replaceSnackbar, which retires the one on screen and creates another. From then on a snackbar
 * looks after itself, keeping its place as the window resizes and deleting itself when its time is
 * up.
 */
#include "kit/dialogs/dialogs.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/a11y/accessibility.h"

#include "platform/async/async.h"
#include "platform/logging/logging.h"
#include "platform/text/text.h"
#include "kit/errors/error_message.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace tsy::kit {

namespace {
// Shared by the whole program and read once as each snackbar is built, so a change affects later
// snackbars and not one already on screen.
std::chrono::milliseconds gSnackbarDuration{4000};
const log::Logger kLog(QStringLiteral("dialogs"));

// TSY_APP_VERSION has to be a string literal, since QStringLiteral takes nothing else. The value
// serves both as the title's version and as the mark stored once the dialog was seen.
QString appVersion() { return QStringLiteral(TSY_APP_VERSION); }
} // namespace

// ---------------------------------------------------------------------------
ConfirmDialog::ConfirmDialog(const QString &title, const QString &message, const QString &confirmLabel,
                             ConfirmOptions options, QWidget *parent)
    : Dialog(parent)
{
    setModal(true);
    setWindowTitle(title);
    auto *column = new QVBoxLayout(this);
    layout::forDialog(column, layout::Gap::section);
    auto *titleLabel = styledLabel(title, &TextStyles::headlineSmall, &ColorScheme::onSurface, this);
    markHeading(titleLabel);
    column->addWidget(titleLabel);
    auto *content = new QWidget(this);
    content->setMaximumWidth(440);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(Spacing::field);
    contentColumn->addWidget(styledLabel(message, &TextStyles::bodyMedium, &ColorScheme::onSurfaceVariant, content));
    // The placeholder shows the very word to type, so the user needn't look for it in the message.
    if (options.requiredWord) {
        word_ = new QLineEdit(content);
        word_->setPlaceholderText(*options.requiredWord);
        word_->setAccessibleName(*options.requiredWord);
        // A confirmation, not a text that is sent.
        neverKeepText(word_);
        contentColumn->addWidget(word_);
    }
    column->addWidget(content);
    auto *buttons = new QHBoxLayout;
    if (options.alternative) {
        // Outlined: the button without a variant.
        alternative_ = new QPushButton(*options.alternative, this);
        buttons->addWidget(alternative_);
        // Closes with 2, which differs from QDialog's Rejected (0) and Accepted (1); chooseAction
        // relies on that to tell the three ways out apart.
        connect(alternative_, &QPushButton::clicked, this, [this] { done(kAlternative); });
    }
    buttons->addStretch(1);
    cancel_ = new QPushButton(this);
    cancel_->setProperty(kVariant, "text");
    // Cancel gets its text only here and follows a language change while the dialog is open. The
    // title, message and confirm label are plain strings from the caller and stay as they were
    // passed.
    text::onLanguageChanged(cancel_, [this] { cancel_->setText(text::tx("Annuler", "Cancel")); });
    confirm_ = new QPushButton(confirmLabel, this);
    confirm_->setProperty(kVariant, options.destructive ? "danger" : "filled");
    // The default even with a typed word: Enter in the word's field confirms once the
    // word matches (the button stays disabled until then), and never presses Cancel.
    // Without one, a destructive or committing confirmation starts on Cancel, its default.
    const bool startOnCancel = !options.requiredWord && (options.destructive || options.cancelByDefault);
    // A destructive dialog without a word starts on Cancel; the same dialog with a word makes the
    // confirm button the default, because typing the word is already the safeguard against a stray
    // Enter.
    if (startOnCancel) {
        cancel_->setDefault(true);
        setInitialFocus(cancel_);
    } else {
        confirm_->setDefault(true);
    }
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    // The alternative comes first in the Tab order but is never where the keyboard starts:
    // Return keeps meaning the default.
    if (alternative_)
        confirm_->setFocus(Qt::OtherFocusReason);
    if (word_) {
        // Copied because options is a constructor parameter, gone by the time the user types. The
        // comparison is case-sensitive and ignores spaces around the input: for "DELETE", " DELETE
        // " enables the button and "delete" doesn't.
        const QString required = *options.requiredWord;
        auto update = [this, required] { confirm_->setEnabled(word_->text().trimmed() == required); };
        connect(word_, &QLineEdit::textChanged, this, update);
        // textChanged fires only on an edit, so without this first call the button would start
        // enabled beside an empty field.
        update();
    }
    setMinimumWidth(380);
}

// The strings and options are taken by value: the coroutine suspends while the dialog is open, and
// references to a caller's temporaries could be dead by then.
QCoro::Task<bool> confirmAction(QWidget *parent, QString title, QString message, QString confirmLabel,
                                ConfirmOptions options)
{
    // The parent owns the dialog and may be destroyed during the wait, taking the dialog along;
    // the QPointer then reads null and deleteLater is skipped.
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(title, message, confirmLabel, std::move(options), parent);
    const int result = co_await async::openAndWait(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // An alternative set in the options also gives false here. A caller that must tell it from
    // Cancel uses chooseAction.
    co_return result == QDialog::Accepted;
}

QCoro::Task<Choice> chooseAction(QWidget *parent, QString title, QString message, QString confirmLabel,
                                 QString alternativeLabel, ConfirmOptions options)
{
    // Replaces an alternative the caller may have put in the options.
    options.alternative = std::move(alternativeLabel);
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(title, message, confirmLabel, std::move(options), parent);
    const int result = co_await async::openAndWait(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // Every code other than Accepted and kAlternative counts as cancelled, so an unexpected way of
    // closing never triggers an action.
    co_return result == QDialog::Accepted          ? Choice::confirmed
              : result == ConfirmDialog::kAlternative ? Choice::alternative
                                                      : Choice::cancelled;
}

// ---------------------------------------------------------------------------
Snackbar::Snackbar(QWidget *window, Kind kind, const QString &text) : QFrame(window), kind_(kind)
{
    // The style sheet below selects by this name; rename both together, or the bar loses its
    // background and text colour.
    setObjectName(QStringLiteral("snackbar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    // An error ends in a 36 px button with an 18 px glyph, which leaves 9 px clear around the
    // glyph. With the margin of 6 the cross sits 15 px from the edge, close to the 16 px on the
    // other side.
    row->setContentsMargins(16, 10, kind == Kind::Error ? 6 : 16, 10);
    row->setSpacing(Spacing::item);
    label_ = text::plainLabel(text, this);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    if (kind == Kind::Error) {
        auto *close = new QPushButton(this);
        close->setObjectName(QStringLiteral("snackbarClose"));
        close->setProperty(kVariant, "text");
        close->setFixedSize(36, 36);
        close->setAccessibleName(text::tx("Fermer", "Close"));
        // deleteLater and not delete: the button that sends the signal is a child of this snackbar
        // and is still handling its click.
        connect(close, &QPushButton::clicked, this, &QObject::deleteLater);
        // The glyph's colour is fixed when the icon is made, so a theme change has to make a new
        // icon.
        onThemeChanged(close, [close] {
            close->setIcon(glyphIcon(icons::close, 18, currentTheme().scheme.onErrorContainer));
            close->setStyleSheet(QStringLiteral("min-width: 36px; min-height: 36px; padding: 0;"));
        });
        row->addWidget(close, 0, Qt::AlignVCenter);
    }
    themedStyleSheet(this, [kind](const Theme &t) {
        const auto &c = t.scheme;
        const QColor bg = kind == Kind::Error ? c.errorContainer : c.inverseSurface;
        const QColor fg = kind == Kind::Error ? c.onErrorContainer : c.onInverseSurface;
        return QStringLiteral("#snackbar { background: %1; border-radius: 8px; } #snackbar QLabel { color: %2; }")
            .arg(bg.name(), fg.name());
    });
    label_->setFont(textStylesOf().bodyMedium);
    // A notification: readers say its text as it appears, wherever the focus is.
    a11y::setKind(this, kind == Kind::Error ? a11y::Kind::alert : a11y::Kind::notification);
    setAccessibleName(text);
    // The window's resizes arrive in eventFilter. Qt drops the filter when the snackbar is
    // destroyed, so nothing has to remove it.
    window->installEventFilter(this);
    // With the snackbar as the timer's context, the shot is dropped if the bar was closed or
    // replaced earlier.
    QTimer::singleShot(gSnackbarDuration, this, &QObject::deleteLater);
    // Placed before it is shown, so it doesn't appear first at the window's corner. The explicit
    // show is needed because a child added to a visible window stays hidden, and raise puts it
    // over its siblings.
    place();
    show();
    raise();
}

QString Snackbar::text() const { return label_->text(); }

void Snackbar::setDuration(std::chrono::milliseconds duration) { gSnackbarDuration = duration; }
std::chrono::milliseconds Snackbar::duration() { return gSnackbarDuration; }

Snackbar *Snackbar::shownIn(QWidget *anyWidgetInWindow)
{
    if (!anyWidgetInWindow)
        return nullptr;
    // Direct children are enough, as a snackbar's parent is the window itself. A replaced bar
    // remains a child until the event loop deletes it, hence the property that marks it as no
    // longer shown.
    for (auto *bar : anyWidgetInWindow->window()->findChildren<Snackbar *>(Qt::FindDirectChildrenOnly)) {
        if (!bar->property("tsyDismissed").toBool())
            return bar;
    }
    return nullptr;
}

bool Snackbar::eventFilter(QObject *watched, QEvent *event)
{
    // Moving the snackbar doesn't resize the window, so place can't set off another round. The
    // event is passed on, and the window still handles its own resize.
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

namespace {
// The buttons that keep their place in the window: an action row, a dialog's buttons, a
// toolbar. A scrolled area's buttons move with its content, so no place avoids them; hidden
// parts and other windows (dialogs) are not looked into. Walked by hand: a window whose
// children are being deleted (a snackbar told from a destructor) lists them as null.
void collectFixedButtons(const QWidget *parent, const QWidget *window, const QWidget *snackbar, std::vector<QRect> &found)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // qobject_cast gives null for a null child too, which covers the lists described above.
        // isVisibleTo asks whether the widget would show along with the window, so the buttons
        // also count before the window itself is shown.
        if (!widget || widget == snackbar || widget->isWindow() || !widget->isVisibleTo(window)
            || qobject_cast<QAbstractScrollArea *>(widget))
            continue;
        // Positions are mapped to the window's coordinates, the same ones the snackbar, a direct
        // child, is placed in. A button isn't searched further; other widgets are.
        if (qobject_cast<QAbstractButton *>(widget))
            found.emplace_back(widget->mapTo(window, QPoint(0, 0)), widget->size());
        collectFixedButtons(widget, window, snackbar, found);
    }
}
} // namespace

void Snackbar::place()
{
    auto *window = parentWidget();
    // A window 1000 wide gives 480, one 400 wide gives 368, and one 220 wide gives 188, which the
    // next line lifts to 200.
    const int width = std::min(480, window->width() - 32);
    setFixedWidth(std::max(width, 200));
    // The text wraps, so the height depends on the width: this must come after the width is fixed
    // and before height() is read.
    adjustSize();
    // At the bottom, but never over a button that stays there (the window's own action row):
    // a click or a key meant for it would land on the snackbar for as long as it shows. It
    // rises above each such button it would cover.
    QRect at((window->width() - this->width()) / 2, window->height() - height() - Spacing::page, this->width(), height());
    std::vector<QRect> buttons;
    collectFixedButtons(window, window, this, buttons);
    // Rising above one button can land the bar on another already checked, so the passes repeat
    // until one moves nothing. Each move goes strictly upward, so the loop ends, at the latest
    // when the top edge is reached.
    for (bool rose = true; rose && at.top() > 0;) {
        rose = false;
        for (const QRect &button : buttons) {
            // The button is widened by the gap above and below. With a gap of 8 and a button whose
            // top is 500, the bar's bottom goes to 491, the first row clear of the widened area,
            // as QRect's bottom row belongs to the rectangle.
            if (at.intersects(button.adjusted(0, -Spacing::item, 0, Spacing::item))) {
                at.moveBottom(button.top() - Spacing::item - 1);
                rose = true;
            }
        }
    }
    // Where the window has no room left, the bar stops at the top edge and doesn't slide out of
    // view.
    move(at.left(), std::max(at.top(), 0));
}

namespace {
void replaceSnackbar(QWidget *anyWidgetInWindow, Snackbar::Kind kind, const QString &text)
{
    if (!anyWidgetInWindow)
        return;
    QWidget *window = anyWidgetInWindow->window();
    // The one shown goes at once (hidden now, deleted on the next turn).
    if (auto *old = Snackbar::shownIn(window)) {
        // Marked before the deletion is queued, so that shownIn, if asked in the same turn, finds
        // the new bar and not this one.
        old->setProperty("tsyDismissed", true);
        old->hide();
        old->deleteLater();
    }
    // The window owns it and its timer deletes it, so no pointer is kept.
    new Snackbar(window, kind, text);
}
} // namespace

void showMessageSnackbar(QWidget *anyWidgetInWindow, const QString &text)
{
    replaceSnackbar(anyWidgetInWindow, Snackbar::Kind::Message, text);
}

void showErrorSnackbar(QWidget *anyWidgetInWindow, const QString &text)
{
    replaceSnackbar(anyWidgetInWindow, Snackbar::Kind::Error, text);
}

void showErrorSnackbar(QWidget *anyWidgetInWindow, std::exception_ptr error)
{
    // The error becomes text here, in the current language; a later language change leaves a shown
    // snackbar as it is.
    replaceSnackbar(anyWidgetInWindow, Snackbar::Kind::Error, errorMessage(text::current(), std::move(error)));
}

void showErrorSnackbar(QWidget *anyWidgetInWindow, const std::exception &error)
{
    replaceSnackbar(anyWidgetInWindow, Snackbar::Kind::Error, errorMessage(text::current(), error));
}

// ---------------------------------------------------------------------------
WhatsNewDialog::WhatsNewDialog(QWidget *parent) : Dialog(parent)
{
    setModal(true);
    auto *column = new QVBoxLayout(this);
    layout::forDialog(column, layout::Gap::field);
    auto *title = styledLabel({}, &TextStyles::headlineSmall, &ColorScheme::onSurface, this);
    markHeading(title);
    column->addWidget(title);
    struct Line {
        const char *fr;
        const char *en;
    };
    // The loops below count to 5 and must match this table. Being static, it needs no capture and
    // is still there when the language changes after the constructor has returned.
    static const Line lines[] = {
        {"Mon CV : créez, modifiez et exportez vos CV (PDF, DOCX), adaptés à chaque opportunité.",
         "My CV: create, edit and export your CVs (PDF, DOCX), tailored to each opportunity."},
        {"Trois modes de candidature : manuel, assisté, et autonome par e-mail avec arrêt d'urgence.",
         "Three application modes: manual, assisted, and autonomous by e-mail with an emergency stop."},
        {"IA : vos propres clés, l'IA intégrée ou un modèle local (Ollama).",
         "AI: your own keys, the built-in AI or a local model (Ollama)."},
        {"Base de connaissances ESCO : métiers et compétences reconnus en français et en anglais.",
         "ESCO knowledge base: occupations and skills recognised in French and English."},
        {"Fonctionne hors connexion : l'application indique seulement ce qui nécessite Internet.",
         "Works offline: the app only tells you what needs the Internet."},
    };
    auto *content = new QWidget(this);
    content->setFixedWidth(480);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(Spacing::item);
    QList<QLabel *> labels;
    for (int i = 0; i < 5; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Spacing::item);
        row->addWidget(new IconGlyph(icons::checkCircle, 18, &ColorScheme::secondary, content), 0, Qt::AlignTop);
        auto *label = styledLabel({}, &TextStyles::bodyMedium, &ColorScheme::onSurface, content);
        labels.append(label);
        row->addWidget(label, 1);
        contentColumn->addLayout(row);
    }
    column->addWidget(content);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(this);
    ok->setProperty(kVariant, "filled");
    ok->setDefault(true);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The title, lines and button were created empty and get their text here. The list of labels
    // is captured by copy, since the local one ends with the constructor.
    text::onLanguageChanged(this, [=] {
        const QString version = appVersion();
        title->setText(text::tx(QStringLiteral("Nouveautés de la version ") + version,
                                QStringLiteral("What's new in version ") + version));
        for (int i = 0; i < 5; ++i)
            labels[i]->setText(text::tx(lines[i].fr, lines[i].en));
        ok->setText(text::tx("Compris", "Got it"));
    });
}

QCoro::Task<> showWhatsNewOnce(QWidget *host, OpenStringPreferences openPreferences)
{
    // The host can be destroyed at any co_await below; self is tested before host is used again.
    const QPointer<QWidget> self(host);
    const QString version = appVersion();
    const QString key = QString::fromLatin1(kWhatsNewSeenKey);
    try {
        StringPreferences prefs = co_await openPreferences();
        const std::optional<QString> seen = co_await prefs.readString(key);
        // An empty store never equals the version, so a first run shows the dialog too. Any other
        // difference counts, an older version included.
        if (seen == version)
            co_return;
        // Checked before the write, so a host already gone or hidden doesn't use up this version's
        // one showing.
        if (!self || !host->isVisible())
            co_return;
        // If this throws, the dialog stays closed; opened without the stored mark, it could come
        // back at every start.
        co_await prefs.writeString(key, version);
    } catch (const std::exception &e) {
        // No dialog this run; the next run tries again.
        kLog.warning(QStringLiteral("what's-new check skipped: %1").arg(QString::fromUtf8(e.what())));
        co_return;
    }
    // The write suspended as well, so the host is checked afresh. The version counts as seen from
    // here on, even if the dialog doesn't open.
    if (!self || !host->isVisible())
        co_return;
    QPointer<WhatsNewDialog> dialog = new WhatsNewDialog(host);
    co_await async::openAndWait(dialog.data());
    if (dialog)
        dialog->deleteLater();
}

} // namespace tsy::kit
