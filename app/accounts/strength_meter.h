// Under a new-password field: asks the engine how strong the typed password is,
// once per 300 ms pause in typing, and shows the answer as a bar and a level name.
#pragma once

#include "accounts/accounts_api.h"
#include "platform/cells/cells.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QLabel;
class QLineEdit;
class QTimer;

namespace tsy::accounts {

// The pause after the last keystroke before the engine is asked. Tests shorten it.
extern const cells::Provider<std::chrono::milliseconds> strengthDebounceProvider;

// Password text → the engine's judgement of it.
using StrengthChecker = std::function<QCoro::Task<PasswordStrength>(QString)>;

// The checker of the pages: checkPasswordStrength with the hints `hints()` gives at each call.
StrengthChecker engineStrengthChecker(cells::Container &container, std::function<QStringList()> hints);

class StrengthBar : public QWidget {
    Q_OBJECT
public:
    explicit StrengthBar(QWidget *parent = nullptr);
    void setLevel(int level, const QColor &color);
    double fraction() const { return fraction_; }
    QSize sizeHint() const override { return {120, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double fraction_ = 0;
    QColor color_;
};

class PasswordStrengthMeter : public QWidget {
    Q_OBJECT
public:
    PasswordStrengthMeter(QLineEdit *field, StrengthChecker checker, std::chrono::milliseconds debounce,
                          QWidget *parent = nullptr);

    int score() const { return score_; }
    const QStringList &problems() const { return problems_; }
    // 0..4 as shown; -1 while the hint is shown.
    int level() const;
    QString levelName() const;
    bool showsHint() const { return score_ < 0; }
    QLabel *hintLabel() const { return hint_; }
    QLabel *levelLabel() const { return name_; }
    StrengthBar *bar() const { return bar_; }
    QColor levelColor() const;

private:
    void textChanged(const QString &text);
    void check();
    void redraw();

    QPointer<QLineEdit> field_;
    StrengthChecker checker_;
    QTimer *timer_;
    QString pending_;
    int score_ = -1;
    QStringList problems_;
    QLabel *hint_;
    QWidget *row_;
    StrengthBar *bar_;
    QLabel *name_;
};

} // namespace tsy::accounts
