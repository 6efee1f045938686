// Whether the desktop asks for dark colours or for no animations, and when that changes.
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
    // False when the desktop asks applications to turn animations off.
    bool animationsEnabled() const { return animations_; }

Q_SIGNALS:
    void prefersDarkChanged(bool dark);
    void animationsEnabledChanged(bool enabled);

protected:
    void publish(bool dark)
    {
        if (dark == dark_)
            return;
        dark_ = dark;
        Q_EMIT prefersDarkChanged(dark);
    }
    void publishAnimations(bool enabled)
    {
        if (enabled == animations_)
            return;
        animations_ = enabled;
        Q_EMIT animationsEnabledChanged(enabled);
    }

private:
    bool dark_ = false;
    bool animations_ = true;
};

// The desktop portal's "color-scheme" (org.freedesktop.appearance) and the
// desktop's "enable-animations" (org.gnome.desktop.interface) over the session
// bus. Light and animated until the portal answers, and when there is no portal.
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
    void setAnimationsEnabled(bool enabled) { publishAnimations(enabled); }
};

// The platform's appearance source.
std::shared_ptr<SystemAppearance> makeSystemAppearance();

} // namespace tsy::desktop
