// What the signed-in frame shows in place of the sidebar and the page from the moment a
// lock is asked: the page's data leave the screen at once, and stay off it while the
// engine takes its time, answers with a refusal or does not answer at all. The lock then
// moves the user to the sign-in page; a failed one is said here, with Try again and a way
// back to the page the user chooses.
#pragma once

#include "accounts/auth_controller.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace tsy::connection {
class BusyBar;
}

namespace tsy::shell {

class LockCover : public QFrame {
    Q_OBJECT
public:
    explicit LockCover(QWidget *parent = nullptr);
    void setProgress(accounts::LockProgress progress);
    accounts::LockProgress progress() const { return progress_; }

    QLabel *titleLabel() const { return title_; }
    QPushButton *retryButton() const { return retry_; }
    QPushButton *backButton() const { return back_; }

Q_SIGNALS:
    void retryRequested();
    void backRequested();

private:
    void applyTexts();

    accounts::LockProgress progress_ = accounts::LockProgress::none;
    QLabel *title_;
    QLabel *text_;
    connection::BusyBar *busy_;
    QPushButton *retry_;
    QPushButton *back_;
};

} // namespace tsy::shell
