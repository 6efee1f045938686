/*
 * Follows two desktop settings over the session bus and hands them to the base class. The
 * constructor subscribes to changes and then sends one asynchronous read per setting, so it
 * returns before an answer has been handled. Answers and later changes pass through the same
 * unwrapping and end in publish or publishAnimations, which emit only when the value differs from
 * the stored one.
 */
#include "platform/desktop/appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <functional>

namespace tsy::desktop {
namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString iface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNs = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
const QString interfaceNs = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimations = QStringLiteral("enable-animations");

QVariant unwrap(QVariant v)
{
    // The exact type test ends the loop at the first value that is not itself a QDBusVariant; a
    // bare value comes back unchanged.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

// The portal wraps the value in one or two variants; 1 means "prefer dark".
bool isDarkValue(const QVariant &v) { return unwrap(v).toUInt() == 1; }
} // namespace

PortalAppearance::PortalAppearance(QObject *parent) : SystemAppearance(parent)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before reading keeps a change that falls between the two from being lost. The
    // slot is matched by its text at run time, so renaming it or altering its parameters would
    // still compile but no longer connect.
    bus.connect(service, path, iface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    auto read = [this, &bus](const QString &ns, const QString &key, std::function<void(const QVariant &)> use) {
        auto call = QDBusMessage::createMethodCall(service, path, iface, QStringLiteral("Read"));
        call << ns << key;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [use = std::move(use)](QDBusPendingCallWatcher *w) {
            QDBusPendingReply<QDBusVariant> reply = *w;
            // An error, a timeout after 2000 ms included, leaves the stored value alone; an
            // invalid variant would otherwise read as false and turn animations off.
            if (!reply.isError())
                use(QVariant::fromValue(reply.value()));
            w->deleteLater();
        });
    };
    read(appearanceNs, colorScheme, [this](const QVariant &v) { publish(isDarkValue(v)); });
    read(interfaceNs, enableAnimations, [this](const QVariant &v) { publishAnimations(unwrap(v).toBool()); });
}

void PortalAppearance::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    // The signal is not limited to our two keys, so other settings fall through here without
    // effect.
    if (ns == appearanceNs && key == colorScheme)
        publish(isDarkValue(value.variant()));
    else if (ns == interfaceNs && key == enableAnimations)
        publishAnimations(unwrap(value.variant()).toBool());
}

std::shared_ptr<SystemAppearance> makeSystemAppearance() { return std::make_shared<PortalAppearance>(); }

} // namespace tsy::desktop
