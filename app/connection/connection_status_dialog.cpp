#include "connection/connection_status_dialog.h"
#include "kit/format/labelled.h"
#include "kit/widgets/buttons.h"
#include "kit/theme/styled.h"

#include "connection/dialog_labels.h"
#include "engine_connection/api_exception.h"
#include "engine_connection/connectivity.h"
#include "connection/connectivity_chip.h"
#include "connection/operation_tile.h"
#include "engine_connection/operations.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/actions/screen_action.h"
#include "kit/layout/layout.h"
#include "kit/dialogs/dialogs.h"
#include "kit/errors/error_message.h"
#include "kit/widgets/buttons.h"
#include "kit/format/formatters.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tsy::connection {

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

std::optional<QString> serviceSettingsRoute(const QString &service)
{
    static const QStringList aiServices = {QStringLiteral("gemini"), QStringLiteral("groq"),
                                           QStringLiteral("ollama_cloud"), QStringLiteral("xai")};
    if (aiServices.contains(service))
        return kit::locations::settings(3);
    if (service == QLatin1String("sync_server"))
        return kit::locations::settings(4);
    return std::nullopt;
}

ConnectionStatusDialog::ConnectionStatusDialog(cells::Container &container, QWidget *parent)
    : kit::Dialog(parent), container_(container)
{
    setObjectName(QStringLiteral("connectionStatusDialog"));
    using namespace kit::layout;
    auto *title = new QLabel(this);
    title->setFont(kit::textStylesOf().titleLarge);
    kit::markHeading(title);
    stateLabel_ = new QLabel(this);
    stateLabel_->setFont(kit::textStylesOf().labelLarge);

    auto *content = new QWidget;
    auto *intro = wrappedPlainLabel(QString(), content);
    statusBody_ = new QWidget(content);
    Column{}.spacing(Gap::item).attachTo(statusBody_);
    auto *heading = new QLabel(content);
    heading->setFont(kit::textStylesOf().titleSmall);
    kit::markHeading(heading);
    operations_ = new QWidget(content);
    Column{}.spacing(Gap::item).attachTo(operations_);
    Column{intro, statusBody_, divider(content), heading, operations_, Stretch{}}.spacing(Gap::item).attachTo(content);
    auto *scroll = kit::scrollArea(content, this);
    scroll->setMaximumSize(560, 560);
    scroll->setMinimumWidth(480);

    // Close dismisses; the check runs in place and leaves the dialog open.
    const auto buttons = kit::dialogButtons(this, false);
    check_ = buttons.confirm;
    // No default: Enter starts no check. Opened, the dialog has its focus on Close, the check
    // one Tab away (a default button, or the last one named so, would take it on showing).
    check_->setDefault(false);
    buttons.dismiss->setFocus();
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0);
    spin_->setEndValue(360);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { updateCheckIcon(v.toInt()); });
    updateCheckIcon(0);
    connect(check_, &QPushButton::clicked, this, &ConnectionStatusDialog::checkConnectionNow);

    forDialog(Column{Row{Grow{title, 1}, stateLabel_}.spacing(Gap::item), Grow{scroll, 1}, buttons.row}.attachTo(this));

    // The status is drawn again in the new language, and again whenever the engine's view changes.
    shown_ = container_.read(engine::connectivityProvider);
    text::onLanguageChanged(this, [this, title, intro, heading, close = buttons.dismiss] {
        setWindowTitle(text::tx("État de la connexion", "Connection status"));
        title->setText(windowTitle());
        intro->setText(text::tx("Tessaryn fonctionne en local. Les fonctions qui contactent des services "
                                "externes indiquent ici ce qui est disponible.",
                                "Tessaryn works locally. Features that contact external services show here "
                                "what is available."));
        heading->setText(text::tx("Opérations en attente", "Pending operations"));
        close->setText(text::tx("Fermer", "Close"));
        check_->setText(text::tx("Vérifier la connexion", "Check connection"));
        showStatus(shown_);
    });
    cells::watch(
        this, container_, engine::connectivityProvider, [this](const engine::ConnectivityStatus &s) { showStatus(s); }, false);
    showOperations();
}

void ConnectionStatusDialog::showStatus(const engine::ConnectivityStatus &status)
{
    shown_ = status;
    const auto l10n = text::current();
    stateLabel_->setText(engine::netStateLabel(status.state, l10n));
    auto *layout = statusBody_->layout();
    kit::layout::clearLayout(layout);
    const QString last = kit::labelled(l10n, {"Dernière connexion réussie", "Last successful connection"},
                                       status.lastSuccessAt ? kit::formatDateTime(l10n, status.lastSuccessAt)
                                                            : l10n.pick("jamais", "never"));
    layout->addWidget(new kit::StatusTile(l10n.pick("Accès à Internet", "Internet access"), engine::internetTileStatus(status),
                                            last, nullptr, statusBody_));
    if (status.captivePortal) {
        layout->addWidget(wrappedPlainLabel(l10n.pick("Un portail de connexion (Wi-Fi d’hôtel, d’entreprise…) intercepte le trafic : "
                                            "ouvrez votre navigateur pour vous identifier.",
                                            "A sign-in portal (hotel or company Wi-Fi…) intercepts the traffic: open your "
                                            "browser to sign in."),
                                  statusBody_));
    }
    layout->addWidget(divider(statusBody_));
    for (const auto &service : engine::servicesForDisplay(status.services)) {
        QPushButton *trailing = nullptr;
        const auto route = serviceSettingsRoute(service.id);
        if (route && service.state != QLatin1String("ok")) {
            trailing = kit::makeButton(kit::ButtonWeight::text);
            trailing->setText(service.id == QLatin1String("sync_server")
                                  ? l10n.pick("Ouvrir la synchronisation", "Open sync settings")
                                  : l10n.pick("Ouvrir les paramètres IA", "Open AI settings"));
            connect(trailing, &QPushButton::clicked, this, [this, route] {
                requestedRoute_ = route;
                accept();
            });
        }
        layout->addWidget(new kit::StatusTile(engine::serviceLabel(service.id, l10n), service.state,
                                                engine::serviceSubtitle(service, l10n), trailing, statusBody_));
    }
}

void ConnectionStatusDialog::showOperations()
{
    using Operations = std::vector<engine::BackgroundOperation>;
    // A failed fetch is not an empty list: the view says what went wrong and offers Retry.
    auto *view = new kit::AsyncView(
        container_, engine::operationsProvider,
        [this](const Operations &operations) {
            auto *list = new QWidget;
            auto *column = new QVBoxLayout(list);
            column->setContentsMargins(0, 0, 0, 0);
            for (const auto &operation : operations)
                column->addWidget(new OperationTile(container_, operation, list));
            return list;
        },
        {.isEmpty = [](const Operations &operations) { return operations.empty(); },
         .emptyState =
             [] {
                 auto *none = new kit::EmptyState(kit::icons::inbox, QString());
                 text::onLanguageChanged(none, [none] {
                     none->setTitle(text::tx("Aucune opération en attente.", "No pending operations."));
                 });
                 return none;
             }},
        operations_);
    operations_->layout()->addWidget(view);
}

void ConnectionStatusDialog::setChecking(bool checking)
{
    checking_ = checking;
    check_->setEnabled(!checking);
    if (checking)
        spin_->start();
    else
        spin_->stop();
    updateCheckIcon(0);
}

void ConnectionStatusDialog::updateCheckIcon(int angle)
{
    const QIcon glyph = kit::glyphIcon(kit::icons::refresh, 18, kit::currentTheme().scheme.onPrimary);
    if (!checking_) {
        check_->setIcon(glyph);
        return;
    }
    // While checking, the refresh arrow turns: a small spinner in the icon's place.
    const qreal ratio = devicePixelRatioF();
    const QPixmap still = glyph.pixmap(QSize(18, 18), ratio);
    QPixmap turned(still.size());
    turned.setDevicePixelRatio(still.devicePixelRatio());
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(9, 9);
    painter.rotate(angle);
    painter.drawPixmap(QPointF(-9, -9), still);
    painter.end();
    QIcon icon;
    // Disabled while checking: give the disabled state the same picture, not a greyed copy.
    icon.addPixmap(turned, QIcon::Normal);
    icon.addPixmap(turned, QIcon::Disabled);
    check_->setIcon(icon);
}

void ConnectionStatusDialog::checkConnectionNow()
{
    // The new state arrives through the connectivity cell this dialog watches.
    kit::ScreenAction action{.what = QStringLiteral("check connection")};
    action.onBusyChanged = [this](bool running) { setChecking(running); };
    kit::runScreenAction(this, container_, std::move(action),
                         [container = &container_]() -> QCoro::Task<> { co_await engine::recheckConnectivity(*container); });
}

QCoro::Task<> openConnectionStatusDialog(QWidget *context, cells::Container &container)
{
    QPointer<ConnectionStatusDialog> dialog = new ConnectionStatusDialog(container, context ? context->window() : nullptr);
    auto shown = async::openAndWait(dialog);
    co_await shown;
    if (!dialog)
        co_return;
    const auto route = dialog->requestedRoute();
    dialog->deleteLater();
    if (route) {
        if (auto router = container.read(kit::routerProvider))
            (*router)->go(*route);
    }
}

} // namespace tsy::connection
