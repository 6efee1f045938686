#include "platform/async/async.h"

#include "platform/logging/logging.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>

#include <exception>
#include <stdexcept>

namespace tsy::async {
namespace detail {

void logEscaped(const QString &what, const QString &error)
{
    log::Logger(QStringLiteral("async")).severe(what + QStringLiteral(" failed: ") + error);
}

QString describeCurrentException()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace detail

namespace {

struct DialogAwaiter {
    QPointer<QDialog> dialog;
    std::shared_ptr<int> result = std::make_shared<int>(QDialog::Rejected);

    bool await_ready() const noexcept { return dialog.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto done = std::make_shared<bool>(false);
        auto connections = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
        // Where the keyboard focus was: it goes back there when the dialog closes, also
        // where no window manager reactivates the window underneath.
        const QPointer<QWidget> focusBefore = QApplication::focusWidget();
        auto finish = [done, connections, handle, result = result, focusBefore](int code) {
            if (*done)
                return;
            *done = true;
            *result = code;
            if (focusBefore && focusBefore->isVisible()) {
                focusBefore->window()->activateWindow();
                focusBefore->setFocus(Qt::PopupFocusReason);
            }
            QObject::disconnect(connections->first);
            QObject::disconnect(connections->second);
            // Resume from the event loop so the coroutine may delete the dialog.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        connections->first = QObject::connect(dialog, &QDialog::finished, QCoreApplication::instance(), finish);
        connections->second = QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(),
                                               [finish]() { finish(QDialog::Rejected); });
        dialog->open();
    }

    int await_resume() const noexcept { return *result; }
};

} // namespace

QCoro::Task<int> openAndWait(QDialog *dialog)
{
    // A named awaiter: g++ 12 may destroy a temporary one twice in "co_return co_await".
    DialogAwaiter awaiter{QPointer<QDialog>(dialog)};
    const int result = co_await awaiter;
    co_return result;
}

} // namespace tsy::async
