#include "connection/connection_required_dialog.h"

#include "connection/connection_status_dialog.h"
#include "connection/dialog_labels.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/connectivity.h"
#include "connection/connectivity_chip.h"
#include "connection/operation_tile.h"
#include "engine_connection/operations.h"
#include "kit/widgets/buttons.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/format/labelled.h"
#include "kit/navigation/navigation.h"
#include "kit/layout/layout.h"
#include "kit/dialogs/dialogs.h"
#include "kit/errors/error_message.h"
#include "kit/format/formatters.h"
#include "kit/widgets/display.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>


namespace tsy::connection {


ConnectionRequiredDialog::ConnectionRequiredDialog(const engine::ConnectionRefusal &refusal, bool hasQueueAction,
                                                   bool hasLocalAction, QWidget *parent)
    : kit::Dialog(parent)
{
    setObjectName(QStringLiteral("connectionRequiredDialog"));
    const auto l10n = text::current();
    setWindowTitle(engine::connectionDialogTitle(refusal, l10n));
    setMaximumWidth(460 + 48);
    auto *layout = new QVBoxLayout(this);
    kit::layout::forDialog(layout, kit::layout::Gap::field);
    auto *icon = new kit::IconGlyph(refusal.needsInternet ? netStateIcon(engine::NetState::offline) : serviceUnavailableIcon(),
                                      32, &kit::ColorScheme::error, this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(windowTitle(), this);
    title->setFont(kit::textStylesOf().titleLarge);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *body = wrappedPlainLabel(engine::connectionDialogText(refusal, l10n), this);
    body->setMaximumWidth(460);
    layout->addWidget(body);
    auto *feature = wrappedPlainLabel(
        kit::labelled(l10n, {"Fonction concernée", "Affected feature"}, engine::connectivityFeatureLabel(refusal.feature, l10n)),
        this);
    feature->setFont(kit::textStylesOf().bodySmall);
    layout->addWidget(feature);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto &b : engine::connectionDialogButtons(refusal, hasQueueAction, hasLocalAction, l10n)) {
        auto *button = kit::makeButton(b.style == engine::ConnectionDialogButton::text     ? kit::ButtonWeight::text
                                       : b.style == engine::ConnectionDialogButton::filled ? kit::ButtonWeight::primary
                                                                                            : kit::ButtonWeight::secondary,
                                       this);
        button->setText(b.label);
        const auto answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            answer_ = answer;
            accept();
        });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    layout->addLayout(row);
}

QCoro::Task<bool> handleConnectivityError(QWidget *screen, cells::Container &container, std::exception_ptr error,
                                          ConnectivityActions actions)
{
    if (!engine::isConnectivityError(error))
        co_return false;
    engine::ConnectionRefusal refusal;
    try {
        std::rethrow_exception(error);
    } catch (const engine::ApiException &e) {
        refusal = engine::ConnectionRefusal::from(e.code(), e.extra());
    }
    auto &throttle = engine::ConnectivityDialogThrottle::instance();
    const auto l10n = text::current();
    QPointer<QWidget> self(screen);
    if (!throttle.claimDialog(refusal.feature)) {
        if (self)
            kit::showMessageSnackbar(self, engine::connectionShortMessage(refusal, l10n));
        co_return true;
    }
    QPointer<ConnectionRequiredDialog> dialog = new ConnectionRequiredDialog(
        refusal, bool(actions.queue), bool(actions.localFallback), screen ? screen->window() : nullptr);
    auto shown = async::openAndWait(dialog);
    co_await shown;
    std::optional<engine::ConnectionAnswer> answer;
    if (dialog) {
        answer = dialog->answer();
        dialog->deleteLater();
    }
    if (!self || !answer)
        co_return true;
    switch (*answer) {
    case engine::ConnectionAnswer::retry: {
        throttle.forget(refusal.feature);
        if (actions.retry) {
            auto retried = actions.retry();
            co_await retried;
        }
        break;
    }
    case engine::ConnectionAnswer::local: {
        auto done = actions.localFallback();
        co_await done;
        break;
    }
    case engine::ConnectionAnswer::queue: {
        try {
            auto queued = actions.queue();
            const auto result = co_await queued;
            if (self)
                kit::showMessageSnackbar(self, engine::queuedMessage(result, text::current()));
        } catch (const engine::ApiException &) {
            if (self)
                kit::showErrorSnackbar(self, std::current_exception());
        }
        break;
    }
    case engine::ConnectionAnswer::check: {
        // A failed recheck is reported here, never thrown at the screen that asked.
        engine::ConnectivityStatus status;
        try {
            auto rechecked = engine::recheckConnectivity(container);
            status = co_await rechecked;
        } catch (...) {
            if (self)
                kit::showErrorSnackbar(self, std::current_exception());
            break;
        }
        if (!self)
            break;
        kit::showMessageSnackbar(self, engine::checkResultMessage(status, text::current()));
        if (status.state != engine::NetState::offline && status.internetUp != false) {
            auto opened = openConnectionStatusDialog(self, container);
            co_await opened;
        }
        break;
    }
    case engine::ConnectionAnswer::cancel:
        break;
    }
    co_return true;
}

} // namespace tsy::connection
