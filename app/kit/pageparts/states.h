// The three state panels of an async view, also used on their own.
#pragma once

#include "kit/theme/icons.h"

#include <QPushButton>
#include <QWidget>

#include <exception>
#include <functional>

namespace tsy::kit {

// A spinner with "Chargement…" / "Loading…" under it, centred.
class LoadingState : public QWidget {
    Q_OBJECT
public:
    explicit LoadingState(QWidget *parent = nullptr);
};

class DetailsDisclosure;

// The error icon, the catalogue's text for the error (errorPanelTexts) wrapped whole, when
// onRetry is given a Retry button, and, when the engine said more in its own words than
// the text says, a "Technical details" disclosure holding that.
class ErrorState : public QWidget {
    Q_OBJECT
public:
    explicit ErrorState(std::exception_ptr error, std::function<void()> onRetry = {}, QWidget *parent = nullptr);
    QString message() const;
    QPushButton *retryButton() const { return retry_; }     // null without onRetry
    DetailsDisclosure *details() const { return details_; } // null when there is nothing more

private:
    QLabel *message_ = nullptr;
    QPushButton *retry_ = nullptr;
    DetailsDisclosure *details_ = nullptr;
};

// The icon on a circle, a title, an optional message and an optional action.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(Icon icon, const QString &title, const QString &message = {}, QWidget *action = nullptr,
               QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setMessage(const QString &message);

private:
    QLabel *title_;
    QLabel *message_;
};

} // namespace tsy::kit
