// Whether the desktop asks for dark colours, and when that changes.
#pragma once

#include <QDBusVariant>
#include <QObject>

#include <memory>

namespace tsy::desktop {

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool prefersDark() const { return dark_; }

Q_SIGNALS:
    void prefersDarkChanged(bool dark);

protected:
    void publish(bool dark)
    {
        if (dark == dark_)
            return;
        dark_ = dark;
        Q_EMIT prefersDarkChanged(dark);
    }

private:
    bool dark_ = false;
};

// The desktop portal's "color-scheme" (org.freedesktop.appearance) over the
// session bus. Light until the portal answers; light when there is no portal.
class PortalAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QObject *parent = nullptr);

private Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);
};

// For tests: the value is set by hand.
class FakeAppearance : public SystemAppearance {
    Q_OBJECT
public:
    using SystemAppearance::SystemAppearance;
    void setPrefersDark(bool dark) { publish(dark); }
};

// The platform's appearance source.
std::shared_ptr<SystemAppearance> makeSystemAppearance();

} // namespace tsy::desktop
