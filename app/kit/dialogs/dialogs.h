// User feedback: the confirmation dialog, the two snackbars and the what's-new dialog.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include <QDialog>
#include <QFrame>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QLabel;

namespace tsy::kit {

struct ConfirmOptions {
    // The confirm button in the error colours, and Cancel the default with the focus: Enter
    // alone never deletes.
    bool destructive = false;
    // Cancel the default with the focus though the action destroys nothing (a commitment
    // such as sending mail in the user's name).
    bool cancelByDefault = false;
    std::optional<QString> requiredWord = {};   // a word the user types to enable the button
    std::optional<QString> alternative = {};    // a third way out, before Cancel (outlined)
};

// The dialog of confirmAction, exposed for tests.
class ConfirmDialog : public Dialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString &title, const QString &message, const QString &confirmLabel, ConfirmOptions options,
                  QWidget *parent);
    // The result the alternative closes the dialog with.
    static constexpr int kAlternative = 2;
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *alternativeButton() const { return alternative_; } // null without an alternative
    QLineEdit *wordField() const { return word_; } // null without a required word

private:
    QPushButton *confirm_;
    QPushButton *cancel_;
    QPushButton *alternative_ = nullptr;
    QLineEdit *word_ = nullptr;
};

// True only when the user pressed the confirm button; Cancel, Escape or closing give false.
QCoro::Task<bool> confirmAction(QWidget *parent, QString title, QString message, QString confirmLabel,
                                ConfirmOptions options = {});

// A question with two ways on and Cancel, as an editor asks before it closes with unsaved
// edits ("Save and quit", "Quit without saving", "Cancel"): the confirm button is the
// default; Cancel, Escape or closing cancel.
enum class Choice { confirmed, alternative, cancelled };
QCoro::Task<Choice> chooseAction(QWidget *parent, QString title, QString message, QString confirmLabel,
                                 QString alternativeLabel, ConfirmOptions options = {});

// A floating snackbar, 480 wide, at the bottom of the window, above the buttons that stay
// there (its action row), so it never takes a click or key meant for them; one per window.
class Snackbar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Message, Error };
    Snackbar(QWidget *window, Kind kind, const QString &text);
    Kind kind() const { return kind_; }
    QString text() const;

    // How long a snackbar stays (4 s); tests shorten it.
    static void setDuration(std::chrono::milliseconds duration);
    static std::chrono::milliseconds duration();
    // The snackbar shown in the window of `anyWidgetInWindow`, if any.
    static Snackbar *shownIn(QWidget *anyWidgetInWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    Kind kind_;
    QLabel *label_;
};

// Replace the window's snackbar by one with the text, for 4 s.
void showMessageSnackbar(QWidget *anyWidgetInWindow, const QString &text);
// Replace the window's snackbar by errorMessage of the error, in the error-container
// colours with a close button, for 4 s.
void showErrorSnackbar(QWidget *anyWidgetInWindow, std::exception_ptr error);
// The same with a text of our own (not from an error).
void showErrorSnackbar(QWidget *anyWidgetInWindow, const QString &text);
void showErrorSnackbar(QWidget *anyWidgetInWindow, const std::exception &error);

// The key-value preferences the what's-new check reads and writes.
struct StringPreferences {
    std::function<QCoro::Task<std::optional<QString>>(QString key)> readString;
    std::function<QCoro::Task<void>(QString key, QString value)> writeString;
};
// Opens the preferences store; throws when it cannot be opened.
using OpenStringPreferences = std::function<QCoro::Task<StringPreferences>()>;

// The what's-new dialog of this version, exposed for tests.
class WhatsNewDialog : public Dialog {
    Q_OBJECT
public:
    explicit WhatsNewDialog(QWidget *parent);
};

inline constexpr const char *kWhatsNewSeenKey = "whats_new_seen_version";

// Shows the what's-new dialog once per version: stores the version first, then opens
// the dialog while `host` is still shown. A store that fails ends the check silently.
QCoro::Task<> showWhatsNewOnce(QWidget *host, OpenStringPreferences openPreferences);

} // namespace tsy::kit
